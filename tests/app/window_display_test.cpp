// The program on a display: its window's title and client size as the window
// manager sees them (xprop, xwininfo), the GTK part loaded, a screenshot kept
// for a person to look at, and F12 ending it; without a display it says that
// its windows need one, fails, and loads no GUI library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "common/display_driver.h"

namespace {

namespace ds = display_support;
namespace fs = std::filesystem;

// The first line of a command's output that matches, or "".
std::string grep(const std::string& output, const std::regex& pattern) {
    std::smatch m;
    return std::regex_search(output, m, pattern) ? m[1].str() : std::string();
}

// A folder the program can start in: its form file there.
fs::path folderWithTheFormFile(const std::string& name) {
    const fs::path folder = fs::path(NIVRA_ARTEFACT_DIR) / name;
    fs::remove_all(folder);
    fs::create_directories(folder / "Tools");
    fs::copy_file(fs::path(NIVRA_PROGRAM).parent_path() / "Tools" / "nivraForms.frm",
                  folder / "Tools" / "nivraForms.frm");
    return folder;
}

TEST(ProgramWindow, OpensTitledWithTheClientSizeOfTheLargeFontCells) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    const fs::path folder = folderWithTheFormFile("window_run");
    ds::Child program = ds::start({NIVRA_PROGRAM}, folder.string());
    ds::Driver x;
    const ds::WindowId id = x.windowOf(program.pid);
    ASSERT_NE(id, 0u) << "no window appeared";
    const std::string window = std::to_string(id);

    const std::string title = grep(ds::run({"xprop", "-id", window, "WM_NAME"}).output,
                                   std::regex("WM_NAME\\(\\w+\\) = \"([^\"]*)\""));
    EXPECT_EQ(title, std::string("VOMBRA Nivra ") + NIVRA_VERSION);

    // On a 1920-pixel screen the large font is 10 points: cells of 8 x 15.
    const std::string info = ds::run({"xwininfo", "-id", window}).output;
    EXPECT_EQ(grep(info, std::regex("Width: (\\d+)")), std::to_string(140 * 8));
    EXPECT_EQ(grep(info, std::regex("Height: (\\d+)")), std::to_string(50 * 15));
    // Centred on the screen.
    EXPECT_EQ(grep(info, std::regex("Absolute upper-left X: +(\\d+)")),
              std::to_string((1920 - 140 * 8) / 2));
    EXPECT_EQ(grep(info, std::regex("Absolute upper-left Y: +(\\d+)")),
              std::to_string((1080 - 50 * 15) / 2));

    // The GTK part and GTK are in the program's memory (the control for the
    // runs without a display, which load neither).
    std::ifstream maps("/proc/" + std::to_string(program.pid) + "/maps");
    const std::string mapped{std::istreambuf_iterator<char>(maps), {}};
    for (const char* library : ds::kGuiLibraries)
        EXPECT_NE(mapped.find(library), std::string::npos) << library;

    const std::string png = std::string(NIVRA_ARTEFACT_DIR) + "/VombraNivra_window.png";
    EXPECT_TRUE(x.screenshot(id, png)) << png;

    // F12 ends the program at once, with status 0.
    x.focus(id);
    x.key("F12");
    const int status = ds::waitForExit(program);
    if (status < 0) ds::kill(program);
    EXPECT_EQ(status, 0);
}

// Started away from its folder, on a display: before any window of its own an
// alert says where it looked for its files and where the program is; it
// waits, and after OK the program ends with a failure. The screen is kept for
// a person to look at.
TEST(ProgramWindow, StartedAwayFromItsFolderSaysWhereToStartItAndFails) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    const fs::path folder = fs::path(NIVRA_ARTEFACT_DIR) / "started_elsewhere";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string marks = (folder.parent_path() / "started_elsewhere_marks.txt").string();
    ds::Child program = ds::start({NIVRA_PROGRAM}, folder.string(), false, marks);
    ds::Driver x;
    const ds::WindowId window = x.windowOf(program.pid);
    ASSERT_NE(window, 0u) << "no window appeared";
    ASSERT_TRUE(x.settle(window, marks));
    EXPECT_EQ(ds::waitForExit(program, std::chrono::seconds(0)), -1) << "the alert waits";
    fs::create_directories(NIVRA_SCREENS_DIR);
    EXPECT_TRUE(
        x.screenshot(window, std::string(NIVRA_SCREENS_DIR) + "/started_elsewhere_alert.png"));
    x.focus(window);
    x.key("Return");
    const int status = ds::waitForExit(program);
    if (status < 0) ds::kill(program);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(fs::is_empty(folder)) << "nothing was written there";
}

// Without a display the windows cannot open: a start that would open them
// says so on standard error, with how to fit in batch, and fails, before any
// form. An empty report name is no batch fit, and is said to be none.
TEST(ProgramWithoutDisplay, SaysTheWindowsNeedOneAndHowToFitInBatchAndFails) {
    const fs::path folder = folderWithTheFormFile("headless_run");
    fs::copy_file(NIVRA_SOURCE_DIR "/data/Examples/backcreek.nvd", folder / "site.nvd");
    const std::string needed =
        "VOMBRA Nivra's windows need an X display, and DISPLAY is not set.\n"
        "To fit a data file without a display, name it and a report file: VombraNivra site.nvd "
        "report.txt\n";
    const std::string notBatch = "An empty report name is not a batch fit.\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string said;
    };
    const std::vector<Case> cases = {
        {{}, needed},
        {{"site.nvd"}, needed},
        {{"site.nvd", ""}, notBatch + needed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        std::vector<std::string> command{
            "sh", "-c", "cd \"$1\" && shift && env -u DISPLAY LD_DEBUG=files \"$0\" \"$@\" 2>&1",
            NIVRA_PROGRAM, folder.string()};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const auto r = ds::run(command);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        if (c.said == needed) {
            EXPECT_EQ(r.output.find(notBatch), std::string::npos);
        }
        EXPECT_EQ(r.output.find("Form page"), std::string::npos) << "no form was opened";
        EXPECT_FALSE(fs::exists(folder / "error.dmp"));
        ds::expectNoGuiLibrary(r.output);
    }
}

TEST(ProgramWithoutDisplay, StartsOnlyWithTheVersionLibraryBesideIt) {
    // libpellix.so is linked at load time and found through RUNPATH $ORIGIN:
    // a copy of the program alone cannot start; with the library beside it,
    // it runs wherever the pair is put.
    const fs::path folder = fs::path(NIVRA_ARTEFACT_DIR) / "moved_program";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path program = folder / "VombraNivra";
    fs::copy_file(NIVRA_PROGRAM, program);
    ds::Child alone = ds::start({program.string()}, folder.string(), true);
    int status = ds::waitForExit(alone);
    if (status < 0) ds::kill(alone);
    EXPECT_EQ(status, 127) << "the loader must refuse a program without its library";

    fs::copy_file(fs::path(NIVRA_PROGRAM).parent_path() / "libpellix.so", folder / "libpellix.so");
    // Started, without a display it says that its windows need one.
    const auto paired = ds::run(
        {"sh", "-c", "cd \"$1\" && env -u DISPLAY \"$0\" 2>&1", program.string(), folder.string()});
    EXPECT_EQ(paired.status, 1);
    EXPECT_NE(paired.output.find("windows need an X display"), std::string::npos) << paired.output;
    fs::remove_all(folder);
}

}  // namespace
