// The whole user path on a display, from a playback file. A first run is
// recorded into "Demo01.pbk" by keys and clicks the test sends: the start page,
// File Open (the file dialog) on an example, the data editor that opens by
// itself the first time, closed with OK, Fit model with its progress
// line and the probability plot it opens, the fitted Option menu, View
// report file with no editor to start (the built-in viewer, with a copy
// saved), File Save as, Exit with its question. A second start in a fresh
// folder plays the file back and must come to the same files and the same
// end; only the system's file dialogs, which are not the program's own
// events, are answered again. The screens of the recorded run are kept in
// build/screens/ (user_path_*.png) for a person to look at.
//
// The data editor's path is recorded and played back the same way: an
// example opened, its gauged values imported by column from the gauge's
// public record (the first 40 in place of the present ones, then the rest
// appended), sorted, numbered, the smallest excluded, censored records added
// and one deleted, two rating-error groups, the low-outlier test with its
// censoring, OK, Save, the fit and its report (editor_path_*.png). Where the
// editor's parts are comes from its pages laid out on the headless twin,
// whose fonts measure as this screen's.
//
// Fits that end with warnings (fit_warning_*.png): the program's own, on a
// thin sample and a soft range, lead on to the report, the plot and the
// fitted menu; the report's skew warning leaves the data unfitted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/data_file.h"
#include "common/display_driver.h"
#include "app/support/editor_places.h"
#include "common/golden.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"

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
constexpr Spot kViewerClose{736, 634}, kViewerSaveCopy{869, 634};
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
    void TearDown() override { ds::kill(program_); }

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
        for (const char* example : {"backcreek.nvd", "santacruz.nvd"})
            fs::copy_file(runtime / "Examples" / example, folder / "Examples" / example);
        std::ofstream(folder / "winSetup") << "Editor and browser of the user path test\n"
                                              "START NIVRA_INFO\n"
                                              "/no/such/editor\n"
                                              "/no/such/browser\n";
        return folder;
    }

    // With a data file, the program opens it (and the data editor on it).
    void startProgram(const fs::path& folder, const std::string& dataFile = "") {
        ASSERT_TRUE(x_.connected());
        marks_ = (folder / "idle_marks.txt").string();
        std::vector<std::string> arguments = {NIVRA_PROGRAM};
        if (!dataFile.empty()) arguments.push_back(dataFile);
        program_ = ds::start(arguments, folder.string(), false, marks_);
        window_ = x_.windowOf(program_.pid);
        ASSERT_NE(window_, 0u) << "no window appeared";
    }

    // Keys go to the focused window; the pointer rests in an empty corner.
    void key(const std::string& keys) {
        x_.moveTo(window_, kWidth - 20, kHeight - 40);
        x_.focus(window_);
        x_.key(keys);
    }

    void click(const Spot& spot) {
        x_.moveTo(window_, spot.x, spot.y);
        x_.click();
    }

    // The window once the program has taken everything sent so far, drawn
    // it and waits, and it shows what the condition asks; empty when that
    // does not come within two minutes.
    ds::WindowPixels waitForScreen(const std::function<bool(const ds::WindowPixels&)>& shows) {
        return x_.settledPicture(window_, marks_,
                                 [&](const auto& p) { return wholeWindow(p) && shows(p); });
    }

    static void keep(const ds::WindowPixels& screen, const std::string& name) {
        fs::create_directories(NIVRA_SCREENS_DIR);
        EXPECT_TRUE(ds::savePng(screen, std::string(NIVRA_SCREENS_DIR) + "/" + name + ".png"))
            << name;
    }

    // Answers the system's file dialog of the title with a path typed into
    // its location field; with keepAs given, its screen is kept before the
    // answer.
    void answerFileDialog(const std::string& title, const std::string& path,
                          const std::string& keepAs = "") {
        const ds::WindowId dialog = x_.windowNamed(title);
        ASSERT_NE(dialog, 0u) << "no \"" << title << "\" dialog";
        const bool location = title == "Open";
        ASSERT_TRUE(x_.typeIntoFileDialog(dialog, path, location)) << title;
        if (!keepAs.empty()) keep(x_.grab(dialog), keepAs);
        EXPECT_TRUE(x_.confirmFileDialog(dialog, program_.pid, window_))
            << "the \"" << title << "\" dialog stayed";
    }

    ds::Driver x_;
    ds::Child program_;
    ds::WindowId window_ = 0;
    std::string marks_;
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
            ds::WindowPixels now = x_.grab(window_);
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
    answerFileDialog("Save As", (recorded / "report copy").string(), "user_path_save_copy_dialog");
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
    answerFileDialog("Save As", (replayed / "report copy").string());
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

