/*
 * Tests the PostScript plot-file device. POPEN picks a free numbered file name and writes a
 * prologue, PPLOT, PTEXTM and TXTPOS add path and text lines, and PCLOSE ends the page with stroke
 * and showpage. Each test runs on a headless screen inside a temporary current folder. SetUp sets
 * a blank-padded base name and portrait pages, and TearDown closes any file still open. Helpers
 * read the written file back and cut out the plot body. The checks cover naming, failed writes,
 * orientation, stroke batching, string escaping, font names, the metrics swap, a golden file and a
 * Ghostscript render.
 */
#include "toolkit/postscript_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/file_size_limit.h"
#include "common/golden.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/axes.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/radio_buttons.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/text.h"

namespace {

using namespace testing_support;

using MYGRAPHDATA::graphicsState;
using MYGRAPHDATA::postScriptOutput;

// A file that cannot be opened gives an empty vector, because the first getline already fails.
std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of the plot itself: after the prologue's " newpath", before the
// closing " stroke" and " showpage".
std::vector<std::string> plotLines(const std::string& path) {
    // The line " newpath" itself is left out, because inBody is set only after the push. The last
    // two lines are left out by the loop bound. With the 24-line empty plot of the first test, i
    // runs 0 to 21, inBody turns on at 21, and the body is empty.
    const auto all = linesOf(path);
    std::vector<std::string> body;
    bool inBody = false;
    // The bound is written as i + 2 < size rather than size - 2, so a file of fewer than three
    // lines cannot wrap the unsigned subtraction.
    for (std::size_t i = 0; i + 2 < all.size(); ++i) {
        if (inBody) body.push_back(all[i]);
        if (all[i] == " newpath") inBody = true;
    }
    return body;
}

class PostScriptFile : public HeadlessScreen {
  protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        // The base name is blank-padded to a fixed width, and the chosen file name is later
        // trimmed before use or comparison.
        postScriptOutput.baseName = "Postfile.                                         ";
        postScriptOutput.portrait = true;
    }
    void TearDown() override {
        // Closes only when a file is open, so a test that stops before PCLOSE does not leave the
        // device open for the next one.
        if (postScriptOutput.active) PCLOSE();
    }
    // The fixture constructs this member before SetUp runs, so every Postfile.NNN lands in a fresh
    // folder.
    toolkit_testing::TemporaryCurrentFolder folder_;
};

// With .000 and .001 already present, the search settles on .002.
TEST_F(PostScriptFile, TakesTheFirstFreeThreeDigitExtension) {
    { std::ofstream("Postfile.000") << "x"; }
    { std::ofstream("Postfile.001") << "x"; }
    POPEN();
    PCLOSE();
    EXPECT_EQ(std::string(textio::trimRight(postScriptOutput.fileName)), "Postfile.002");
    const auto lines = linesOf("Postfile.002");
    // An empty plot is 21 prologue lines (0 to 20), then newpath, stroke and showpage.
    ASSERT_GE(lines.size(), 24u);
    EXPECT_EQ(lines[0], "%! TERNOLD Postscript file");
    EXPECT_EQ(lines[20], " 20 800 translate");
    EXPECT_EQ(lines[21], " newpath");
    EXPECT_EQ(lines[22], " stroke");
    EXPECT_EQ(lines[23], " showpage");
}

// All 1000 extensions exist, so the search fails, raises an alert, and leaves the caller's name as
// it was; POPEN then opens nothing.
TEST_F(PostScriptFile, NoNameIsFreeAfter999) {
    for (int k = 0; k <= 999; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "Postfile.%03d", k);
        std::ofstream(name) << "x";
    }
    std::string name = textio::padTo("Postfile.", 50);
    EXPECT_FALSE(GETUNIQUEFILEEXTENSION(name));
    EXPECT_EQ(modalTexts().back(),
              toolkit::detail::formatAlertText("No free name for a plot file: Postfile.000 to "
                                               "Postfile.999 all exist"));
    EXPECT_EQ(name, textio::padTo("Postfile.", 50));
    POPEN();
    EXPECT_FALSE(postScriptOutput.active) << "no file is opened";
    PCLOSE();
}

// A plot file the disk cannot take whole is said, not left as if written.
TEST_F(PostScriptFile, AWriteThatFailsIsSaid) {
    {
        // The limit is lifted at the end of this block, before the alert is checked.
        FileSizeLimit fullDisk(100);  // the prologue alone is longer
        POPEN();
        PCLOSE();
    }
    ASSERT_FALSE(modalTexts().empty());
    EXPECT_EQ(modalTexts().back(),
              toolkit::detail::formatAlertText("Unable to create the PostScript file Postfile.000"));
}

// Landscape replaces the portrait translate and inserts a rotate, so newpath moves down by one
// line.
TEST_F(PostScriptFile, LandscapeTurnsThePage) {
    postScriptOutput.portrait = false;
    POPEN();
    PCLOSE();
    const auto lines = linesOf("Postfile.000");
    EXPECT_EQ(lines[20], " 50 44 translate");
    EXPECT_EQ(lines[21], " 90 rotate");
}

