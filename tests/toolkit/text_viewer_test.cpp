// The text viewers: a file with headings, scrolling, the contents, Save as,
// printing, reuse of the copy and the failures.
#include "toolkit/text_viewer.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/drop_menus.h"
#include "toolkit/graphics_state.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/support/text_check.h"
#include "toolkit/test_interface.h"
#include "toolkit/widget_groundwork.h"

namespace {

using namespace testing_support;
using MYGRAPHDATA::graphicsState;
namespace KeyCode = toolkit::KeyCode;
using Screen = std::vector<platform::Rgb>;

constexpr platform::Rgb kCyan = platform::rgb(0, 255, 255);

// The screens as they were when each key arrived (before it was handled).
std::vector<Screen>& shots() {
    static std::vector<Screen> s;
    return s;
}

// The viewer's layout on the 1120 x 750 drawing area with a title line: the
// menu bar is 2 x 15 + 11 high; the text box starts one small line (14) and
// a pixel lower, at x = 7 + 1, and shows 155 columns and up to 46 rows.
struct ViewerLayout {
    static constexpr int kBoxTop = 56, kBoxLeft = 8, kColumns = 155, kRows = 46;
    // The baseline of row r (from 1) and its first character's column.
    static int baseline(int r) {
        return kBoxTop + graphicsState.smallFont.ascent + 1 + (r - 1) * 14;
    }
    static constexpr int kTextX = kBoxLeft + 3;
    // A pixel of row r in its blank part, well right of any text.
    static ScreenPoint blankOf(int r) { return ScreenPoint{baseline(r) - 4, 1000}; }
    static int boxRight() { return kBoxLeft + (kColumns + 1) * 7; }
};

class TextViewer : public HeadlessScreen {
  protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        shots().clear();
        toolkit::test_interface::setEventObserver([](int type, const ScreenPoint&, int) {
            if (type == toolkit::EventCode::Key) shots().push_back(HeadlessScreen::snapshot());
        });
        // Where the bar puts "Option" and "View".
        std::array<std::string, 2> menus{"Option", "View"};
        int barHeight = 0;
        DRWTOP(2, menus, menuRects_, "Title", barHeight);
    }
    void TearDown() override {
        toolkit::test_interface::setEventObserver(nullptr);
        platform::setPrintExport(std::nullopt);
    }
    static void write(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream out(name, std::ios::binary);
        for (const auto& line : lines) out << line << '\n';
    }
    // Chooses item k of the Option menu with the mouse (the list in the small font).
    void option(int k) const {
        const ScreenRect& title = menuRects_[0];
        click((title.top + title.bottom) / 2, title.left + 5);
        click(title.bottom + 1 + (k - 1) * 21 + 10, title.left + 10);
    }
    static bool textShown(const Screen& shot, const std::string& text, int row) {
        const Screen now = snapshot();
        std::copy(shot.begin(), shot.end(), HeadlessScreen::buffer().data());
        const bool shown =
            toolkit_testing::textMismatch(text, ViewerLayout::baseline(row), ViewerLayout::kTextX,
                                          0, false, false, 0) == 0;
        std::copy(now.begin(), now.end(), HeadlessScreen::buffer().data());
        return shown;
    }
    // Keeps a shot as build/screens/NAME.png.
    static void saveShot(const Screen& shot, const std::string& name) {
        const Screen now = snapshot();
        std::copy(shot.begin(), shot.end(), HeadlessScreen::buffer().data());
        saveScreen(name);
        std::copy(now.begin(), now.end(), HeadlessScreen::buffer().data());
    }
    static platform::Rgb at(const Screen& shot, const ScreenPoint& p) {
        return shot[static_cast<std::size_t>(p.y) * graphicsState.W + p.x];
    }
    std::array<ScreenRect, 2> menuRects_{};
    toolkit_testing::TemporaryCurrentFolder folder_;
    std::string title_ = "Title";
};

std::vector<std::string> numbered(int n) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back("Line " + std::to_string(i));
    return lines;
}

TEST_F(TextViewer, HeadingsAreListedShownWithoutTheirMarkAndWalked) {
    write("report.txt",
          {"&Introduction", "The annual maxima", "&Results", "Quantiles", "&Discussion"});
    key('x');                 // look
    key(KeyCode::ctrl('N'));  // to Results
    key('x');
    key(KeyCode::ctrl('P'));  // back to Introduction
    key(KeyCode::ctrl('P'));  // before the first: the last, Discussion
    key(KeyCode::ctrl('R'));
    LOOKATFILE("report.txt", title_, false);
    ASSERT_EQ(shots().size(), 6u);
    const Screen& first = shots()[0];
    EXPECT_EQ(at(first, ViewerLayout::blankOf(1)), kCyan) << "the first heading is current";
    EXPECT_EQ(at(first, ViewerLayout::blankOf(3)), kWhite);
    EXPECT_TRUE(textShown(first, "The annual maxima", 2));
    EXPECT_EQ(at(shots()[2], ViewerLayout::blankOf(3)), kCyan) << "Next";
    EXPECT_EQ(at(shots()[2], ViewerLayout::blankOf(1)), kWhite);
    EXPECT_EQ(at(shots()[5], ViewerLayout::blankOf(5)), kCyan) << "Previous wraps to the last";
    saveShot(shots()[2], "toolkit_text_viewer_headings");
    // Return leaves the text area erased and the bar drawn.
    EXPECT_EQ(pixel(ViewerLayout::baseline(2), ViewerLayout::kTextX + 3), kWhite);
    EXPECT_EQ(pixel(2, 2), kBlack);
}