// --- the data editor's path -----------------------------------------------------------

namespace places = editor_testing;

using namespace editor_testing::pages;

// The editor's pages laid out once on the headless twin.
void layOutTheEditorsPages() {
    testing_support::HeadlessScreen::startScreen();
    toolkit_testing::TemporaryCurrentFolder folder;
    for (int page : {kGeneral, kObserved, kCensoring, kImport, kErrors}) places::places(page);
}

Spot spotOf(ScreenPoint p) {
    return {p.x, p.y};
}

// The import dialog reaches further right than the editor.
bool importShown(const ds::WindowPixels& p) {
    return at(p, 84, 900) == 0x0000FF;
}
// The editor's tab t is the one in front: its top edge stands higher.
bool tabInFront(const ds::WindowPixels& p, int t) {
    const auto& tabs = places::places(kGeneral).tables.tabs;
    return editorShown(p) && !importShown(p) &&
           at(p, tabs[0].top, places::centre(tabs[static_cast<std::size_t>(t - 1)]).x) == kBlack;
}

class DataEditorPath : public UserPath {
  protected:
    // A null event before keys: a form that has just opened drops what came
    // before the first null event it reads, and a playback has only the
    // recorded ones, the pointer's moves of more than 2 pixels.
    // Each move is taken before the next, so that none is folded into the
    // next one.
    void nudge() {
        x_.focus(window_);
        x_.moveBy(5, 0);
        x_.settle(window_, marks_);
        x_.moveBy(-5, 0);
        x_.settle(window_, marks_);
    }
    // Keys in one go.
    void keys(const std::vector<std::string>& names) {
        nudge();
        x_.keys(names);
    }
    void type(const std::string& text) {
        nudge();
        x_.type(text);
    }
    // A press that a playback sees after a null event too: the pointer comes
    // from 5 pixels aside even when it rests on the spot already.
    void press(ScreenPoint p) {
        x_.moveTo(window_, p.x + 5, p.y);
        x_.settle(window_, marks_);
        click(spotOf(p));
    }
    // A field or cell pressed, its old text deleted and the new one typed.
    void retype(ScreenPoint p, const std::string& text, int oldLength) {
        press(p);
        std::vector<std::string> names = {"Home"};
        names.insert(names.end(), static_cast<std::size_t>(oldLength), "Delete");
        keys(names);
        type(text);
    }
    // The screen once it differs from the one before the last action.
    ds::WindowPixels changedFrom(const ds::WindowPixels& before) {
        return waitForScreen([&](const auto& p) { return p != before; });
    }
    // The screen once the program has done with what it was sent.
    ds::WindowPixels now() { return waitForScreen([](const auto&) { return true; }); }
    // Presses at p and waits for what the condition asks.
    ds::WindowPixels pressAndWait(ScreenPoint p,
                                  const std::function<bool(const ds::WindowPixels&)>& shows) {
        press(p);
        return waitForScreen(shows);
    }
    ds::WindowPixels pressAndWaitForChange(ScreenPoint p) {
        const ds::WindowPixels before = now();
        press(p);
        return changedFrom(before);
    }
    ds::WindowPixels keysAndWaitForChange(const std::vector<std::string>& names) {
        const ds::WindowPixels before = now();
        keys(names);
        return changedFrom(before);
    }
};

