// A preview of every shipped form page on a display (this test program's own
// Xvfb): each page drawn in the program's window as its caller sets it up from
// an example data set, and kept as build/screens/NAME.png for a person to
// look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/display_driver.h"
#include "app/support/shipped_pages.h"
#include "forms/form_manager.h"
#include "platform/picture.h"
#include "platform/session.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/window_start.h"

namespace {

using MYGRAPHDATA::graphicsState;

class FormPagesOnDisplay : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(display_support::displayName().empty()) << "no Xvfb";
        ASSERT_TRUE(platform::openDisplay());
        int status = -1;
        MYWINSTART(status);
        ASSERT_EQ(status, 0);
        INITSCREEN();
    }
    toolkit_testing::TemporaryCurrentFolder folder_;
};

TEST_F(FormPagesOnDisplay, EveryPageIsShownAndKept) {
    pages_testing::compileShippedPages();
    ASSERT_EQ(pages_testing::readExampleDataSet(), 0);
    const std::filesystem::path screens = NIVRA_SCREENS_DIR;
    std::filesystem::create_directories(screens);
    for (const auto& [page, name] : pages_testing::shippedPages()) {
        SCOPED_TRACE(name);
        // The program's window as the dialogs find it: white, the large font.
        FNTSPC(graphicsState.largeSize);
        SETBACKCOLOUR(toolkit::kWhite);
        CLRSCR();
        IOTOOLSLIB::FormRecord form;
        pages_testing::Lists lists;
        pages_testing::setUpShippedPage(page, form, lists);
        form.display = 1;
        IOTOOLSLIB::FORMMANAGER(form, lists);
        platform::present();
        const std::filesystem::path png = screens / (name + ".png");
        std::ofstream(png, std::ios::binary)
            << platform::picturePng(platform::backBuffer(), graphicsState.W, graphicsState.H);
        EXPECT_GT(std::filesystem::file_size(png), 1000u);
        IOTOOLSLIB::CLOSEFORM();
        EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 0);
    }
}

}  // namespace