TEST_F(TextViewer, OnlyThirtyHeadingsAreListed) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 31; ++k) lines.push_back("&Heading " + std::to_string(k));
    write("headings.txt", lines);
    key(KeyCode::ctrl('P'));  // from the first to the last listed
    key('x');
    key(KeyCode::ctrl('R'));
    LOOKATFILE("headings.txt", title_, false);
    ASSERT_EQ(shots().size(), 3u);
    EXPECT_TRUE(textShown(shots()[0], "Heading 31", 31)) << "shown without its mark";
    EXPECT_EQ(at(shots()[1], ViewerLayout::blankOf(30)), kCyan);
    EXPECT_EQ(at(shots()[1], ViewerLayout::blankOf(31)), kWhite);
}

TEST_F(TextViewer, WithoutHeadingsTheViewKeysDoNothing) {
    write("plain.txt", {"No headings here"});
    key('x');
    key(KeyCode::ctrl('N'));
    key(KeyCode::ctrl('P'));
    key(KeyCode::ctrl('C'));
    key(KeyCode::PageDown);  // the file fits: no scrolling either
    otherEvent(toolkit::EventCode::WheelTowards, 300, 300);
    key('x');
    key(KeyCode::ctrl('R'));
    LOOKATFILE("plain.txt", title_, false);
    ASSERT_EQ(shots().size(), 7u);
    EXPECT_EQ(shots()[0], shots()[5]);
    EXPECT_EQ(at(shots()[0], ViewerLayout::blankOf(1)), kWhite) << "no heading is highlighted";
}

TEST_F(TextViewer, AnEmptyFileShowsTwoRowsAndNoVerticalBar) {
    write("empty.txt", {});
    key('x');
    key(KeyCode::ctrl('R'));
    LOOKATFILE("empty.txt", title_, false);
    ASSERT_EQ(shots().size(), 2u);
    const int bottom = ViewerLayout::kBoxTop + 2 * 14;
    EXPECT_EQ(at(shots()[0], ScreenPoint{bottom, 300}), kBlack) << "the box's bottom";
    EXPECT_EQ(at(shots()[0], ScreenPoint{bottom - 14, ViewerLayout::boxRight() + 7}), kWhite)
        << "no vertical bar";
}

TEST_F(TextViewer, PageDownToTheEndOfALongFile) {
    write("long.txt", numbered(200));
    for (int k = 0; k < 5; ++k) key(KeyCode::PageDown);
    key('x');
    key(KeyCode::PageUp);
    key('x');
    key(KeyCode::ctrl('R'));
    LOOKATFILE("long.txt", title_, false);
    ASSERT_EQ(shots().size(), 9u);
    EXPECT_TRUE(textShown(shots()[0], "Line 1", 1));
    EXPECT_TRUE(textShown(shots()[1], "Line 46", 1)) << "the old last line is the new top";
    // At the end the last page shows lines 155 to 200.
    EXPECT_TRUE(textShown(shots()[5], "Line 155", 1));
    EXPECT_TRUE(textShown(shots()[5], "Line 200", 46));
    EXPECT_TRUE(textShown(shots()[7], "Line 110", 1)) << "the old top line is the new last";
    saveShot(shots()[5], "toolkit_text_viewer_end_of_file");
    // The vertical track ends two squares (15 high) above the box's bottom,
    // which lies a square above the horizontal bar's bottom: the thumb touches it.
    const int boxBottom = ViewerLayout::kBoxTop + 47 * 14;
    const int trackBottom = boxBottom + 15 - 1 - 2 * 15;
    const int x = ViewerLayout::boxRight() + 7;
    EXPECT_EQ(at(shots()[5], ScreenPoint{trackBottom - 1, x}), kBlack);
    EXPECT_EQ(at(shots()[0], ScreenPoint{trackBottom - 1, x}), kWhite);
}

TEST_F(TextViewer, TheHorizontalBarMovesTheColumns) {
    std::string digits;
    for (int i = 0; i < 16; ++i) digits += "0123456789";
    write("wide.txt", {digits});
    // The page-right square ends at the box's right edge, under it.
    const int y = ViewerLayout::kBoxTop + 3 * 14 + 7;
    click(y, ViewerLayout::boxRight() - 7);
    key('x');
    key(KeyCode::ctrl('R'));
    LOOKATFILE("wide.txt", title_, false);
    ASSERT_EQ(shots().size(), 2u);
    // Last column min(155 + 154, 160) = 160: the text from column 6.
    EXPECT_TRUE(textShown(shots()[0], "56789012", 1));
}

