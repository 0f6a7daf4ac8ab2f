// resetFrontEndState: every state the front end keeps, each reset through the
// list its file registers in, back to how the program starts.
#include <gtest/gtest.h>

#include <string>

#include "app/application_setup.h"
#include "app/data_editor.h"
#include "app/data_file.h"
#include "app/help_menu.h"
#include "app/main_window.h"
#include "app/probability_plot.h"
#include "app/probability_plot_drawing.h"
#include "app/regional_prior.h"
#include "app/result_curves.h"
#include "app/support/front_end.h"
#include "app/test_interface.h"
#include "app/window_behind.h"
#include "forms/form_events.h"
#include "textio/host_path.h"

namespace {

using namespace NIVRAGUIMOD;

using FrontEndState = front_end_testing::FrontEndScreen;

// Each assignment below moves one state away from how the program starts, so a state left off its
// file's reset list fails its own check after the reset.
TEST_F(FrontEndState, ResetPutsBackEveryStateOfTheFrontEnd) {
    floodDataSet.currentFileName = "site.nvd";
    dataSetBackup.title1 = "changed";
    resultCurves.curvePoints[0] = 3;
    plottedCurves.points[0] = 3;
    probabilityPlotWindow.title = "changed";
    AlwaysDisplayReport = true;
    helpPage = "changed";
    detail::firstDrawing = false;
    detail::conversionSize = {.draws = 8, .seriesLength = 50};
    detail::desktopOpener = "/no/such/opener";
    // The chained assignment sets both paths to the same text, so the checks below show each path
    // reset on its own to the opener.
    editorPath = browserPath = "changed";
    int otherWindowDrawn = 0;
    // The lambda counts its calls through a reference to the local counter, so the later drawing
    // shows whether this window behind outlived the reset.
    detail::setWindowBehind([&] { ++otherWindowDrawn; });

    test_interface::resetFrontEndState();

    EXPECT_EQ(floodDataSet.currentFileName, "");
    EXPECT_EQ(dataSetBackup.title1, FloodDataSet{}.title1);
    EXPECT_EQ(resultCurves.curvePoints[0], 0);
    EXPECT_EQ(plottedCurves.points[0], 0);
    EXPECT_EQ(probabilityPlotWindow.title, "");
    EXPECT_FALSE(AlwaysDisplayReport);
    EXPECT_EQ(helpPage, "");
    EXPECT_TRUE(detail::firstDrawing);
    // Both fields are compared with a default-built ConversionSize, so the check holds whatever
    // defaults that type gives.
    EXPECT_EQ(detail::conversionSize.draws, detail::ConversionSize{}.draws);
    EXPECT_EQ(detail::conversionSize.seriesLength, detail::ConversionSize{}.seriesLength);
    EXPECT_EQ(detail::desktopOpener, "/usr/bin/xdg-open");
    EXPECT_EQ(editorPath, detail::desktopOpener);
    EXPECT_EQ(browserPath, detail::desktopOpener);
    // The dialogs stand on the main window again, as the program starts.
    detail::drawWindowBehind();
    // No call means the reset dropped the window set above.
    EXPECT_EQ(otherWindowDrawn, 0);
    EXPECT_EQ(textio::trimRight(IOTOOLSLIB::menuBar.titleBuffer), "NIVRA data file:");
}

}  // namespace
