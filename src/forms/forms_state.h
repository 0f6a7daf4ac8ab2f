// The forms' list of state resets: each file of the forms that keeps state
// between calls registers the reset of that state beside it in formsResets(),
// and resetFormsState (forms/test_interface.h) runs the list.
#pragma once

#include "toolkit/state_reset.h"

namespace IOTOOLSLIB::detail {

toolkit::detail::StateResetList& formsResets();

}  // namespace IOTOOLSLIB::detail
