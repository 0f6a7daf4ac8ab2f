/*
 * Checks the output devices opened by DEVOPEN and finished by GPDUMP on a headless screen: the
 * device table after start-up, pictures offered to the clipboard as SVG and PNG, a bitmap of a
 * size asked for in millimetres, printing through a PDF export, a PostScript file and a metafile
 * saved as SVG. Most tests open a device, draw the same small plot with drawPlot, call GPDUMP and
 * then check its status and that drawing is back on the window surface. Dialog answers are
 * scripted before the call that asks them, and alerts are read back from the modal texts or the
 * dialog history. External tools check the written files only where they are installed.
 */
#include "toolkit/output_devices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/picture.h"
#include "textio/host_path.h"
#include "toolkit/axes.h"
#include "toolkit/colours.h"
#include "toolkit/device_table.h"
#include "toolkit/dialog.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/postscript_output.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/test_interface.h"
#include "toolkit/text.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace MYGRAPHDATA;
using namespace testing_support;
using namespace toolkit_testing;
namespace KeyCode = toolkit::KeyCode;

// Runs a shell command with its output and errors sent to command.out, and returns that file's
// text. If the command exits nonzero it returns FAILED.
std::string commandOutput(const std::string& command) {
    const std::string file = "command.out";
    if (std::system((command + " >" + file + " 2>&1").c_str()) != 0) return "FAILED";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// True when the shell finds the tool on the path; the external checks below are skipped otherwise.
bool haveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class OutputDevices : public HeadlessScreen {
  protected:
    // Each test starts from the large font, the default colours, a full-window RECPLT, no offered
    // picture and no print export, so no device state carries over from one test to the next.
    void SetUp() override {
        HeadlessScreen::SetUp();
        FNTSPC(graphicsState.largeSize);
        colourTable.foreground = colourTable.defaultForeground;
        colourTable.background = colourTable.defaultBackground;
        RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
        platform::forgetOfferedPicture();
        platform::setPrintExport(std::nullopt);
        PRTSET();
    }
    // The export is cleared after each test as well, since several tests set one.
    void TearDown() override { platform::setPrintExport(std::nullopt); }
    // A small plot: framed axes and one curve.
    static void drawPlot() {
        // drawPlot is called after DEVOPEN, so the axes and curve go to whatever surface the
        // opened device chose.
        const PlotScaling s{50.0, 0.15, 0.0, 0.0, 10.0, 2000.0};
        AXPLIN(500, 300, s, 5, 4, ScreenPoint{400, 100}, "AEP 1 in Y", "Flow (m3/s)", false);
        const double x[] = {1.0, 5.0, 9.0}, y[] = {200.0, 900.0, 1900.0};
        CURVPLT(x, y, 3, ScreenPoint{400, 100}, 0, 0, s, 1, 0.0);
    }
    // Files the tests write, such as Postfile.000 and the PDFs, go to this temporary current
    // folder.
    TemporaryCurrentFolder folder_;
};

TEST_F(OutputDevices, TableAsFilledAtStartUp) {
    // Names are padded to 25 characters.
    EXPECT_EQ(deviceTable.names[0], "Send to printer$P        ");
    EXPECT_EQ(deviceTable.names[1], "Metafile to clipboard$M  ");
    EXPECT_EQ(deviceTable.names[2], "Bitmap to clipboard$B    ");
    EXPECT_EQ(deviceTable.names[3], "Save Postscript file     ");
    // Entries 4 to 7 are blank.
    for (int d = 4; d < 8; ++d) EXPECT_EQ(deviceTable.names[d], std::string(25, ' '));
    // The PostScript entry is a file device with its own portrait and landscape sizes.
    EXPECT_EQ(deviceTable.fileDevice[3], 1);
    EXPECT_EQ(deviceTable.width[3], 544);
    EXPECT_EQ(deviceTable.height[3], 480);
    EXPECT_EQ(deviceTable.landscapeWidth[3], 720);
    EXPECT_EQ(deviceTable.landscapeHeight[3], 480);
    // Other entries take the window's size, as entry 1's width and entry 4's height show.
    EXPECT_EQ(deviceTable.width[1], graphicsState.W);
    EXPECT_EQ(deviceTable.height[4], graphicsState.H);
    // PostScript files are named from this base, as Postfile.000 below shows.
    EXPECT_EQ(std::string(textio::trimRight(postScriptOutput.baseName)), "Postfile.");
    EXPECT_FALSE(postScriptOutput.active);
}

TEST_F(OutputDevices, UnknownDevicesOpenNothingAndCannotBeFinished) {
    // 0, -1 and 7 open nothing: drawing stays on the window and no PostScript output starts.
    for (int device : {0, -1, 7}) {
        int d = device;
        DEVOPEN(d);
        EXPECT_EQ(graphicsState.surface, graphicsState.windowSurface);
        EXPECT_FALSE(postScriptOutput.active);
    }
    // status starts at 5 to show that GPDUMP sets it to 0 even when it stops.
    int status = 5;
    EXPECT_STOPS_WITH(GPDUMP(7, status), "f-gpdump/Unexpected printer device");
    EXPECT_EQ(status, 0);
}

TEST_F(OutputDevices, MetafileToClipboardHoldsOnlyThePlotAsSvgAndPng) {
    // Something else on the screen: it must not reach the picture.
    SETBACKCOLOUR(2);
    // A block in colour 2 drawn before the device opens; the picture's pixel at (620, 750) must
    // stay white.
    RECPLT(1, ScreenRect{600, 700, 650, 800});
    SETBACKCOLOUR(colourTable.defaultBackground);
    const std::vector<std::uint32_t> screenBefore(
        platform::backBuffer().data(),
        platform::backBuffer().data() + graphicsState.W * graphicsState.H);
    // The small font is current when the device opens, to show that GPDUMP restores the large one
    // (fontSize 1).
    FNTSPC(graphicsState.smallSize);
    int device = 2, status = -1;
    DEVOPEN(device);
    drawPlot();
    GPDUMP(device, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(graphicsState.surface, graphicsState.windowSurface);
    EXPECT_EQ(graphicsState.fontSize, 1) << "the large font is current afterwards";
    const std::vector<std::uint32_t> screenAfter(
        platform::backBuffer().data(),
        platform::backBuffer().data() + graphicsState.W * graphicsState.H);
    EXPECT_EQ(screenAfter, screenBefore) << "the plot was drawn off the screen";

    const auto picture = platform::lastOfferedPicture();
    ASSERT_TRUE(picture);
    // Device 2 offers the picture as SVG and PNG, in that order.
    EXPECT_EQ(picture->targets, (std::vector<std::string>{"image/svg+xml", "image/png"}));
    EXPECT_NE(picture->svg.find("<svg"), std::string::npos);
    // Drawing calls, not pixels: no embedded image, the texts as glyphs.
    EXPECT_EQ(picture->svg.find("<image"), std::string::npos);
    EXPECT_NE(picture->svg.find("glyph"), std::string::npos);
    // The PNG has the window's size; pixel takes y, then x.
    const auto image = platform::decodePng(picture->png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), graphicsState.W);
    EXPECT_EQ(image->height(), graphicsState.H);
    EXPECT_EQ(image->pixel(400, 300), kBlack);  // the bottom axis
    EXPECT_EQ(image->pixel(100, 600), kBlack);  // the frame's top right corner
    EXPECT_EQ(image->pixel(620, 750), kWhite);  // the block on the screen is not in it

    // Where rsvg-convert is installed, rendering the SVG on its own must draw the same bottom
    // axis.
    if (haveTool("rsvg-convert")) {
        { std::ofstream("plot.svg", std::ios::binary) << picture->svg; }
        EXPECT_EQ(std::system("rsvg-convert -o plot.png plot.svg >/dev/null 2>&1"), 0);
        std::ifstream rendered("plot.png", std::ios::binary);
        std::stringstream bytes;
        bytes << rendered.rdbuf();
        const auto fromSvg = platform::decodePng(bytes.str());
        ASSERT_TRUE(fromSvg);
        EXPECT_EQ(fromSvg->width(), graphicsState.W);
        EXPECT_EQ(fromSvg->pixel(400, 300), kBlack);
    }
}

TEST_F(OutputDevices, MetafileNotOpenIsNotFinished) {
    int status = 0;
    // GPDUMP on device 2 without a DEVOPEN gives status 1 and offers nothing.
    GPDUMP(2, status);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(platform::lastOfferedPicture());
}

TEST_F(OutputDevices, AClipboardThatCannotBeTakenIsReportedInTheStatus) {
    // The headless clipboard refuses, so both the metafile (device 2) and the bitmap (device 3)
    // end with status 1 and no picture.
    platform::headless::refuseClipboard(true);
    for (int device : {2, 3}) {
        // Device 3 asks for a bitmap size first, answered as width and height.
        if (device == 3) answerString(" 50, 50");
        int d = device, status = 0;
        DEVOPEN(d);
        drawPlot();
        GPDUMP(d, status);
        EXPECT_EQ(status, 1) << device;
        EXPECT_EQ(graphicsState.surface, graphicsState.windowSurface);
        EXPECT_FALSE(platform::lastOfferedPicture());
    }
    const auto& texts = modalTexts();
    // Both alerts must appear, in any position among the modal texts.
    for (const char* alert :
         {"Unable to copy enhanced metafile to clipboard", "Unable to open clipboard"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), alert), texts.end()) << alert;
}