TEST_F(DataEditorPath, RecordedThenPlayedBackToTheSameData) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    layOutTheEditorsPages();
    const auto inFront = [](int t) { return [t](const auto& p) { return tabInFront(p, t); }; };

    // --- the recording -------------------------------------------------------------------
    const fs::path recorded = prepare("editor_recorded");
    // The gauge's public annual peaks, "year,peak_cfs" (data/Examples/README.md).
    fs::copy_file(NIVRA_TEST_SOURCE_DIR "/app/data/santacruz_09480000.csv", recorded / "peaks.csv");
    std::ofstream(recorded / "Demo01.pbk") << "Record\n";
    startProgram(recorded);
    key("Return");  // "Start recording onto file"
    ASSERT_FALSE(waitForScreen([](const auto& p) {
                     return logoShown(p) && menuBarShown(p) && !dialogShown(p);
                 }).pixels.empty())
        << "no start page";
    key("ctrl+o");
    answerFileDialog("Open", (recorded / "Examples" / "santacruz.nvd").string());
    const auto general = waitForScreen(inFront(1));
    ASSERT_FALSE(general.pixels.empty()) << "the data editor did not open by itself";
    keep(general, "editor_path_general");

    // Import: the first 40 peaks after the header in place of the present
    // values, years from column 1, peaks from column 2.
    keep(pressAndWait(places::tab(kGeneral, 2), inFront(2)), "editor_path_observed_values");
    ASSERT_FALSE(
        pressAndWait(places::control(observed::control::importValues), importShown).pixels.empty());
    type("peaks.csv");  // the file field has the focus
    retype(places::field(importing::field::skip), "1", 8);
    pressAndWaitForChange(places::button(importing::button::readTheNext));
    retype(places::field(importing::field::readTheNext), "40", 8);
    keep(waitForScreen(importShown), "editor_path_import");
    keep(pressAndWait(places::control(importing::control::import), inFront(2)),
         "editor_path_imported");
    // ... then the rest appended.
    ASSERT_FALSE(
        pressAndWait(places::control(observed::control::importValues), importShown).pixels.empty());
    retype(places::field(importing::field::skip), "41", 8);
    pressAndWaitForChange(
        places::button(importing::button::readToTheEndOfTheFile));  // read to the end
    pressAndWaitForChange(places::button(importing::button::appendToThePresentValues));  // append
    ASSERT_FALSE(
        pressAndWait(places::control(importing::control::import), inFront(2)).pixels.empty());

    // Sorted by descending flow, back by ascending year, numbered from 1949,
    // the peaks below 20 ft3/s excluded.
    pressAndWaitForChange(places::control(observed::control::sort));
    keep(keysAndWaitForChange({"Return"}), "editor_path_sorted");
    pressAndWaitForChange(places::control(observed::control::sort));
    keysAndWaitForChange({"a", "Return"});
    pressAndWaitForChange(places::control(observed::control::numberYears));
    keysAndWaitForChange(
        {"Home", "Delete", "Delete", "Delete", "Delete", "1", "9", "4", "9", "Return"});
    pressAndWaitForChange(places::control(observed::control::excludeValuesBelow));
    keep(keysAndWaitForChange({"2", "0", "Return"}), "editor_path_excluded");

    // Two censored records typed in, the second then deleted by blanking it.
    ASSERT_FALSE(pressAndWait(places::tab(kObserved, 3), inFront(3)).pixels.empty());
    const auto record = [&](int row, const std::vector<std::string>& cells) {
        press(places::cell(censoring::list::main, row, 15));
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) keys({"Tab"});
            type(cells[c]);
        }
    };
    record(1, {"12000", "0", "22", "1927", "1948"});
    record(2, {"50000", "0", "5", "1900", "1904"});
    ASSERT_FALSE(pressAndWait(places::tab(kCensoring, 1), inFront(1)).pixels.empty());
    keep(pressAndWait(places::tab(kGeneral, 3), inFront(3)), "editor_path_censored_records");
    retype(places::cell(censoring::list::main, 2, 15), "", 15);

    // Rating errors in two groups, log-normal.
    ASSERT_FALSE(pressAndWait(places::tab(kCensoring, 4), inFront(4)).pixels.empty());
    pressAndWaitForChange(places::button(errors::button::ratingErrorsInTwoGroups));
    retype(places::field(errors::field::cvOfGroup1), "0.05", 5);
    retype(places::field(errors::field::cvOfGroup2), "0.15", 5);
    retype(places::field(errors::field::anchorFlow), "5000", 10);
    keep(waitForScreen(inFront(4)), "editor_path_rating_errors");

    // The low-outlier test, its censoring accepted, then OK.
    ASSERT_FALSE(pressAndWait(places::tab(kErrors, 1), inFront(1)).pixels.empty());
    keep(pressAndWaitForChange(places::control(general::control::lowOutlierTest)),
         "editor_path_low_outliers");
    keep(keysAndWaitForChange({"y", "Return"}), "editor_path_low_outliers_censored");
    const auto mainWindow = pressAndWait(places::control(general::control::ok), [](const auto& p) {
        return captionShown(p) && menuBarShown(p) && !editorShown(p);
    });
    ASSERT_FALSE(mainWindow.pixels.empty()) << "the editor did not close";

    // Saved, fitted, the probability plot closed, the report in the viewer.
    const fs::path dataFile = recorded / "Examples" / "santacruz.nvd";
    const std::string opened = readWholeFile(dataFile);
    key("ctrl+s");
    ASSERT_TRUE(ds::waitUntil([&] { return readWholeFile(dataFile) != opened; })) << "not saved";
    key("ctrl+f");
    const auto plot = waitForScreen(probabilityPlotShown);
    ASSERT_FALSE(plot.pixels.empty()) << "no probability plot after the fit";
    keep(plot, "editor_path_probability_plot");
    click(kProbabilityPlotClose);
    ASSERT_FALSE(waitForScreen([](const auto& p) {
                     return !probabilityPlotShown(p) && captionShown(p);
                 }).pixels.empty());
    key("ctrl+r");
    ASSERT_FALSE(waitForScreen(dialogShown).pixels.empty()) << "no alert";
    key("Return");                                           // the editor cannot start ...
    keep(waitForScreen(viewerShown), "editor_path_report");  // ... the viewer shows the report
    click(kViewerClose);
    ASSERT_FALSE(waitForScreen([](const auto& p) {
                     return !viewerShown(p) && !dialogShown(p);
                 }).pixels.empty());
    key("ctrl+x");
    ASSERT_FALSE(waitForScreen(dialogShown).pixels.empty()) << "no question at Exit";
    key("n");
    key("Return");
    ASSERT_EQ(ds::waitForExit(program_), 0);

    // The data file as the path left it.
    int status = -1;
    std::string message;
    NIVRAGUIMOD::READNIVRAFILE(dataFile.string(), status, message);
    ASSERT_EQ(status, 0) << message;
    const NIVRAGUIMOD::FloodDataSet& d = NIVRAGUIMOD::floodDataSet;
    ASSERT_EQ(d.nGauged, 65);
    int excluded = 0;
    for (int i = 0; i < d.nGauged; ++i) {
        EXPECT_EQ(d.year[i], 1949 + i);
        excluded += d.censorFlag[i];
    }
    EXPECT_EQ(d.flow[0], 1650);  // 1949
    EXPECT_EQ(d.flow[64], 612);  // 2013
    EXPECT_EQ(excluded, d.nLowOutliers);
    EXPECT_GT(d.nLowOutliers, 0);
    ASSERT_EQ(d.nCensored, 2);
    EXPECT_EQ(d.censoredThreshold[0], 12000);
    EXPECT_EQ(d.yearsBelow[0], 22);
    EXPECT_EQ(d.startYear[0], 1927);
    EXPECT_EQ(d.endYear[0], 1948);
    EXPECT_EQ(d.startYear[1], -1000);  // the low-outlier test's record
    EXPECT_EQ(d.yearsBelow[1], d.nLowOutliers);
    EXPECT_EQ(d.ratingOption, 2);
    EXPECT_EQ(d.groupCv[0], 0.05);
    EXPECT_EQ(d.groupCv[1], 0.15);
    EXPECT_EQ(d.groupLowerBound[1], 5000);
    const fs::path report = recorded / "Tools" / "nivra_Bayes_Out.txt";
    ASSERT_TRUE(fs::exists(report));

    // --- the playback --------------------------------------------------------------------
    const fs::path replayed = prepare("editor_replayed");
    fs::copy_file(recorded / "peaks.csv", replayed / "peaks.csv");
    fs::copy_file(recorded / "Demo01.pbk", replayed / "Demo01.pbk");
    startProgram(replayed);
    key("Return");  // "Starting playback from file"
    answerFileDialog("Open", (replayed / "Examples" / "santacruz.nvd").string());
    ASSERT_EQ(ds::waitForExit(program_, std::chrono::seconds(180)), 0);
    EXPECT_EQ(readWholeFile(replayed / "Examples" / "santacruz.nvd"), readWholeFile(dataFile));
    EXPECT_EQ(withoutDateAndFolder(readWholeFile(replayed / "Tools" / "nivra_Bayes_Out.txt")),
              withoutDateAndFolder(readWholeFile(report)));
}