// Coordinates come out as x = second argument and y = minus the first (PPLOT(10, 20) gives 20
// -10); pen 1 moves and pen 0 draws. The 1404 body lines are 1400 elements, the 1401st draw as a
// lineto, a stroke, a moveto back to that point to carry on the path, and the last move.
TEST_F(PostScriptFile, StrokesAfterEvery1400PathElements) {
    POPEN();
    PPLOT(10, 20, 1);
    for (int i = 1; i < 1400; ++i) PPLOT(10 + i % 7, 20 + i % 11, 0);  // 1400 elements
    PPLOT(5, 6, 0);                                                    // the 1401st, a draw
    PPLOT(7, 8, 1);
    PCLOSE();
    const auto body = plotLines("Postfile.000");
    ASSERT_EQ(body.size(), 1404u);
    EXPECT_EQ(body[0], "   20  -10 moveto");
    EXPECT_EQ(body[1400], "    6   -5 lineto");
    EXPECT_EQ(body[1401], " stroke");
    EXPECT_EQ(body[1402], "    6   -5 moveto");
    EXPECT_EQ(body[1403], "    8   -7 moveto");

    // A move at the limit is preceded by the stroke instead.
    POPEN();
    // This second file is Postfile.001, because .000 is still present. The 1402 lines are 1400
    // moves, one stroke and the 1401st move, with no extra moveto.
    for (int i = 0; i < 1400; ++i) PPLOT(1, 1, 1);
    PPLOT(2, 3, 1);
    PCLOSE();
    const auto moves = plotLines("Postfile.001");
    ASSERT_EQ(moves.size(), 1402u);
    EXPECT_EQ(moves[1400], " stroke");
    EXPECT_EQ(moves[1401], "    3   -2 moveto");
}

// Every parenthesis and backslash gets a backslash, whatever the balance. The show lines are
// picked out by their ") show" ending, one for each case and in order.
TEST_F(PostScriptFile, EscapesParenthesesAndBackslashesAlways) {
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"Q (m3/s)", "Q \\(m3/s\\)"},  // balanced: escaped all the same
        {"1)", "1\\)"},                // a lone closing parenthesis
        {")(", "\\)\\("},              // balanced in count, not in order
        {"C:\\data", "C:\\\\data"},    // a backslash
        {"plain", "plain"},
    };
    FNTSPC(graphicsState.largeSize);
    POPEN();
    for (const auto& c : cases)
        TXTPOS(100, 50, c.text, static_cast<int>(std::string(c.text).size()), 0);
    PCLOSE();
    const auto body = plotLines("Postfile.000");
    std::vector<std::string> shows;
    for (const auto& line : body)
        if (line.find(") show") != std::string::npos) shows.push_back(line);
    ASSERT_EQ(shows.size(), std::size(cases));
    for (std::size_t i = 0; i < shows.size(); ++i)
        EXPECT_EQ(shows[i], std::string(" LargePlain (") + cases[i].written + ") show");
    // The first text's position (100, 50) appears as "50 -100", the same swap and negation as
    // PPLOT.
    EXPECT_EQ(body[0], "   50 -100 moveto");
    EXPECT_EQ(body[1], "  0 setgray");
}

// One hundred characters is the longest text PTEXTM accepts (101 stops, as tested below). The
// escape adds a character, yet none is dropped: 50 a's, then \), then 49 a's.
TEST_F(PostScriptFile, A100CharacterTextKeepsEveryCharacter) {
    std::string text(100, 'a');
    text[50] = ')';
    POPEN();
    PTEXTM(text, 100, 0);
    PCLOSE();
    const auto body = plotLines("Postfile.000");
    ASSERT_EQ(body.size(), 2u);
    std::string expected = std::string(50, 'a') + "\\)" + std::string(49, 'a');
    EXPECT_NE(body[1].find("(" + expected + ") show"), std::string::npos) << body[1];
}

// The font name is Large or Small by the current size, and Plain or Bold by PTEXTM's third
// argument. The name is padded so that "SmallBold" takes as many columns as "LargePlain".
// PCOLOR(1) writes "1 setgray" before the next text.
TEST_F(PostScriptFile, FontNameFollowsSizeAndWeight) {
    POPEN();
    FNTSPC(graphicsState.largeSize);
    PTEXTM("a", 1, 0);
    FNTSPC(graphicsState.smallSize);
    PTEXTM("b", 1, 1);
    PCOLOR(1);
    PTEXTM("c", 1, 0);
    PCLOSE();
    const auto body = plotLines("Postfile.000");
    ASSERT_EQ(body.size(), 6u);
    EXPECT_EQ(body[1], " LargePlain (a) show");
    EXPECT_EQ(body[3], " SmallBold  (b) show");
    EXPECT_EQ(body[4], "  1 setgray");
    EXPECT_EQ(body[5], " SmallPlain (c) show");
}