TEST_F(OutputDevices, PlotPrintedToPdf) {
    // With an export path set, the printer device writes a PDF, and DEVOPEN keeps device 1.
    platform::setPrintExport("plot.pdf");
    int device = 1, status = 0;
    DEVOPEN(device);
    EXPECT_EQ(device, 1);
    drawPlot();
    GPDUMP(device, status);
    EXPECT_EQ(graphicsState.surface, graphicsState.windowSurface);
    ASSERT_TRUE(std::ifstream("plot.pdf").good());
    // pdfinfo confirms one page; the count follows the six-character "Pages:" label.
    if (haveTool("pdfinfo")) {
        const std::string info = commandOutput("pdfinfo plot.pdf");
        const std::size_t at = info.find("Pages:");
        ASSERT_NE(at, std::string::npos) << info;
        EXPECT_EQ(std::atoi(info.c_str() + at + 6), 1) << info;
    }
}

// A printed picture of two pages, each a logical page of its own size, to the
// PDF export that stands in for a printer where no display is; the screen
// stays as it was.
TEST_F(OutputDevices, PrintedPictureOfTwoPagesToPdf) {
    platform::setPrintExport("picture.pdf");
    const std::vector<std::uint32_t> screenBefore(
        platform::backBuffer().data(),
        platform::backBuffer().data() + graphicsState.W * graphicsState.H);
    // Flag 0 starts the document and flag 1 ends it; each call leaves the flag as given when it
    // succeeds.
    int flag = 0;
    PRINTMYPIC(flag);
    EXPECT_EQ(flag, 0);
    // Each SETPRINTERATTRIBUTES call starts a page of the given size and moves drawing off the
    // window.
    SETPRINTERATTRIBUTES(graphicsState.W, graphicsState.H);
    EXPECT_NE(graphicsState.surface, graphicsState.windowSurface);
    drawPlot();
    SETPRINTERATTRIBUTES(600, 200);
    // Text on the second page, which pdftotext must find later.
    TXTPOS(100, 50, "Second page", 11, 1);
    flag = 1;
    PRINTMYPIC(flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(graphicsState.surface, graphicsState.windowSurface);
    EXPECT_TRUE(modalTexts().empty());
    const std::vector<std::uint32_t> screenAfter(
        platform::backBuffer().data(),
        platform::backBuffer().data() + graphicsState.W * graphicsState.H);
    EXPECT_EQ(screenAfter, screenBefore);
    ASSERT_TRUE(std::ifstream("picture.pdf").good());
    // pdfinfo gives the count of two pages, and pdftotext finds a text from each page.
    if (haveTool("pdfinfo") && haveTool("pdftotext")) {
        const std::string info = commandOutput("pdfinfo picture.pdf");
        const std::size_t at = info.find("Pages:");
        ASSERT_NE(at, std::string::npos) << info;
        EXPECT_EQ(std::atoi(info.c_str() + at + 6), 2) << info;
        const std::string text = commandOutput("pdftotext picture.pdf -");
        EXPECT_NE(text.find("AEP 1 in Y"), std::string::npos) << text;
        EXPECT_NE(text.find("Second page"), std::string::npos) << text;
    }
    // Ending again, with no document started, does nothing.
    PRINTMYPIC(flag);
    EXPECT_EQ(flag, 1);
}

// Without a display only the export prints: its "Print to File" is the one
// printer, and without it there is none.
TEST_F(OutputDevices, PrintedPictureWithNoPrinterFailsAtTheStart) {
    // With no export set there is no printer, so the start gives flag -1 and an alert.
    EXPECT_TRUE(platform::printerNames().empty());
    int flag = 0;
    PRINTMYPIC(flag);
    EXPECT_EQ(flag, -1);
    ASSERT_FALSE(modalTexts().empty());
    EXPECT_EQ(modalTexts().back(), "Failed to assign printer device");
    // With no document started, SETPRINTERATTRIBUTES leaves drawing on the window.
    SETPRINTERATTRIBUTES(graphicsState.W, graphicsState.H);
    EXPECT_EQ(graphicsState.surface, graphicsState.windowSurface) << "no page to draw on";
    // Setting the export makes "Print to File" the single printer name.
    platform::setPrintExport("picture.pdf");
    EXPECT_EQ(platform::printerNames(), std::vector<std::string>{"Print to File"});
}

TEST_F(OutputDevices, NoPrinterWithoutADisplay) {
    int device = 1, status = 0;
    // DEVOPEN turns device 1 into 0 when no printer can be assigned.
    DEVOPEN(device);
    EXPECT_EQ(device, 0);
    ASSERT_FALSE(modalTexts().empty());
    EXPECT_EQ(modalTexts().back(), "Failed to assign printer device");
    EXPECT_EQ(graphicsState.surface, graphicsState.windowSurface);
    GPDUMP(1, status);  // does nothing
    // GPDUMP added no alert: the one modal text is DEVOPEN's.
    EXPECT_EQ(modalTexts().size(), 1u);
}

TEST_F(OutputDevices, PostScriptDeviceWritesThePlotFile) {
    // Device 4 is the PostScript entry; opening it makes postScriptOutput active until GPDUMP
    // closes it.
    int device = 4, status = 0;
    DEVOPEN(device);
    EXPECT_TRUE(postScriptOutput.active);
    drawPlot();
    GPDUMP(device, status);
    EXPECT_FALSE(postScriptOutput.active);
    // The first file takes the base name with the number 000.
    std::ifstream in("Postfile.000");
    std::stringstream text;
    text << in.rdbuf();
    // The axis title appears as a PostScript show, and the page ends with showpage.
    EXPECT_NE(text.str().find("(AEP 1 in Y) show"), std::string::npos);
    EXPECT_NE(text.str().find(" showpage"), std::string::npos);
}

// The message of every dialog shown since the history was last cleared, in order.
std::vector<std::string> dialogMessages() {
    std::vector<std::string> messages;
    for (const auto& d : toolkit::test_interface::dialogHistory()) messages.push_back(d.message);
    return messages;
}

TEST_F(OutputDevices, BitmapSizeQuestionAndTheBitmapOnTheClipboard) {
    // Each refused answer shows its alert (confirmed with Enter) and asks again.
    answerString("200 90");
    answerDialog();
    answerString(",90");
    answerDialog();
    answerString("2x0,90");
    answerDialog();
    answerString("20,90");
    answerDialog();
    answerString("200,");
    answerDialog();
    answerString("200,9x");
    answerDialog();
    answerString("200,20");
    answerDialog();
    answerString("200,90");
    int device = 3;
    DEVOPEN(device);
    EXPECT_EQ(
        dialogMessages(),
        (std::vector<std::string>{"Comma between width & height not found", "Need width and height",
                                  "Error in width", "Width too small", "Need width and height",
                                  "Error in height", "Height too small"}));
    // The headless screen is 96 dpi: 26 hundredths of a millimetre a pixel,
    // so 200 mm x 90 mm is 200 x 100 / 26 by 90 x 100 / 26 pixels.
    EXPECT_EQ(graphicsState.pixelSizeX, 26);
    EXPECT_EQ(graphicsState.pixelSizeY, 26);
    // Under integer division, 200 x 100 / 26 = 769 and 90 x 100 / 26 = 346.
    EXPECT_EQ(deviceTable.width[2], 769);
    EXPECT_EQ(deviceTable.height[2], 346);
    EXPECT_EQ(graphicsState.surface, graphicsState.windowSurface) << "drawing stays on the window";
    drawPlot();

    // Queued before GPDUMP, which shows the bitmap and asks whether to show that dialog again.
    answerDialog('N');  // "Display this dialog next time?" No
    int status = 0;
    GPDUMP(device, status);
    EXPECT_EQ(dialogMessages().back(), "Bitmap looks like this!&Display this dialog next time?");
    const auto picture = platform::lastOfferedPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->targets, (std::vector<std::string>{"image/png"}));
    const auto image = platform::decodePng(picture->png);
    ASSERT_TRUE(image);
    // The bitmap is the whole drawing area, not the size asked for.
    EXPECT_EQ(image->width(), graphicsState.W);
    EXPECT_EQ(image->height(), graphicsState.H);
    EXPECT_EQ(image->pixel(100, 300), kBlack);  // the top of the frame
    EXPECT_EQ(image->pixel(400, 300), kBlack);  // and its bottom, below the asked 346 rows
    EXPECT_EQ(pixel(400, 300), kWhite) << "the screen is cleared afterwards";

    // The answer is remembered and the question about the dialog is not asked again.
    toolkit::test_interface::clearDialogHistory();
    // Enter takes the remembered size, no dialog reaches the cleared history, and the width stays
    // 769.
    key(KeyCode::Enter);
    DEVOPEN(device);
    GPDUMP(device, status);
    EXPECT_TRUE(dialogMessages().empty());
    EXPECT_EQ(deviceTable.width[2], 769);
}