// --- fits that end with warnings -----------------------------------------------------

// Text in row `item` of the Option menu's drop list, from the second on (the
// first stands over the grey caption strip), on the white window: the
// unfitted menu has two rows, the fitted one four.
bool optionRowShown(const ds::WindowPixels& p, int item) {
    const int top = kBarBottom + (item - 1) * kDropRow, left = menuTitle(2).x - 2 * kCell;
    return anyInk(p, top + 4, left + kCell, top + kDropRow - 4, left + 12 * kCell);
}
bool optionMenuOpen(const ds::WindowPixels& p) {
    return optionRowShown(p, 2);
}

class FitWarnings : public DataEditorPath {
  protected:
    // The program started on a copy of the fixture in a folder of its own,
    // with the data editor that opens by itself.
    void openEditorOn(const std::string& name, const std::string& fixture) {
        const fs::path folder = prepare("fit_warning_" + name);
        fs::copy_file(fs::path(NIVRA_TEST_SOURCE_DIR) / "engine" / "data" / fixture,
                      folder / "site.nvd");
        startProgram(folder, "site.nvd");
        ASSERT_FALSE(waitForScreen(editorShown).pixels.empty()) << "no data editor";
    }
    void closeEditorByOk() {
        ASSERT_FALSE(pressAndWait(places::control(general::control::ok),
                                  [](const auto& p) {
                                      return captionShown(p) && menuBarShown(p) && !editorShown(p);
                                  })
                         .pixels.empty())
            << "the editor did not close";
    }
    // In the data editor "Always display report file" ticked (and "Verbose
    // report format" with verbose), then OK.
    void openAndTick(const std::string& name, const std::string& fixture, bool verbose) {
        ASSERT_NO_FATAL_FAILURE(openEditorOn(name, fixture));
        pressAndWaitForChange(places::cell(general::list::outputOptions, 1, 1));
        if (verbose) pressAndWaitForChange(places::cell(general::list::outputOptions, 2, 1));
        keep(now(), "fit_warning_" + name + "_options");
        closeEditorByOk();
    }

