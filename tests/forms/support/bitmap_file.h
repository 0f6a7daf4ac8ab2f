// Writes small 24-bit BMP files for the icon tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "platform/back_buffer.h"

namespace forms_testing {

// A width x height bitmap whose pixel (y, x) (y downwards) is colour(y, x).
inline void writeBmp(const std::string& path, int width, int height,
                     const std::function<platform::Rgb(int, int)>& colour) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const std::uint32_t imageBytes = static_cast<std::uint32_t>(rowBytes * height);
    std::string bytes = "BM";
    auto put = [&bytes](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 255));
    };
    put(54 + imageBytes, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);  // positive: bottom row first
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(imageBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const platform::Rgb c = colour(y, x);
            bytes.push_back(static_cast<char>(c & 255));
            bytes.push_back(static_cast<char>((c >> 8) & 255));
            bytes.push_back(static_cast<char>((c >> 16) & 255));
        }
        bytes.append(static_cast<std::size_t>(rowBytes - width * 3), '\0');
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace forms_testing
