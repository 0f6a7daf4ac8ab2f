// The whole user path on a display, from a playback file. A first run is
// recorded into "Demo01.pbk" by keys and clicks from xdotool: the start page,
// File Open (the file dialog) on an example, the data editor that opens by
// itself the first time, closed with OK, Fit model with its progress
// line and the probability plot it opens, the fitted Option menu, View
// report file with no editor to start (the built-in viewer, with a copy
// saved), File Save as, Exit with its question. A second start in a fresh
// folder plays the file back and must come to the same files and the same
// end; only the system's file dialogs, which are not the program's own
// events, are answered again. The screens of the recorded run are kept in
// build/screens/ (user_path_*.png) for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/support/display.h"
#include "common/golden.h"

namespace {

namespace ds = display_support;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::readWholeFile;

// The window on this screen (the window test checks it): 140 x 50 cells of the
// large font, 8 x 15 pixels; the menu bar's titles start 2 bold cells in and
// are a cell apart, and the drop lists' rows are 21 pixels (the small font's
// 14 times 3/2) from the bar's bottom at 20.
constexpr int kWidth = 140 * 8, kHeight = 50 * 15;
constexpr int kCell = 8, kBarBottom = 20, kDropRow = 21;
const std::vector<std::string> kTitles = {"File", "Option", "Help"};

struct Spot {
    int x = 0, y = 0;
};

Spot menuTitle(int menu) {
    int x = 2 * kCell;
    for (int m = 1; m < menu; ++m)
        x += (static_cast<int>(kTitles[static_cast<std::size_t>(m - 1)].size()) + 2) * kCell - 1;
    return {x + 2 * kCell, 10};
}

Spot dropItem(int menu, int item) {
    return {menuTitle(menu).x + kCell, kBarBottom + (item - 1) * kDropRow + kDropRow / 2};
}

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0;

std::uint32_t at(const ds::WindowPixels& p, int y, int x) {
    if (y < 0 || x < 0 || y >= p.height || x >= p.width) return kWhite;
    return p.pixels[static_cast<std::size_t>(y) * p.width + x];
}

bool anyInk(const ds::WindowPixels& p, int top, int left, int bottom, int right) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (at(p, y, x) != kWhite) return true;
    return false;
}

// What the screens show, read from their pixels.
bool wholeWindow(const ds::WindowPixels& p) {
    return p.width == kWidth && p.height == kHeight;
}
// The choice dialogs and alerts stand at a fifth of the window's height and width.
bool dialogShown(const ds::WindowPixels& p) {
    return at(p, kHeight / 5 + 2, kWidth / 5 + 2) != kWhite;
}
bool logoShown(const ds::WindowPixels& p) {
    return anyInk(p, kHeight / 2 - 40, kWidth / 2 - 60, kHeight / 2 + 40, kWidth / 2 + 60);
}
// The viewer as the form page lays it out on this screen: its title strip
// from y 61 to 78 over most of the window, its push controls Close and Save
// copy on its bottom line.
constexpr Spot kViewerClose{792, 682}, kViewerSaveCopy{925, 682};
bool viewerShown(const ds::WindowPixels& p) {
    return at(p, 70, kWidth - 200) != kWhite;
}
// The data editor as its form lays it out on this screen: its blue title
// strip from y 76 to 93, five rows and twenty cells from the top left; its OK
// on the bottom line of the page "General".
constexpr Spot kEditorOk{716, 541};
bool editorShown(const ds::WindowPixels& p) {
    return at(p, 84, 600) == 0x0000FF;
}
bool menuBarShown(const ds::WindowPixels& p) {
    return at(p, 2, kWidth - 4) == kBlack;
}
// The caption under the bar names the data file.
bool captionShown(const ds::WindowPixels& p) {
    return anyInk(p, kBarBottom + 2, 0, 2 * 15 + 9, kWidth);
}
// The status line takes the bar's strip during a fit.
bool statusLineShown(const ds::WindowPixels& p) {
    return at(p, 2, kWidth - 4) != kBlack && anyInk(p, 0, 0, kBarBottom, kWidth / 2);
}
// The probability plot that opens after a fit: its blue title strip, four
// rows and five cells from the top left; its Close button in the grey strip
// along its bottom (the window is 40 rows high).
bool probabilityPlotShown(const ds::WindowPixels& p) {
    return at(p, 4 * 15 + 2, 5 * kCell + 5) == 0x0000FF;
}
const Spot kProbabilityPlotClose = {5 * kCell + 4 * kCell + 7 * kCell / 2,
                                    4 * 15 + 40 * 15 - 2 * 15 + 30 / 4 + 15 / 2};