    // Fit model: the warning's alert, kept, and OK.
    void fitToTheWarning(const std::string& name) {
        key("ctrl+f");
        const auto warning = waitForScreen(dialogShown);
        ASSERT_FALSE(warning.pixels.empty()) << "no warning";
        keep(warning, "fit_warning_" + name + "_alert");
        key("Return");
    }

    // A click that the window sees after the pointer's move to it: the
    // pointer comes from 5 pixels aside and the program takes that first.
    void clickAfterMove(const Spot& spot) {
        x_.moveTo(window_, spot.x + 5, spot.y);
        x_.settle(window_, marks_);
        click(spot);
    }

    // The Option menu opened, kept, and closed again; whether it is the fitted one.
    bool fittedMenu(const std::string& name) {
        clickAfterMove(menuTitle(2));
        const auto options = waitForScreen(optionMenuOpen);
        EXPECT_FALSE(options.pixels.empty()) << "the Option menu did not open";
        keep(options, "fit_warning_" + name + "_menu");
        clickAfterMove({kWidth - 20, kHeight - 40});
        EXPECT_FALSE(
            waitForScreen([](const auto& p) { return !optionMenuOpen(p); }).pixels.empty());
        return optionRowShown(options, 3);
    }

    // The probability plot after a fit, kept as `screen`, closed; then the
    // Option menu, which must be the fitted one.
    void plotThenFitted(const std::string& name, const std::string& screen) {
        const auto plot = waitForScreen(probabilityPlotShown);
        ASSERT_FALSE(plot.pixels.empty()) << "no probability plot after the fit";
        keep(plot, screen);
        clickAfterMove(kProbabilityPlotClose);
        ASSERT_FALSE(waitForScreen([](const auto& p) {
                         return !probabilityPlotShown(p) && captionShown(p) && !dialogShown(p);
                     }).pixels.empty());
        EXPECT_TRUE(fittedMenu(name));
    }

