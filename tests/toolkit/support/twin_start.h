// The window layer started on the headless twin as the program starts it:
// every state of the twin and of the toolkit reset (resetToolkitState), the
// program's stop thrown as ProgramStop, MYWINSTART and INITSCREEN run and the
// first paint of the run taken as seen. Returns MYWINSTART's status.
#pragma once

#include "platform/headless.h"
#include "platform/session.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/test_interface.h"
#include "toolkit/window_start.h"

namespace testing_support {

inline int startToolkitOnTwin(int screenWidth, int screenHeight, bool keepPixels) {
    platform::startHeadless(screenWidth, screenHeight, keepPixels);
    platform::headless::reset();
    platform::headless::setStopHandler(
        [](int status) { throw platform::headless::ProgramStop{status}; });
    toolkit::test_interface::resetToolkitState();
    int status = -1;
    MYWINSTART(status);
    if (status != 0) return status;
    INITSCREEN();
    MYGRAPHDATA::graphicsState.firstPaintDone = true;
    return 0;
}

}  // namespace testing_support
