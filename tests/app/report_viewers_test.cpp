// The report viewers on the headless twin: the editor started from an
// argument vector, the built-in viewer on the form file's page, and a copy of
// a viewed file saved under a ".txt" name.
#include "app/report_viewers.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/application_setup.h"
#include "app/support/front_end.h"
#include "app/window_behind.h"
#include "common/file_size_limit.h"
#include "common/golden.h"
#include "common/scoped_value.h"
#include "forms/form_manager.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/graphics_state.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/window_test_interface.h"

namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;

struct Spot {
    int y = 0, x = 0;
};
using namespace front_end_testing;
using testing_support::readWholeFile;

class ReportViewers : public front_end_testing::FrontEndScreen {
  protected:
    void SetUp() override {
        front_end_testing::FrontEndScreen::SetUp();
        NIVRAGUIMOD::GETOSINFO();
        front_end_testing::copyShippedFormFile();
        std::ofstream("Tools/report.txt") << "Title   \n\n" << std::string(600, 'q') << "  \nend\n";
    }
    std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

    toolkit_testing::TemporaryCurrentFolder folder_;
};

TEST_F(ReportViewers, TheEditorGetsTheFileAsOneArgumentInTheCurrentFolder) {
    NIVRAGUIMOD::DISPLAYINNOTEPADWINDOW("Tools\\report.txt", "Report");
    const auto& starts = headless::programStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments,
              (std::vector<std::string>{"/usr/bin/xdg-open", "Tools/report.txt"}));
    EXPECT_EQ(starts[0].folder, fs::current_path().string());
    EXPECT_FALSE(starts[0].waited);
    EXPECT_TRUE(dialogMessages().empty());
}

TEST_F(ReportViewers, AnEditorThatCannotStartIsReportedAndTheViewerShowsTheFile) {
    std::ofstream("winSetup") << "START NIVRA_INFO\n/no/such/editor\nbrowser\n";
    NIVRAGUIMOD::GETOSINFO();
    headless::setRunPrograms(true);
    answerDialog();
    NIVRAGUIMOD::DISPLAYINNOTEPADWINDOW("Tools\\report.txt", "Report");
    EXPECT_EQ(dialogMessages(),
              std::vector<std::string>{"f-executeProg/Could not execute /no/such/editor"});
    EXPECT_EQ(IOTOOLSLIB::test_interface::lastPageTables().controls.size(), 2u)
        << "the viewer was shown";
}

// No opener installed on the desktop: the built-in viewer at once, with no
// alert about a program the user never named.
TEST_F(ReportViewers, TheDefaultOpenerMissingShowsTheViewerWithoutAnAlert) {
    testing_support::ScopedValue<std::string> missing(NIVRAGUIMOD::detail::desktopOpener,
                                                      "/no/such/opener");
    NIVRAGUIMOD::GETOSINFO();
    headless::setRunPrograms(true);
    NIVRAGUIMOD::DISPLAYINNOTEPADWINDOW("Tools\\report.txt", "Report");
    EXPECT_TRUE(dialogMessages().empty());
    EXPECT_EQ(IOTOOLSLIB::test_interface::lastPageTables().controls.size(), 2u) << "the viewer was shown";
}

