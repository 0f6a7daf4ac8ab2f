// The window layer's teardown entries: the drawing objects released and made
// again, the full teardown, and the print set-up mark.
#include "toolkit/graphics_state.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/picture.h"
#include "toolkit/output_devices.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"

namespace {

using namespace testing_support;
using namespace MYGRAPHDATA;
using GraphicsStateEntries = HeadlessScreen;

TEST_F(GraphicsStateEntries, DeletedObjectsAreMadeAgainAsBefore) {
    // The colour values and both fonts' metrics are kept so that the rebuilt objects can be
    // compared with them.
    const auto colours = colourTable.value;
    const FontMetricsSet small = graphicsState.smallFont, large = graphicsState.largeFont;
    DELETEMYDCOBJECTS();
    // Colour indices run from 1 to FixedColourCount, and each one reads 0 once the objects are
    // deleted, as do the font metrics.
    for (int index = 1; index <= FixedColourCount; ++index)
        EXPECT_EQ(colourTable.value[index], 0) << index;
    EXPECT_EQ(graphicsState.smallFont.charh, 0);
    EXPECT_EQ(graphicsState.largeFont.charw, 0);
    // Rebuilding gives back exactly the saved colours and metrics.
    CREATEMYDCOBJECTS(1);
    EXPECT_EQ(colourTable.value, colours);
    EXPECT_EQ(graphicsState.smallFont.charh, small.charh);
    EXPECT_EQ(graphicsState.largeFont.charwb, large.charwb);
}

TEST_F(GraphicsStateEntries, TeardownReleasesEverythingAndEndsInOrder) {
    toolkit_testing::TemporaryCurrentFolder folder;
    platform::setPrintExport("teardown.pdf");
    int flag = 0;
    PRINTMYPIC(flag);
    SETPRINTERATTRIBUTES(100, 100);  // a printer page open: released, not printed
    EXPECT_NE(graphicsState.surface, graphicsState.windowSurface);
    // GPHEND ends in Stopped with status 0. By then the surfaces are null, the class name is
    // empty, the colours are zeroed, and no modal text was shown.
    try {
        GPHEND();
        ADD_FAILURE() << "GPHEND returned";
    } catch (const Stopped& stop) {
        EXPECT_EQ(stop.status, 0);
    }
    EXPECT_EQ(graphicsState.surface, nullptr);
    EXPECT_EQ(graphicsState.windowSurface, nullptr);
    EXPECT_TRUE(graphicsState.className.empty());
    EXPECT_EQ(colourTable.value[2], 0);
    EXPECT_TRUE(modalTexts().empty());
    platform::setPrintExport(std::nullopt);
    // The printer page was released without being printed, so the export file was never written.
    EXPECT_FALSE(std::ifstream("teardown.pdf").good());
}

TEST_F(GraphicsStateEntries, PrintSetUpIsMarkedNotDone) {
    int flag = 0;
    PRINTMYPIC(flag);  // the first printed picture uses the mark up
    EXPECT_FALSE(graphicsState.printDialogFirstUse);
    flag = 1;
    PRINTMYPIC(flag);
    // Registering the window sets printDialogFirstUse back to true.
    REGISTERMYWINDOW();
    EXPECT_TRUE(graphicsState.printDialogFirstUse);
}

}  // namespace
