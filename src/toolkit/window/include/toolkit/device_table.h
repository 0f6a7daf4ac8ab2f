// The numbered output devices of the drawing layer.
#pragma once

#include <array>
#include <string>

namespace MYGRAPHDATA {

inline constexpr int DeviceCount = 8;

struct DeviceTable {
    std::array<std::string, DeviceCount> names;  // 25 characters, "$" before the shortcut
    std::array<int, DeviceCount> fileDevice{};
    std::array<int, DeviceCount> width{}, height{};
    std::array<int, DeviceCount> landscapeWidth{}, landscapeHeight{};
};

// Indexed by device number - 1.
extern DeviceTable deviceTable;

}  // namespace MYGRAPHDATA
