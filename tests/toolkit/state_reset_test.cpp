// resetToolkitState: the state of both layers, each through its own list of
// resets, back to how the program starts.
#include <gtest/gtest.h>

#include <sstream>

#include "toolkit/alerts.h"
#include "toolkit/device_table.h"
#include "toolkit/dialog.h"
#include "toolkit/drop_menus.h"
#include "toolkit/events.h"
#include "toolkit/graphics_state.h"
#include "toolkit/postscript_output.h"
#include "toolkit/record_playback.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/scroll_bars.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/test_interface.h"
#include "toolkit/text_boxes.h"
#include "toolkit/text_printing.h"
#include "toolkit/vocabulary.h"
#include "toolkit/window_start.h"

namespace {

using StateReset = testing_support::HeadlessScreen;

// Counts calls to the event observer, so the test can tell whether the reset removed it.
int observedEvents = 0;
void countEvent(int, const ScreenPoint&, int) {
    ++observedEvents;
}

// Every piece of state is first moved away from its starting value, so that each check after the
// reset can only pass if that piece was put back.
TEST_F(StateReset, ResetToolkitStatePutsBackTheStateOfBothLayers) {
    // The window layer's state.
    MYGRAPHDATA::graphicsState.pen = ScreenPoint{7, 9};
    MYGRAPHDATA::colourTable.foreground = 5;
    MYGRAPHDATA::deviceTable.names[0] = "changed";
    SAVESCREENAREA(ScreenRect{10, 10, 20, 20});
    toolkit::test_interface::setEventObserver(&countEvent);
    // The widgets' state.
    ALERTDIALOG("Seen");
    CaretVisible = true;
    IOTOOLSINC::MenuKeyTable[0] = "changed";
    IOTOOLSINC::scrollTrack = ScreenRect{1, 2, 3, 4};
    RecordPlaybackMode = toolkit::RecordingMode::PlayingBack;
    std::istringstream file("record\n");
    // Unit 12 is connected to an in-memory file; after the reset, INQUIRE must no longer find it.
    FILEUNITS::CONNECT(12, file, FILEUNITS::Access::Direct);
    MYGRAPHDATA::postScriptOutput.active = true;
    // The alert must have entered the dialog history, otherwise the later check that the history
    // is empty would prove nothing.
    ASSERT_FALSE(toolkit::test_interface::dialogHistory().empty());

    toolkit::test_interface::resetToolkitState();

    EXPECT_EQ(MYGRAPHDATA::graphicsState.pen, (ScreenPoint{0, 0}));
    // The checks compare against default-built tables rather than fixed values, so they keep
    // holding if those defaults change.
    EXPECT_EQ(MYGRAPHDATA::colourTable.foreground, MYGRAPHDATA::ColourTable{}.foreground);
    EXPECT_EQ(MYGRAPHDATA::deviceTable.names[0], MYGRAPHDATA::DeviceTable{}.names[0]);
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 0);
    // After the reset, the next start-up runs again in full.
    EXPECT_TRUE(IOTOOLSINC::screenStartPending);
    EXPECT_TRUE(toolkit::test_interface::dialogHistory().empty());
    EXPECT_EQ(RecordPlaybackMode, toolkit::RecordingMode::Live);
    EXPECT_FALSE(CaretVisible);
    EXPECT_EQ(IOTOOLSINC::MenuKeyTable[0], "");
    EXPECT_EQ(IOTOOLSINC::scrollTrack, ScreenRect{});
    EXPECT_EQ(FILEUNITS::INQUIRE(12), nullptr);
    EXPECT_FALSE(MYGRAPHDATA::postScriptOutput.active);

    // The observer went with the window layer's reset: the next event is not seen.
    observedEvents = 0;
    // A scripted key is read through NXTEVT; if the observer had survived the reset, the count
    // would become 1.
    key(toolkit::KeyCode::Enter);
    int type = 0, code = 0;
    ScreenPoint at;
    NXTEVT(type, at, code);
    EXPECT_EQ(observedEvents, 0);
}

}  // namespace
