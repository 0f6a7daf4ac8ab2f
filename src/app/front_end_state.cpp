// The front end's list of state resets and resetFrontEndState, which runs it.
#include "front_end_state.h"

#include "app/test_interface.h"

namespace NIVRAGUIMOD::detail {

toolkit::detail::StateResetList& frontEndResets() {
    static toolkit::detail::StateResetList list;
    return list;
}

}  // namespace NIVRAGUIMOD::detail

namespace NIVRAGUIMOD::test_interface {

void resetFrontEndState() {
    detail::frontEndResets().resetAll();
}

}  // namespace NIVRAGUIMOD::test_interface