TEST_F(OutputDevices, MetafileSavedToAnSvgFile) {
    { std::ofstream("plot.svg") << "old"; }
    answerString("");  // blank: refused
    answerDialog();
    answerString("plot.svg");  // exists: No asks again
    answerDialog();
    answerString("plot.svg");  // exists: Yes replaces it
    answerDialog('Y');
    // Device 5 asks for an .svg name and writes the picture to it.
    int device = 5, status = 0;
    DEVOPEN(device);
    drawPlot();
    GPDUMP(device, status);
    EXPECT_EQ(status, 0);
    // The blank name is refused once, and the clash is asked about twice: No, then Yes.
    EXPECT_EQ(dialogMessages(), (std::vector<std::string>{"Filename cannot be blank",
                                                          "File already exists!&Delete it?",
                                                          "File already exists!&Delete it?"}));
    std::ifstream in("plot.svg");
    std::stringstream svg;
    svg << in.rdbuf();
    EXPECT_NE(svg.str().find("<svg"), std::string::npos);
    EXPECT_EQ(graphicsState.surface, graphicsState.windowSurface);

    // Cancel discards the picture; a name in a missing folder is reported.
    answerString("plot.svg");
    // Cancel on the clash discards the picture, and GPDUMP gives status 1.
    answerDialog('C');
    DEVOPEN(device);
    GPDUMP(device, status);
    EXPECT_EQ(status, 1);
    answerString("missing/plot.svg");
    answerDialog();
    DEVOPEN(device);
    status = 0;
    GPDUMP(device, status);
    EXPECT_EQ(status, 1);
    // Saving into a folder that does not exist fails with the system error number in the alert,
    // and no folder is created.
    EXPECT_EQ(dialogMessages().back(), "Failed to save enhanced metafile&System error =   2");
    EXPECT_FALSE(std::filesystem::exists("missing"));
}

