/*
 * Defines the one device table and adds a reset to the window layer's list that puts it back to
 * its default-constructed state.
 */
#include "toolkit/device_table.h"

#include "toolkit/state_reset.h"

namespace MYGRAPHDATA {
DeviceTable deviceTable;
const toolkit::detail::RegisteredReset deviceTableReset{toolkit::detail::windowLayerResets(),
                                                        [] { deviceTable = {}; }};
}  // namespace MYGRAPHDATA
