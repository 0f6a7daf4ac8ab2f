// The front end's state resets: each file that keeps state between calls
// registers the reset of that state beside it in frontEndResets(), and
// resetFrontEndState (app/test_interface.h) runs the list, so no file of the
// front end includes them all.
#pragma once

#include "toolkit/state_reset.h"

namespace NIVRAGUIMOD::detail {

toolkit::detail::StateResetList& frontEndResets();

}  // namespace NIVRAGUIMOD::detail
