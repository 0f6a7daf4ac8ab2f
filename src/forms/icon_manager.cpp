/*
 * Keeps numbered icon slots (from 1) in a global table: REGISTERMYICONS sizes it, emptying every
 * slot, and names the back buffer to draw into; LOADMYICON fills a slot from an image file;
 * GETMYICONSIZE and DRAWMYICON read a loaded slot. Failures are reported through status and
 * message, each routine with its own codes. The table is registered with the forms' state resets,
 * so resetFormsState restores it to its default.
 */
#include "forms/icon_manager.h"

#include <algorithm>

#include "forms_state.h"
#include "platform/image_file.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/graphics_state.h"

namespace ICONMANAGER {

IconTable iconTable;
const toolkit::detail::RegisteredReset iconTableReset{IOTOOLSLIB::detail::formsResets(),
                                                      [] { iconTable = {}; }};

namespace {

std::string numbered(std::string_view text, int k) {
    return std::string(text) + textio::fieldI(k, 4);
}

bool registered(int k) {
    return k >= 1 && k <= iconTable.n;
}

IconSlot& slot(int k) {
    return iconTable.slots[static_cast<std::size_t>(k - 1)];
}

// Copies the bitmap stretched over width x height pixels from (top, left) by
// nearest pixels, as a plain copy stretches it; only the part inside the
// window is made, however large the zoom.
void copyStretched(platform::BackBuffer& window, const platform::PixelBlock& bitmap, int top,
                   int left, int width, int height) {
    const int y0 = std::max(top, 0), x0 = std::max(left, 0);
    // Clipped to the window on every side, in long against overflow; a width or height of 0 or
    // less leaves the range empty, so the divisions below never see 0.
    const int y1 = static_cast<int>(std::min<long>(long(top) + height, window.height()));
    const int x1 = static_cast<int>(std::min<long>(long(left) + width, window.width()));
    if (y1 <= y0 || x1 <= x0 || bitmap.width <= 0 || bitmap.height <= 0) return;
    platform::PixelBlock part{x1 - x0, y1 - y0, {}};
    part.pixels.reserve(static_cast<std::size_t>(part.width) * part.height);
    for (int y = y0; y < y1; ++y) {
        const long sy = (long(y) - top) * bitmap.height / height;
        for (int x = x0; x < x1; ++x) {
            // Nearest source pixel: a 16-pixel-wide bitmap stretched to 32 takes column 5 * 16 /
            // 32 = 2 for x - left = 5.
            const long sx = (long(x) - left) * bitmap.width / width;
            part.pixels.push_back(bitmap.pixels[static_cast<std::size_t>(sy * bitmap.width + sx)]);
        }
    }
    window.copyIn(y0, x0, part);
}

}  // namespace

void REGISTERMYICONS(int n, platform::BackBuffer* window) {
    // A negative count registers none.
    iconTable.n = std::max(n, 0);
    iconTable.slots.assign(static_cast<std::size_t>(iconTable.n), IconSlot{});
    iconTable.window = window;
}

void LOADMYICON(int k, std::string_view file, int& status, std::string& message) {
    if (!registered(k)) {
        status = -1;
        message = "Loading an icon with number that exceeds maximum registered size";
        return;
    }
    status = 0;
    // On failure the slot keeps what it held; a loaded slot is replaced.
    std::optional<platform::PixelBlock> bitmap = platform::loadImageFile(textio::hostPath(file));
    if (!bitmap) {
        status = 1;
        message = "Failed to load icon from file: " + std::string(textio::trimRight(file));
        return;
    }
    IconSlot& s = slot(k);
    s.width = bitmap->width;
    s.height = bitmap->height;
    s.bitmap = std::move(*bitmap);
    s.loaded = 1;
}

void GETMYICONSIZE(int k, int& width, int& height, int& status, std::string& message) {
    if (!registered(k)) {
        status = 1;
        message = "w-getMyIconSize/Invalid icon number";
    } else if (slot(k).loaded == 1) {
        width = slot(k).width;
        height = slot(k).height;
        status = 0;
    } else {
        status = 2;
        message = numbered("Attempted to access size of an unassigned icon having number:", k);
    }
}

void DRAWMYICON(int k, int y, int x, int& status, std::string& message, std::optional<int> zoom,
                std::optional<int> centre) {
    status = 0;
    if (!registered(k)) {
        status = -1;
        message = numbered("Attempted to draw icon with invalid number:", k);
        return;
    }
    const IconSlot& icon = slot(k);
    if (icon.loaded != 1) {
        status = 1;
        message = numbered("Attempted to draw unassigned icon having number:", k);
        return;
    }
    int width = icon.width, height = icon.height;
    if (zoom) {
        if (*zoom <= 0) {
            status = -2;
            message = numbered("Negative zoom when drawing icon with number", k);
            return;
        }
        // zoom is a percentage, truncated: a 48 x 32 icon at 150 is 72 x 48; at 1 it shrinks to 0
        // and nothing is drawn.
        width = static_cast<int>(static_cast<long>(icon.width) * *zoom / 100);
        height = static_cast<int>(static_cast<long>(icon.height) * *zoom / 100);
    }
    const auto& gs = MYGRAPHDATA::graphicsState;
    int top = y, left = x;
    // centre -1 fills the whole drawing area from (0, 0), any zoom ignored; another non-zero value
    // centres the size, e.g. W 800 and width 72 give left 364; absent or 0 puts the top left at
    // (y, x).
    if (centre.value_or(0) == -1) {
        top = left = 0;
        width = gs.W;
        height = gs.H;
    } else if (centre.value_or(0) != 0) {
        top = gs.H / 2 - height / 2;
        left = gs.W / 2 - width / 2;
    }
    // Checked only after the zoom, so a bad zoom is reported even with no window.
    if (iconTable.window == nullptr) {
        status = 2;
        message = numbered("Failed to draw icon number", k);
        return;
    }
    copyStretched(*iconTable.window, icon.bitmap, top, left, width, height);
}

}  // namespace ICONMANAGER