TEST_F(OutputDevices, WithoutAUserARefusedMetafileNameEndsTheSave) {
    // Nobody can answer (no display, nothing scripted): the widgets take
    // their defaults, so a name that is refused must end the save instead of
    // asking for ever; the existing file is kept.
    { std::ofstream("kept.svg") << "old"; }
    answerString("kept.svg");
    int device = 5, status = 0;
    DEVOPEN(device);
    drawPlot();
    GPDUMP(device, status);
    std::ifstream in("kept.svg");
    std::string content;
    std::getline(in, content);
    // The file keeps its old content, so the refused name ended the save without writing.
    EXPECT_EQ(content, "old");
    EXPECT_EQ(graphicsState.surface, graphicsState.windowSurface);

    // A blank name, typed or kept from before.
    const auto& texts = platform::headless::modalTexts();
    answerString("");
    DEVOPEN(device);
    GPDUMP(device, status);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Filename cannot be blank");
    // With nothing scripted, the blank name from before is kept, so the question and its refusal
    // are the last two texts.
    DEVOPEN(device);
    GPDUMP(device, status);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Enter name of enhanced metafile (use .svg extension)");
    EXPECT_EQ(texts.back(), "Filename cannot be blank");
    EXPECT_EQ(graphicsState.surface, graphicsState.windowSurface);
}

TEST_F(OutputDevices, PrintFailureIsReported) {
    // The export path is in a missing folder, so printing cannot start; the alert's first line is
    // checked as a prefix up to the '&'.
    platform::setPrintExport("missing/plot.pdf");
    int device = 1, status = 0;
    DEVOPEN(device);
    drawPlot();
    GPDUMP(device, status);
    EXPECT_EQ(status, 1);
    ASSERT_FALSE(modalTexts().empty());
    EXPECT_EQ(modalTexts().back().rfind("Unable to start printing of picture&", 0), 0u)
        << modalTexts().back();
}

}  // namespace
