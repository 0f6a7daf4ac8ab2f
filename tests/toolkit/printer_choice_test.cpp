// The device choice: Cancel, the PostScript file with its orientation, the
// printer through the print operation, a redraw while the bar waits, and the
// table's limits.
#include "toolkit/printer_choice.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "platform/picture.h"
#include "textio/host_path.h"
#include "toolkit/colours.h"
#include "toolkit/device_table.h"
#include "toolkit/dialog.h"
#include "toolkit/drawing.h"
#include "toolkit/drop_menus.h"
#include "toolkit/graphics_state.h"
#include "toolkit/output_devices.h"
#include "toolkit/postscript_output.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/test_interface.h"
#include "toolkit/text.h"
#include "toolkit/widget_groundwork.h"

namespace {

using namespace testing_support;
using MYGRAPHDATA::deviceTable;
using MYGRAPHDATA::graphicsState;
namespace KeyCode = toolkit::KeyCode;

// The bar's two title rectangles are kept in rects_, because the Cancel click and pickDevice aim
// at them.
class PrinterChoice : public HeadlessScreen {
  protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        // Where the bar puts its two titles.
        std::array<std::string, 2> titles{"Cancel$C", "Select printer"};
        int barHeight = 0;
        DRWTOP(2, titles, rects_, "", barHeight);
        SETBACKCOLOUR(MYGRAPHDATA::colourTable.defaultBackground);
        RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
    }
    // The print export is cleared after each test, so no later test inherits an export target.
    void TearDown() override { platform::setPrintExport(std::nullopt); }
    // The result is ordered row then column, matching how click takes its arguments.
    static ScreenPoint centre(const ScreenRect& r) {
        return ScreenPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2};
    }
    // Opens the device list and picks its item k (the list in the small font).
    void pickDevice(int k) const {
        const ScreenPoint title = centre(rects_[1]);
        click(title.y, title.x);
        const auto& small = graphicsState.smallFont;
        // Each item is 3 * charh / 2 tall, and the click lands half a character plus 2 pixels
        // inside it. With a charh of 8, item 4 is clicked at bottom + 1 + 36 + 4 + 2 = bottom +
        // 43.
        const int y = rects_[1].bottom + 1 + (k - 1) * (3 * small.charh / 2) + small.charh / 2 + 2;
        click(y, rects_[1].left + 10);
    }
    std::array<ScreenRect, 2> rects_{};
    toolkit_testing::TemporaryCurrentFolder folder_;
};

// The events are queued before the chooser runs, so it reads them as if they were typed. pending()
// being 0 shows the Cancel click was used up.
TEST_F(PrinterChoice, CancelByItsTitleOrItsKey) {
    const ScreenPoint cancel = centre(rects_[0]);
    click(cancel.y, cancel.x);
    int device = -1, width = 0, height = 0;
    MYSELECTPRINTER(device, width, height);
    EXPECT_EQ(device, 0);
    EXPECT_EQ(pending(), 0u);
    key(KeyCode::ctrl('C'));
    SCRPR1(device, width, height);
    EXPECT_EQ(device, 0);
    // Nobody to choose: as Cancel.
    MYSELECTPRINTER(device, width, height);
    EXPECT_EQ(device, 0);
    EXPECT_EQ(modalTexts().back(), "Select printer");
}

TEST_F(PrinterChoice, PostScriptFileInLandscape) {
    // Item 4 is the PostScript file, and 'L' answers the orientation dialog with landscape. The
    // chooser then reports 720 by 480 and leaves the file open until GPDUMP writes it out.
    pickDevice(4);
    answerDialog('L');
    // The list is open when the press on its item arrives.
    toolkit::test_interface::setEventObserver([](int type, const ScreenPoint& at, int) {
        if (type == toolkit::EventCode::Click && at.y > 30)
            HeadlessScreen::saveScreen("toolkit_printer_choice");
    });
    int device = 0, width = 0, height = 0;
    MYSELECTPRINTER(device, width, height);
    toolkit::test_interface::setEventObserver(nullptr);
    EXPECT_EQ(device, 4);
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(lastDialogMessage(), "Select orientation for Postscript file&Postfile.000:");
    EXPECT_TRUE(MYGRAPHDATA::postScriptOutput.active);
    EXPECT_FALSE(MYGRAPHDATA::postScriptOutput.portrait);
    int status = 0;
    GPDUMP(device, status);
    EXPECT_TRUE(std::filesystem::exists("Postfile.000"));

    // Answering 'C' to the orientation dialog cancels, even though the device was already picked
    // from the list.
    pickDevice(4);
    answerDialog('C');
    MYSELECTPRINTER(device, width, height);
    EXPECT_EQ(device, 0) << "Cancel opens nothing";
    EXPECT_FALSE(MYGRAPHDATA::postScriptOutput.active);
}

TEST_F(PrinterChoice, PrinterThroughThePrintOperation) {
    // With an export file set, Ctrl-P chooses device 1 at the screen's own size, and GPDUMP writes
    // the export file.
    platform::setPrintExport("choice.pdf");
    key(KeyCode::ctrl('P'));
    int device = 0, width = 0, height = 0;
    MYSELECTPRINTER(device, width, height);
    EXPECT_EQ(device, 1);
    EXPECT_EQ(width, graphicsState.W);
    EXPECT_EQ(height, graphicsState.H);
    TXTPOS(100, 100, "Annual maxima", 13, 0);
    int status = 0;
    GPDUMP(device, status);
    EXPECT_TRUE(std::filesystem::exists("choice.pdf"));

    // No printer at all (no display, no export): nothing is opened.
    platform::setPrintExport(std::nullopt);
    key(KeyCode::ctrl('P'));
    MYSELECTPRINTER(device, width, height);
    EXPECT_EQ(device, 0);
    EXPECT_EQ(modalTexts().back(), "Failed to assign printer device");
}

TEST_F(PrinterChoice, ARedrawDrawsTheBarAgainAndKeepsWaiting) {
    // The window comes back blank; the bar must be drawn again.
    toolkit::test_interface::setEventObserver([](int type, const ScreenPoint&, int) {
        if (type == toolkit::EventCode::Redraw) CLRSCR();
    });
    redraw();
    key(KeyCode::ctrl('C'));
    int device = -1, width = 0, height = 0;
    MYSELECTPRINTER(device, width, height);
    toolkit::test_interface::setEventObserver(nullptr);
    EXPECT_EQ(device, 0);
    EXPECT_EQ(pixel(2, 2), kBlack) << "the bar is there again";
}

TEST_F(PrinterChoice, TheTableMustNameADeviceAndFitTheList) {
    // All-blank names count as no device at all. Names of 25 characters are too wide for the drop
    // list, so the chooser stops the program instead.
    deviceTable.names.fill(std::string(25, ' '));
    int device = -1, width = 0, height = 0;
    MYSELECTPRINTER(device, width, height);
    EXPECT_EQ(device, 0);
    EXPECT_EQ(modalTexts().back(), "No printers have been enabled");
    deviceTable.names.fill(std::string(25, 'x'));  // 8 x 26 characters
    EXPECT_STOPS_WITH(MYSELECTPRINTER(device, width, height),
                      "f-mySelectPrinter/dropItem too small");
}

}  // namespace