// A drop list's third row lies below the caption strip, on the white window.
bool dropListShown(const ds::WindowPixels& p, int menu) {
    const Spot third = dropItem(menu, 3);
    return at(p, third.y, third.x) != kWhite;
}

// A report without the lines that name when it was made and the data file's
// folder.
std::string withoutDateAndFolder(const std::string& report) {
    std::istringstream in(report);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.find("Report created on") == std::string::npos &&
            line.find("Data file:") == std::string::npos)
            kept += line + "\n";
    return kept;
}

std::string withoutTrailingBlanks(const std::string& text) {
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        kept += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    return kept;
}

class UserPath : public ::testing::Test {
  protected:
    void TearDown() override {
        ds::kill(program_);
        ds::kill(driver_);
    }

    // A folder laid out as the program's own, with the example, the run-time
    // files a run reads, and a set-up naming an editor that cannot start.
    static fs::path prepare(const std::string& name) {
        const fs::path folder = fs::path(NIVRA_ARTEFACT_DIR) / "user_path" / name;
        const fs::path runtime = fs::path(NIVRA_PROGRAM).parent_path();
        fs::remove_all(folder);
        fs::create_directories(folder / "Examples");
        fs::copy(runtime / "Tools", folder / "Tools", fs::copy_options::recursive);
        for (const char* result : {"nivra_Bayes_Out.txt", "nivra_Bayes_Pars.txt"})
            fs::remove(folder / "Tools" / result);
        fs::copy_file(runtime / "Eula.txt", folder / "Eula.txt");
        fs::copy_file(runtime / "Examples" / "backcreek.nvd",
                      folder / "Examples" / "backcreek.nvd");
        std::ofstream(folder / "winSetup") << "Editor and browser of the user path test\n"
                                              "START NIVRA_INFO\n"
                                              "/no/such/editor\n"
                                              "/no/such/browser\n";
        return folder;
    }

    void startProgram(const fs::path& folder) {
        program_ = ds::start({NIVRA_PROGRAM}, folder.string());
        window_ = ds::windowOf(program_.pid);
        ASSERT_FALSE(window_.empty()) << "no window appeared";
    }

    static void xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(ds::run(command, "", std::chrono::seconds(20)).status, 0);
    }

    // Keys go to the focused window; the pointer rests in an empty corner.
    void key(const std::string& keys) {
        xdotool({"mousemove", "--window", window_, std::to_string(kWidth - 20),
                 std::to_string(kHeight - 40)});
        xdotool({"windowfocus", "--sync", window_});
        xdotool({"key", "--clearmodifiers", keys});
    }

    void click(const Spot& spot) {
        xdotool({"mousemove", "--window", window_, std::to_string(spot.x), std::to_string(spot.y)});
        xdotool({"click", "1"});
    }

    // The window once it shows what the condition asks and has stayed so for
    // a fifth of a second; empty after a minute without it.
    ds::WindowPixels waitForScreen(const std::function<bool(const ds::WindowPixels&)>& shows) {
        ds::WindowPixels last;
        auto since = Clock::now();
        const bool came = ds::waitUntil([&] {
            ds::WindowPixels now = ds::grabWindow(window_);
            if (!wholeWindow(now) || !shows(now)) {
                last = {};
                return false;
            }
            if (now != last) {
                last = std::move(now);
                since = Clock::now();
                return false;
            }
            return Clock::now() - since >= std::chrono::milliseconds(200);
        });
        return came ? last : ds::WindowPixels{};
    }

    static void keep(const ds::WindowPixels& screen, const std::string& name) {
        fs::create_directories(NIVRA_SCREENS_DIR);
        EXPECT_TRUE(ds::savePng(screen, std::string(NIVRA_SCREENS_DIR) + "/" + name + ".png"))
            << name;
    }

    // Answers the system's file dialog of the title with a path typed into its
    // location field; with keep given, its screen is kept before the answer.
    void answerFileDialog(const std::string& title, const std::string& path,
                          const std::string& keepAs = "") {
        const std::string pattern = "^" + title + "$";
        std::string dialog;
        ASSERT_TRUE(ds::waitUntil([&] {
            const auto r = ds::run({"xdotool", "search", "--onlyvisible", "--name", pattern});
            if (r.status != 0 || r.output.empty()) return false;
            dialog = r.output.substr(0, r.output.find('\n'));
            return true;
        })) << "no \""
            << title << "\" dialog";
        xdotool({"windowfocus", "--sync", dialog});
        if (title == "Open") xdotool({"key", "--clearmodifiers", "ctrl+l"});
        xdotool({"key", "--clearmodifiers", "ctrl+a"});
        xdotool({"type", "--delay", "20", path});
        if (!keepAs.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_TRUE(
                ds::screenshot(dialog, std::string(NIVRA_SCREENS_DIR) + "/" + keepAs + ".png"));
        }
        // The first Return may go to the entry's completion: pressed until it
        // closes. A new file's name brings the system's question whether to
        // create it, answered Yes.
        EXPECT_TRUE(ds::waitUntil([&] {
            if (ds::run({"xdotool", "search", "--onlyvisible", "--name", pattern}).status != 0)
                return true;
            const std::string question = otherWindow({window_, dialog});
            if (question.empty()) {
                xdotool({"windowfocus", "--sync", dialog});
                ds::run({"xdotool", "key", "Return"});
            } else {
                xdotool({"windowfocus", "--sync", question});
                ds::run({"xdotool", "key", "alt+y"});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return false;
        })) << "the \""
            << title << "\" dialog stayed";
    }

    // A visible window of the program that is none of these; "" when none.
    std::string otherWindow(const std::vector<std::string>& known) const {
        const auto r =
            ds::run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program_.pid)});
        std::istringstream ids(r.output);
        for (std::string id; std::getline(ids, id);)
            if (std::find(known.begin(), known.end(), id) == known.end()) return id;
        return {};
    }

    ds::Child program_, driver_;
    std::string window_;
};

