// The widget layer's state resets: each widget file that keeps state between
// calls registers its reset beside that state in widgetLayerResets(), and
// resetToolkitState (window_test_interface.h) runs the list through the window layer's
// hooks.
#pragma once

#include "toolkit/state_reset.h"

namespace toolkit::detail {

StateResetList& widgetLayerResets();

// Lets go of the output devices' pages (GPHEND); also the devices' reset.
void resetOutputDevices();

}  // namespace toolkit::detail
