// The widget layer's list of state resets.
#include "toolkit_state.h"

namespace toolkit::detail {

StateResetList& widgetLayerResets() {
    static StateResetList list;
    return list;
}

}  // namespace toolkit::detail