    // After an alert that leaves the data unfitted and sends the user to the
    // report: the editor cannot start, which an alert says, then the report
    // in the viewer, then the main window with no plot and the menu before a
    // fit. The screens are kept as fit_warning_NAME_report, _unfitted, _menu.
    void reportThenUnfitted(const std::string& name) {
        ASSERT_FALSE(waitForScreen(dialogShown).pixels.empty()) << "no alert of the editor";
        key("Return");
        const auto report = waitForScreen(viewerShown);
        ASSERT_FALSE(report.pixels.empty()) << "no report after the alert";
        keep(report, "fit_warning_" + name + "_report");
        clickAfterMove(kViewerClose);
        const auto after = waitForScreen(
            [](const auto& p) { return captionShown(p) && menuBarShown(p) && !dialogShown(p); });
        ASSERT_FALSE(after.pixels.empty()) << "no main window after the report";
        EXPECT_FALSE(probabilityPlotShown(after));
        EXPECT_FALSE(viewerShown(after));
        keep(after, "fit_warning_" + name + "_unfitted");
        EXPECT_FALSE(fittedMenu(name));
    }

    void exitWithoutSaving() {
        key("ctrl+x");
        ASSERT_FALSE(waitForScreen(dialogShown).pixels.empty()) << "no question at Exit";
        key("n");
        key("Return");
        EXPECT_EQ(ds::waitForExit(program_), 0);
    }
};

// The program's own warnings on whole results, a thin sample (gev_thin_limits:
// 1-in-100 limits with a Monte Carlo error of about 11 %) and a soft
// range (Back Creek times 1e-7 as log-Pearson III: a mean of ln flow below
// -5), show their alert and then the fit as a success does: the report (in
// the viewer, as no editor can start), the probability plot, the fitted
// menu. The screens are kept as fit_warning_*.png.
TEST_F(FitWarnings, ThinSampleAndSoftRangeShowTheirResults) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    layOutTheEditorsPages();
    for (const auto& [name, fixture] : {std::pair{"thin_sample", "gev_thin_limits.nvd"},
                                        std::pair{"soft_range", "backcreek_lp3_x1e-7.nvd"}}) {
        SCOPED_TRACE(name);
        openAndTick(name, fixture, false);
        fitToTheWarning(name);
        // The report: the editor cannot start, which an alert says, then the viewer.
        ASSERT_FALSE(waitForScreen(dialogShown).pixels.empty()) << "no alert of the editor";
        key("Return");
        const auto report = waitForScreen(viewerShown);
        ASSERT_FALSE(report.pixels.empty()) << "no report after the warning";
        keep(report, "fit_warning_" + std::string(name) + "_report");
        clickAfterMove(kViewerClose);
        ASSERT_NO_FATAL_FAILURE(plotThenFitted(name, "fit_warning_" + std::string(name) + "_plot"));
        exitWithoutSaving();
    }
}

// The report's skew warning (bayes_lp3_skewed with "Verbose report format":
// a skew of ln flow of 2.6, and a thin sample too) leaves the data unfitted:
// after its alert, which leaves the thin sample's warning to the end of the
// report, the report (in the viewer, as no editor can start), then no plot
// and the menu before a fit.
TEST_F(FitWarnings, TheSkewWarningLeavesTheDataUnfitted) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    layOutTheEditorsPages();
    openAndTick("skew", "bayes_lp3_skewed.nvd", true);
    fitToTheWarning("skew");
    ASSERT_NO_FATAL_FAILURE(reportThenUnfitted("skew"));
    exitWithoutSaving();
}