TEST_F(ReportViewers, ViewerLines) {
    std::ofstream("long.txt") << std::string(250, 'a') << "\nb\n";
    std::ofstream("empty.txt");
    {
        std::ofstream many("many.txt");
        for (int i = 1; i <= 300; ++i) many << "record " << i << "\n";
    }
    struct Case {
        const char* file;
        bool numbered;
        bool opened;
        std::vector<std::string> lines;  // for many.txt: the first and the last
    };
    const std::vector<Case> cases = {
        {"long.txt", false, true, {std::string(200, 'a'), "b"}},
        {"long.txt", true, true, {"0001: " + std::string(194, 'a'), "0002: b"}},
        {"empty.txt", false, true, {""}},  // the list cannot be empty
        {"many.txt", false, true, {"record 1", "record 300"}},
        {"missing.txt", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.numbered ? " numbered" : ""));
        std::vector<std::string> lines{"left over"};
        EXPECT_EQ(NIVRAGUIMOD::detail::readViewerLines(c.file, c.numbered, lines), c.opened);
        if (std::string(c.file) == "many.txt") {
            ASSERT_EQ(lines.size(), 300u);
            lines = {lines.front(), lines.back()};
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// Every showing of the form begins with a null event.
void showing() {
    testing_support::HeadlessScreen::move(1, 1);
}

// The viewer's push controls where the page put them at its last showing.
Spot controlSpot(int k) {
    const auto& controls = IOTOOLSLIB::test_interface::lastPageTables().controls;
    const ScreenRect r = controls.at(static_cast<std::size_t>(k - 1)).rect;
    return {(r.top + r.bottom) / 2, (r.left + r.right) / 2};
}

TEST_F(ReportViewers, TheViewerSavesACopyAndClosesOnClose) {
    // A first showing, which nobody answers, lays the page out.
    NIVRAGUIMOD::DISPLAYFILE("Tools\\report.txt", "Report");
    ASSERT_EQ(IOTOOLSLIB::test_interface::lastPageTables().controls.size(), 2u);
    const Spot close = controlSpot(1), save = controlSpot(2);

    const std::size_t unanswered = headless::modalTexts().size();
    showing();
    click(save.y, save.x);
    headless::answerNextFileDialog(path("copy"));
    showing();
    click(close.y, close.x);
    NIVRAGUIMOD::DISPLAYFILE("Tools\\report.txt", "Report");
    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(headless::modalTexts().size(), unanswered)
        << "closed by the click, not by the script's end";
    EXPECT_EQ(readWholeFile("copy.txt"), "Title\n\n" + std::string(600, 'q') + "\nend\n");
}

TEST_F(ReportViewers, ARedrawDrawsTheWindowBehindAndTheViewerAgain) {
    NIVRAGUIMOD::DISPLAYFILE("Tools\\report.txt", "Report");
    const Spot close = controlSpot(1);
    const std::size_t unanswered = headless::modalTexts().size();
    int drawn = 0;
    NIVRAGUIMOD::detail::setWindowBehind([&] { ++drawn; });
    showing();
    redraw();
    showing();
    click(close.y, close.x);
    NIVRAGUIMOD::DISPLAYFILE("Tools\\report.txt", "Report");
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(headless::modalTexts().size(), unanswered);
    NIVRAGUIMOD::detail::setWindowBehind({});
}

// The screens a script marked, by mark: the screen as the move to (2, mark)
// came, before any event after it.
std::map<int, std::vector<platform::Rgb>> marked;
void keepMarked(int type, const ScreenPoint& p, int) {
    if (type != toolkit::EventCode::Nothing || p.y != 2 || marked.contains(p.x)) return;
    marked.emplace(p.x, testing_support::HeadlessScreen::snapshot());
    if (p.x == 1) testing_support::HeadlessScreen::saveScreen("report_viewer_980x700_at_the_end");
}

// On the window the narrower screens give (980 x 700 on a 1280 x 1024
// screen) the viewer lies inside the window with its push controls, and its
// list scrolls to the report's end and back by the keys and the wheel: after
// Ctrl+End, the wheel and Ctrl+Home it shows what a viewer laid out on the
// last window of lines, three lines above it and the first shows.
TEST_F(ReportViewers, OnTheNarrowerScreensWindowTheViewerFitsAndScrollsToTheEnd) {
    startScreen(1280, 1024);
    const auto& gs = MYGRAPHDATA::graphicsState;
    ASSERT_EQ(std::pair(gs.W, gs.H), std::pair(980, 700));
    {
        std::ofstream report("Tools/long.txt");
        for (int i = 1; i <= 300; ++i) report << " record " << i << "\n";
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(NIVRAGUIMOD::detail::readViewerLines("Tools/long.txt", false, lines));
    // The viewer laid out with a given first line shown, as the screen shows it.
    int last = 0;
    const auto laidOut = [&](int first) {
        IOTOOLSLIB::FormRecord form;
        std::array<IOTOOLSLIB::ListRecord, 1> list;
        NIVRAGUIMOD::detail::setUpViewer("Report", lines, form, list[0]);
        list[0].firstShown = first;
        form.display = 1;
        IOTOOLSLIB::FORMMANAGER(form, list);
        const auto screen = snapshot();
        EXPECT_LT(form.dialogRect.bottom, gs.H);
        EXPECT_LT(form.dialogRect.right, gs.W);
        last = list[0].maxFirstShown;
        IOTOOLSLIB::CLOSEFORM();
        return screen;
    };
    const auto top = laidOut(1);
    const auto end = laidOut(300);
    ASSERT_GT(last, 200);
    const auto aboveTheEnd = laidOut(last - 3);
    for (const auto& control : IOTOOLSLIB::test_interface::lastPageTables().controls) {
        EXPECT_LT(control.rect.right + 2, gs.W) << control.label;
        EXPECT_LT(control.rect.bottom + 2, gs.H) << control.label;
    }

    marked.clear();
    toolkit::test_interface::setEventObserver(keepMarked);
    showing();
    headless::pressKey(platform::keysym::End, platform::modifier::Control);
    move(2, 1);
    move(300, 400);  // over the list
    otherEvent(toolkit::EventCode::WheelAway, 300, 400);
    move(2, 2);
    headless::pressKey(platform::keysym::Home, platform::modifier::Control);
    move(2, 3);
    const Spot close = controlSpot(1);
    click(close.y, close.x);
    NIVRAGUIMOD::DISPLAYFILE("Tools\\long.txt", "Report");
    toolkit::test_interface::setEventObserver(nullptr);
    EXPECT_EQ(pending(), 0u);
    ASSERT_EQ(marked.size(), 3u);
    EXPECT_TRUE(marked[1] == end) << "Ctrl+End: the last window of lines";
    EXPECT_TRUE(marked[2] == aboveTheEnd) << "the wheel: three lines back";
    EXPECT_TRUE(marked[3] == top) << "Ctrl+Home: the first lines";
}

TEST_F(ReportViewers, AFileThatCannotBeOpenedShowsNothing) {
    NIVRAGUIMOD::DISPLAYFILE("Tools\\missing.txt", "Report");
    EXPECT_TRUE(inkedPixels().empty());
    EXPECT_TRUE(dialogMessages().empty());
}

TEST_F(ReportViewers, SaveFileCopiesUnderATxtName) {
    struct Case {
        const char* typed;
        const char* written;
    };
    for (const Case& c : {Case{"copy", "copy.txt"}, Case{"copy.TXT", "copy.TXT.txt"},
                          Case{"copy2.txt", "copy2.txt"}}) {
        SCOPED_TRACE(c.typed);
        headless::answerNextFileDialog(path(c.typed));
        NIVRAGUIMOD::SAVEFILE("Tools\\report.txt");
        // Every record without its trailing blanks, however long.
        EXPECT_EQ(readWholeFile(c.written), "Title\n\n" + std::string(600, 'q') + "\nend\n");
    }
    ASSERT_EQ(headless::fileDialogCalls().size(), 3u);
    const auto& call = headless::fileDialogCalls()[0];
    EXPECT_EQ(call.kind, platform::FileDialogKind::SaveNew)
        << "a save dialog that asks nothing about an existing name";
    EXPECT_EQ(call.filters[0].name, "Text files (*.txt)");
    EXPECT_EQ(call.filters[0].patterns, std::vector<std::string>{"*.txt"});
    EXPECT_TRUE(dialogMessages().empty());
}

// There is no way to replace a file from the viewer: a name that exists as
// the dialog handed it back is refused, whatever the dialog asked before,
// and the dialog comes again.
TEST_F(ReportViewers, SaveFileRefusesANameTheDialogHandsBackThatExists) {
    std::ofstream("old.txt") << "mine\n";
    headless::answerNextFileDialog(path("old.txt"));
    answerDialog();
    headless::answerNextFileDialog(path("new.txt"));
    NIVRAGUIMOD::SAVEFILE("Tools\\report.txt");
    EXPECT_EQ(dialogMessages(), std::vector<std::string>{"File already exists"});
    EXPECT_EQ(headless::fileDialogCalls().size(), 2u) << "asked again";
    EXPECT_EQ(readWholeFile("old.txt"), "mine\n");
    EXPECT_EQ(readWholeFile("new.txt").substr(0, 6), "Title\n");
}

// A name that exists once ".txt" is added is refused the same way.
TEST_F(ReportViewers, SaveFileNeverReplacesAFileAndACancelWritesNothing) {
    std::ofstream("kept.txt") << "mine\n";
    headless::answerNextFileDialog(path("kept"));
    answerDialog();
    headless::answerNextFileDialog(std::nullopt);
    NIVRAGUIMOD::SAVEFILE("Tools\\report.txt");
    EXPECT_EQ(dialogMessages(), std::vector<std::string>{"File already exists"});
    EXPECT_EQ(headless::fileDialogCalls().size(), 2u) << "asked again";
    EXPECT_EQ(readWholeFile("kept.txt"), "mine\n");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2)
        << "Tools and kept.txt only";
}

// A copy that cannot be made is said, and leaves no file: from a report that
// is not there (no empty copy), and through a write that fails part way (a
// disk that fills).
TEST_F(ReportViewers, ACopyThatFailsIsSaidAndLeavesNothing) {
    headless::answerNextFileDialog(path("copy"));
    answerDialog();
    NIVRAGUIMOD::SAVEFILE("Tools\\missing.txt");
    headless::answerNextFileDialog(path("copy2"));
    answerDialog();
    {
        testing_support::FileSizeLimit fullDisk(100);  // the report is 610 bytes
        NIVRAGUIMOD::SAVEFILE("Tools\\report.txt");
    }
    EXPECT_EQ(dialogMessages(),
              (std::vector<std::string>{"Unable to save the copy: \"" + path("copy.txt") + "\"",
                                        "Unable to save the copy: \"" + path("copy2.txt") + "\""}));
    EXPECT_FALSE(fs::exists("copy.txt"));
    EXPECT_FALSE(fs::exists("copy2.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1)
        << "Tools only";
}

}  // namespace
