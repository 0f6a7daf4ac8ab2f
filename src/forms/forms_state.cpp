// The forms' list of state resets, and resetFormsState that runs it.
#include "forms_state.h"

#include "forms/test_interface.h"

namespace IOTOOLSLIB::detail {

toolkit::detail::StateResetList& formsResets() {
    static toolkit::detail::StateResetList list;
    return list;
}

}  // namespace IOTOOLSLIB::detail

namespace IOTOOLSLIB::test_interface {

void resetFormsState() {
    detail::formsResets().resetAll();
}

}  // namespace IOTOOLSLIB::test_interface
