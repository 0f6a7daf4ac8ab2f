// The icon manager: a small numbered table of bitmaps loaded from image
// files, copied onto the window at a point, centred, or stretched over the
// whole drawing area. No failure here is fatal: each comes back as a status
// with its message; a message that names a slot ends with its number in 4
// columns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/back_buffer.h"

namespace ICONMANAGER {

struct IconSlot {
    int loaded = 0;  // 1 when a bitmap is in the slot
    int width = 0, height = 0;
    platform::PixelBlock bitmap;
};

// The table, its size and the window surface icons are drawn into.
struct IconTable {
    std::vector<IconSlot> slots;  // slot k at k - 1
    int n = 0;
    platform::BackBuffer* window = nullptr;
};
extern IconTable iconTable;

// Replaces the table by n empty slots (none for n <= 0) drawn into window.
void REGISTERMYICONS(int n, platform::BackBuffer* window);
// Loads an image file into slot k: status 0, -1 for a slot outside the
// table, 1 when the file cannot be read.
void LOADMYICON(int k, std::string_view file, int& status, std::string& message);
// Status 0 with the size, 1 for a slot outside the table, 2 for an empty slot.
void GETMYICONSIZE(int k, int& width, int& height, int& status, std::string& message);
// Copies icon k, its size scaled by zoom percent when given: top left at
// (y, x) for centre absent or 0, over the whole drawing area for -1, centred
// for any other value. Status 0; -1 slot outside the table; 1 empty slot;
// -2 zoom 0 or less (nothing drawn); 2 the copy failed.
void DRAWMYICON(int k, int y, int x, int& status, std::string& message,
                std::optional<int> zoom = std::nullopt, std::optional<int> centre = std::nullopt);

}  // namespace ICONMANAGER
