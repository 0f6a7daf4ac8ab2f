// The program on a display: its window's title and client size as the window
// manager sees them (xprop, xwininfo), the GTK part loaded, a screenshot kept
// for a person to look at, and F12 ending it; without a display it returns at
// once and loads no GUI library.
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

TEST(ProgramWindow, OpensTitledWithTheClientSizeOfTheLargeFontCells) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    const fs::path folder = fs::path(NIVRA_ARTEFACT_DIR) / "window_run";
    fs::create_directories(folder);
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

TEST(ProgramWithoutDisplay, ReturnsAtOnceWithStatusZero) {
    const fs::path folder = fs::path(NIVRA_ARTEFACT_DIR) / "headless_run";
    fs::create_directories(folder);
    const auto r = ds::run({"sh", "-c", "cd \"$1\" && env -u DISPLAY LD_DEBUG=files \"$0\" 2>&1",
                            NIVRA_PROGRAM, folder.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(folder / "error.dmp"));
    ds::expectNoGuiLibrary(r.output);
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
    ds::Child paired = ds::start({program.string()}, folder.string(), true);
    status = ds::waitForExit(paired);
    if (status < 0) ds::kill(paired);
    EXPECT_EQ(status, 0);
    fs::remove_all(folder);
}

}  // namespace