TEST_F(UserPath, RecordedThenPlayedBackToTheSameEnd) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";

    // --- the recording -------------------------------------------------------------------
    const fs::path recorded = prepare("recorded");
    std::ofstream(recorded / "Demo01.pbk") << "Record\n";
    startProgram(recorded);
    key("Return");  // "Start recording onto file"

    const auto startPage = waitForScreen(
        [](const auto& p) { return logoShown(p) && menuBarShown(p) && !dialogShown(p); });
    ASSERT_FALSE(startPage.pixels.empty()) << "no start page";
    EXPECT_FALSE(captionShown(startPage));
    keep(startPage, "user_path_start_page");

    key("ctrl+o");
    answerFileDialog("Open", (recorded / "Examples" / "backcreek.nvd").string(),
                     "user_path_open_dialog");
    // The first file of the run opens the data editor by itself.
    const auto editor = waitForScreen(editorShown);
    ASSERT_FALSE(editor.pixels.empty()) << "no data editor";
    EXPECT_TRUE(captionShown(editor)) << "the main window behind it";
    keep(editor, "user_path_data_editor");
    click(kEditorOk);
    const auto mainWindow = waitForScreen(
        [](const auto& p) { return captionShown(p) && menuBarShown(p) && !editorShown(p); });
    ASSERT_FALSE(mainWindow.pixels.empty()) << "no main window";
    keep(mainWindow, "user_path_main_window");

    // The fit: the status line is caught while it runs, the fitted window after.
    key("ctrl+f");
    const fs::path report = recorded / "Tools" / "nivra_Bayes_Out.txt";
    ds::WindowPixels progress;
    ASSERT_TRUE(ds::waitUntil(
        [&] {
            ds::WindowPixels now = ds::grabWindow(window_);
            if (wholeWindow(now) && statusLineShown(now)) progress = std::move(now);
            return fs::exists(report) && !progress.pixels.empty();
        },
        std::chrono::seconds(120)))
        << "no fit with a status line";
    keep(progress, "user_path_fit_progress");
    const auto plot = waitForScreen(probabilityPlotShown);
    ASSERT_FALSE(plot.pixels.empty()) << "no probability plot after the fit";
    keep(plot, "user_path_probability_plot");
    click(kProbabilityPlotClose);
    const auto fitted = waitForScreen(
        [](const auto& p) { return menuBarShown(p) && captionShown(p) && !dialogShown(p); });
    ASSERT_FALSE(fitted.pixels.empty()) << "no window after the fit";
    keep(fitted, "user_path_fitted");

    // The Option menu in its fitted form; a click beside it closes it.
    click(menuTitle(2));
    const auto options = waitForScreen([](const auto& p) { return dropListShown(p, 2); });
    ASSERT_FALSE(options.pixels.empty()) << "the Option menu did not open";
    keep(options, "user_path_fitted_menu");
    click({kWidth - 20, kHeight - 40});
    ASSERT_FALSE(waitForScreen([](const auto& p) { return !dropListShown(p, 2); }).pixels.empty());

    // View report file: the editor cannot start, which an alert says.
    key("ctrl+r");
    const auto noEditor = waitForScreen(dialogShown);
    ASSERT_FALSE(noEditor.pixels.empty()) << "no alert";
    keep(noEditor, "user_path_no_editor");
    key("Return");

    // ... and the built-in viewer shows the report; its Save copy writes it
    // under a new ".txt" name, its Close returns to the main window.
    const auto viewer = waitForScreen(viewerShown);
    ASSERT_FALSE(viewer.pixels.empty()) << "no viewer";
    keep(viewer, "user_path_report_viewer");
    click(kViewerSaveCopy);
    answerFileDialog("Open", (recorded / "report copy").string());
    EXPECT_TRUE(ds::waitUntil([&] { return fs::exists(recorded / "report copy.txt"); }));
    ASSERT_FALSE(waitForScreen(viewerShown).pixels.empty());
    click(kViewerClose);
    ASSERT_FALSE(waitForScreen([](const auto& p) {
                     return !viewerShown(p) && !dialogShown(p);
                 }).pixels.empty());

    // File Save as, from the menu (the item has no shortcut).
    click(menuTitle(1));
    ASSERT_FALSE(waitForScreen([](const auto& p) { return dropListShown(p, 1); }).pixels.empty());
    click(dropItem(1, 4));
    answerFileDialog("Save As", (recorded / "site copy").string());
    EXPECT_TRUE(ds::waitUntil([&] { return fs::exists(recorded / "site copy.nvd"); }));

    key("ctrl+x");
    const auto exitQuestion = waitForScreen(dialogShown);
    ASSERT_FALSE(exitQuestion.pixels.empty()) << "no question at Exit";
    keep(exitQuestion, "user_path_exit_question");
    key("n");
    key("Return");
    ASSERT_EQ(ds::waitForExit(program_), 0);

    std::ifstream playbackFile(recorded / "Demo01.pbk");
    std::string header;
    std::getline(playbackFile, header);
    ASSERT_EQ(header, "Playback");

    // --- the playback --------------------------------------------------------------------
    const fs::path replayed = prepare("replayed");
    fs::copy_file(recorded / "Demo01.pbk", replayed / "Demo01.pbk");
    startProgram(replayed);
    key("Return");  // "Starting playback from file"
    answerFileDialog("Open", (replayed / "Examples" / "backcreek.nvd").string());
    answerFileDialog("Open", (replayed / "report copy").string());
    answerFileDialog("Save As", (replayed / "site copy").string());
    ASSERT_EQ(ds::waitForExit(program_, std::chrono::seconds(180)), 0);

    // The same data saved before the fit and under the new name, the same report.
    EXPECT_EQ(readWholeFile(replayed / "Examples" / "backcreek.nvd"),
              readWholeFile(recorded / "Examples" / "backcreek.nvd"));
    EXPECT_EQ(readWholeFile(replayed / "site copy.nvd"), readWholeFile(recorded / "site copy.nvd"));
    EXPECT_EQ(readWholeFile(recorded / "site copy.nvd"),
              readWholeFile(recorded / "Examples" / "backcreek.nvd"));
    EXPECT_EQ(withoutDateAndFolder(readWholeFile(replayed / "Tools" / "nivra_Bayes_Out.txt")),
              withoutDateAndFolder(readWholeFile(report)));
    // The viewer's copy is the report, each line without its trailing blanks.
    EXPECT_EQ(readWholeFile(recorded / "report copy.txt"),
              withoutTrailingBlanks(readWholeFile(report)));
    EXPECT_EQ(withoutDateAndFolder(readWholeFile(replayed / "report copy.txt")),
              withoutDateAndFolder(readWholeFile(recorded / "report copy.txt")));
}

}  // namespace
