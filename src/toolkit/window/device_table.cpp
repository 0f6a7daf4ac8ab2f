#include "toolkit/device_table.h"

namespace MYGRAPHDATA {
DeviceTable deviceTable;
}  // namespace MYGRAPHDATA