// While the file is open, the current and small-font metrics take fixed PostScript values and text
// rotation is refused. PCLOSE brings back the screen's metrics, with fontSize left at 1.
TEST_F(PostScriptFile, MetricsArePostScriptsWhileOpenAndTheScreensAfter) {
    FNTSPC(graphicsState.largeSize);
    const auto small = graphicsState.smallFont;
    const auto large = graphicsState.largeFont;
    const auto current = graphicsState.current;
    POPEN();
    EXPECT_TRUE(postScriptOutput.active);
    EXPECT_EQ(graphicsState.current.charh, 10);
    EXPECT_EQ(graphicsState.current.ascent, 8);
    EXPECT_EQ(graphicsState.current.charw, 7);
    EXPECT_EQ(graphicsState.current.lineSpacing, 15);
    EXPECT_EQ(graphicsState.smallFont.charh, 8);
    EXPECT_EQ(graphicsState.smallFont.charw, 5);
    EXPECT_FALSE(TXTROTATE(1));
    PCLOSE();
    EXPECT_FALSE(postScriptOutput.active);
    EXPECT_EQ(graphicsState.smallFont.charh, small.charh);
    EXPECT_EQ(graphicsState.largeFont.charw, large.charw);
    EXPECT_EQ(graphicsState.current.charh, current.charh);
    EXPECT_EQ(graphicsState.current.lineSpacing, current.lineSpacing);
    EXPECT_EQ(graphicsState.fontSize, 1);
}

// The folder does not exist, so opening fails, an alert names the full path, and output stays off.
TEST_F(PostScriptFile, UnwritableFolderLeavesOutputOff) {
    postScriptOutput.baseName = "missing/Postfile.";
    POPEN();
    EXPECT_FALSE(postScriptOutput.active);
    ASSERT_FALSE(modalTexts().empty());
    EXPECT_EQ(modalTexts().back(), "Unable to create the PostScript file missing/Postfile.000");
    PLOT(10, 10, 0);  // drawing stays on the screen
    PCLOSE();
}

// Pen values other than 0 and 1 stop the program, and so does text over 100 characters. TearDown
// closes the file that stays open.
TEST_F(PostScriptFile, IllegalPenAndOverlongTextStop) {
    POPEN();
    EXPECT_STOPS_WITH(PPLOT(1, 1, 2), "f-pplot/Illegal pen_up value");
    EXPECT_STOPS_WITH(PTEXTM(std::string(101, 'x'), 101, 0), "f-ptextm/String > 100 chars");
}

// Golden file (values from a run of this code, checked by eye and by
// Ghostscript): a small plot with axes, a curve, a dotted line, a circle and
// texts, as the PostScript device writes it.
TEST_F(PostScriptFile, SmallPlotMatchesItsGoldenFile) {
    // The written file must equal the stored golden file exactly, so any change to the number
    // format or line layout shows up here.
    FNTSPC(graphicsState.largeSize);
    POPEN();
    const PlotScaling s{20.0, 0.1, 0.0, 0.0, 10.0, 1000.0};
    AXPLIN(200, 100, s, 2, 2, ScreenPoint{150, 60}, "AEP 1 in Y", "Flow (m3/s)", false);
    const double x[] = {1.0, 5.0, 9.0}, y[] = {100.0, 450.0, 900.0};
    CURVPLT(x, y, 3, ScreenPoint{150, 60}, 0, 0, s, 1, 0.0);
    CURVPLT(x, y, 3, ScreenPoint{150, 60}, 0, 0, s, -1, 0.0);
    DRWCIRCLE(100, 160, 5, true);
    PCLOSE();
    EXPECT_MATCHES_GOLDEN("Postfile.000", "toolkit/golden/small_plot.ps");
}

TEST_F(PostScriptFile, GhostscriptRendersADrawnPlot) {
    // The test is skipped when no gs command is found. The 3000 draws pass the 1400-element stroke
    // limit, and the texts carry unbalanced parentheses and a backslash. gs must exit with 0 and
    // write nothing to its log, so any PostScript error or warning fails the test, and it must
    // leave a PNG behind.
    if (std::system("command -v gs >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    FNTSPC(graphicsState.largeSize);
    POPEN();
    RECPLT(1, ScreenRect{10, 10, 300, 400});
    RECPLT(0, ScreenRect{20, 20, 290, 390});
    PLOT(280, 30, 1);
    for (int i = 0; i < 3000; ++i) PLOT(280 - (i * 7) % 250, 30 + i % 350, 0);
    DSHLIN(150, 30, 150, 380);
    TXTPOS(40, 40, "Flow (m3/s) \\ AEP 1 in Y)", 25, 1);
    FNTSPC(graphicsState.smallSize);
    TXTPOS(60, 40, "((unbalanced", 12, 0);
    DRWCIRCLE(200, 200, 12, true);
    PDRWCIRCLE(200, 240, 8, false);
    RECPLT(2, ScreenRect{250, 300, 260, 320});
    PCLOSE();
    const int status = std::system(
        "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r36 -sOutputFile=page.png Postfile.000"
        " >gs.log 2>&1");
    std::ifstream log("gs.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(status, 0) << text.str();
    EXPECT_EQ(text.str(), "");
    EXPECT_TRUE(std::ifstream("page.png").good());
}

}  // namespace