// What a batch fit fails on is said on the screens too (fit_warning_no_flood_*
// and fit_warning_asterisks_*.png). Port Pirie's sea levels negated, as a
// GEV, have no flood above zero: an alert says so, then the report (in the
// viewer, as no editor can start), no plot and the menu before a fit.
// Orestimba's flows times 1000 as a GEV at 200000 samples print their rows
// from 1 in 20 up as asterisks: after the fit's own warning an alert says
// so, then the plot, whose curves end at 1 in 10, and the fitted menu.
TEST_F(FitWarnings, WhatABatchFitFailsOnIsSaidOnTheScreens) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    layOutTheEditorsPages();
    // An alert over the main window, before any plot opens.
    const auto alertShown = [](const auto& p) {
        return dialogShown(p) && !probabilityPlotShown(p);
    };
    const auto open = [&](const std::string& name, const std::string& fixture,
                          const std::string& samples) {
        ASSERT_NO_FATAL_FAILURE(openEditorOn(name, fixture));
        if (!samples.empty()) {
            retype(places::field(general::field::parameterSamples), samples, 8);
            keep(now(), "fit_warning_" + name + "_samples");
        }
        ASSERT_NO_FATAL_FAILURE(closeEditorByOk());
        key("ctrl+f");
    };
    // The fit's first alert, kept and answered; empty when none came.
    const auto firstAlert = [&](const std::string& name) {
        const auto alert = waitForScreen(alertShown);
        if (alert.pixels.empty()) return alert;
        keep(alert, "fit_warning_" + name + "_alert");
        key("Return");
        return alert;
    };
    {
        SCOPED_TRACE("no flood above zero");
        ASSERT_NO_FATAL_FAILURE(open("no_flood", "gev_all_negative.nvd", ""));
        ASSERT_FALSE(firstAlert("no_flood").pixels.empty()) << "no alert of no result";
        ASSERT_NO_FATAL_FAILURE(reportThenUnfitted("no_flood"));
        exitWithoutSaving();
    }
    {
        SCOPED_TRACE("asterisks");
        ASSERT_NO_FATAL_FAILURE(open("asterisks", "orestimba_gev_x1000.nvd", "200000"));
        const auto warning = firstAlert("asterisks");
        ASSERT_FALSE(warning.pixels.empty()) << "no warning of the thin sample";
        const auto note =
            waitForScreen([&](const auto& p) { return alertShown(p) && p != warning; });
        ASSERT_FALSE(note.pixels.empty()) << "no alert of the asterisks";
        keep(note, "fit_warning_asterisks_note");
        key("Return");
        ASSERT_NO_FATAL_FAILURE(plotThenFitted("asterisks", "fit_warning_asterisks_plot"));
        exitWithoutSaving();
    }
}

// --- a data file whose values the editor's fields would not take as typed -------------

class ReadValues : public FitWarnings {};

// A zero threshold above the 10 that the field takes as typed (130.1, as one
// in ft3/s often is, in Back Creek's file), which the fit takes: the data
// editor that opens with the file lets its General page go to another page
// and back, takes an edited sample count, closes by OK, and the data set
// fits with that threshold. The screens are kept as zero_threshold_*.png.
TEST_F(ReadValues, AZeroThresholdAboveTheFieldsRangeIsEditedAndFitted) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    layOutTheEditorsPages();
    const fs::path folder = prepare("zero_threshold");
    std::string site = readWholeFile(folder / "Examples" / "backcreek.nvd");
    const std::string settings = "    2    2  0.0000000E+00    1";
    ASSERT_NE(site.find(settings), std::string::npos);
    site.replace(site.find(settings), settings.size(), "    2    2  0.1301000E+03    1");
    std::ofstream(folder / "site.nvd") << site;
    startProgram(folder, "site.nvd");
    const auto inFront = [](int t) { return [t](const auto& p) { return tabInFront(p, t); }; };
    keep(waitForScreen(inFront(1)), "zero_threshold_general");
    ASSERT_FALSE(pressAndWait(places::tab(kGeneral, 2), inFront(2)).pixels.empty())
        << "the General page did not let go";
    ASSERT_FALSE(pressAndWait(places::tab(kObserved, 1), inFront(1)).pixels.empty());
    retype(places::field(general::field::parameterSamples), "30000", 8);
    keep(now(), "zero_threshold_samples");
    ASSERT_FALSE(pressAndWait(places::control(general::control::ok),
                              [](const auto& p) {
                                  return captionShown(p) && menuBarShown(p) && !editorShown(p);
                              })
                     .pixels.empty())
        << "the editor did not close";
    key("ctrl+f");
    ASSERT_NO_FATAL_FAILURE(plotThenFitted("zero_threshold", "zero_threshold_plot"));
    exitWithoutSaving();
    // The file as the fit saved it, and the report of the fit: the threshold
    // as read, the samples as edited.
    EXPECT_NE(readWholeFile(folder / "site.nvd").find("    2    2  0.1301000E+03    1"),
              std::string::npos);
    const std::string report = readWholeFile(folder / "Tools" / "nivra_Bayes_Out.txt");
    EXPECT_NE(report.find("Zero flow threshold:    130.1 "), std::string::npos) << report;
    EXPECT_NE(report.find(" of  30000 draws;"), std::string::npos) << report;
}

}  // namespace