TEST_F(TextViewer, ReusedCopyStartsAtTheTopWithoutReadingTheFileAgain) {
    write("a.txt", numbered(200));
    key(KeyCode::PageDown);
    key(KeyCode::ctrl('R'));
    LOOKATFILE("a.txt", title_, true);
    write("a.txt", {"Changed"});
    key('x');
    key(KeyCode::ctrl('R'));
    LOOKATFILE("a.txt", title_, true);
    EXPECT_TRUE(textShown(shots()[2], "Line 1", 1)) << "the old copy, from line 1";
    key('x');
    key(KeyCode::ctrl('R'));
    LOOKATFILE("a.txt", title_, false);
    EXPECT_TRUE(textShown(shots()[4], "Changed", 1));

    // A name of more than 30 characters is read again each time.
    const std::string longName = std::string(31, 'n') + ".txt";
    write(longName, {"First"});
    key(KeyCode::ctrl('R'));
    LOOKATFILE(longName, title_, true);
    write(longName, {"Second"});
    key('x');
    key(KeyCode::ctrl('R'));
    LOOKATFILE(longName, title_, true);
    EXPECT_TRUE(textShown(shots().back(), "Second", 1));
}

TEST_F(TextViewer, ContentsListChoosesTheHeading) {
    write("contents.txt", {"&One", "a", "&Two", "b", "&Three"});
    key(KeyCode::ctrl('C'));
    // The list at (10 x 14, 5 x 7); its second row, then OK by Enter.
    const int rowsTop = 140 + 15 + 4;
    click(rowsTop + 1 + 14 + 7, 35 + 20);
    key(KeyCode::Enter);
    key('x');
    key(KeyCode::ctrl('R'));
    LOOKATFILE("contents.txt", title_, false);
    ASSERT_EQ(shots().size(), 4u);
    EXPECT_EQ(at(shots()[2], ViewerLayout::blankOf(3)), kCyan);
    EXPECT_EQ(at(shots()[2], ViewerLayout::blankOf(1)), kWhite);
}

TEST_F(TextViewer, SaveAsWritesTheCopyAndNamesItInAReportTitle) {
    write("report.txt", {"&Results   ", "Flow 12.5   "});
    title_ = "Report file report.txt";
    option(3);  // Save as, cancelled: nothing is written, the title stays
    key(KeyCode::ctrl('R'));
    LOOKATFILE("report.txt", title_, false);
    EXPECT_EQ(title_, "Report file report.txt");
    EXPECT_FALSE(std::filesystem::exists("copy.txt"));

    platform::headless::answerNextFileDialog("copy.txt");
    option(3);
    key(KeyCode::ctrl('R'));
    LOOKATFILE("report.txt", title_, false);
    std::ifstream in("copy.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Results\nFlow 12.5\n") << "headings without their mark, no blanks";
    EXPECT_EQ(title_, "Report file copy.txt");
}

TEST_F(TextViewer, ASavePathTooLongIsRefusedNotCut) {
    write("report.txt", {"Text"});
    const std::string folder = std::string(40, 'd') + "/";
    std::filesystem::create_directory(folder);
    const std::string path = folder + std::string(26, 'f') + ".txt";
    platform::headless::answerNextFileDialog(path);
    option(3);
    answerDialog();
    key(KeyCode::ctrl('R'));
    LOOKATFILE("report.txt", title_, false);
    EXPECT_EQ(lastDialogMessage(),
              toolkit::detail::formatAlertText("The name of the chosen file is too long:&" + path));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path.substr(0, 60)));
}

TEST_F(TextViewer, PrintedCopyAndExit) {
    platform::setPrintExport("view.pdf");
    write("report.txt", numbered(3));
    option(2);
    option(4);  // Exit: nobody answers the question, whose first answer is Yes
    EXPECT_STOPS_WITH(LOOKATFILE("report.txt", title_, false),
                      "No files will be saved. Do you want to exit?");
    EXPECT_TRUE(std::filesystem::exists("view.pdf"));
}

TEST_F(TextViewer, FilesThatCannotBeShown) {
    LOOKATFILE("missing.txt", title_, true);
    EXPECT_EQ(lastDialogMessage(), "Unable to open file missing.txt");
    LOOKATHELPFILE("missing.htm", title_, true);
    EXPECT_EQ(lastDialogMessage(), "Cannot find file missing.htm");
    write("help.txt", {"&Help", "Text"});
    key(KeyCode::ctrl('R'));
    LOOKATHELPFILE("help.txt", title_, true);
    EXPECT_EQ(pending(), 0u) << "the help file is shown";
}

}  // namespace
