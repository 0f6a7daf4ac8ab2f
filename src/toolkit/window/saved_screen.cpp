/*
 * Keeps a last-in, first-out stack of saved screen areas: SAVESCREENAREA copies a rectangle's
 * pixels out of the drawing surface, and RESTORESCREENAREA writes the newest back where it was
 * taken and drops it. Saves and restores must therefore pair up like brackets. The window layer's
 * reset empties the stack.
 */
#include "toolkit/saved_screen.h"

#include "platform/session.h"
#include "toolkit/graphics_state.h"
#include "toolkit/state_reset.h"
#include "toolkit/window_hooks.h"

namespace MYSAVESCREEN {
SavedScreenStack savedScreenStack;
const toolkit::detail::RegisteredReset savedScreenReset{toolkit::detail::windowLayerResets(),
                                                        [] { savedScreenStack = {}; }};
}  // namespace MYSAVESCREEN

using namespace MYSAVESCREEN;

namespace {

// Larger than any screen; a request beyond it cannot be a real area.
constexpr long long kMaxSavedPixels = 64LL * 1024 * 1024;

platform::BackBuffer& surface() {
    auto& gs = MYGRAPHDATA::graphicsState;
    // The surface set in the graphics state when there is one, else the window's back buffer.
    return gs.surface ? *gs.surface : platform::backBuffer();
}

}  // namespace

void IMAGECOPY(int action, const ScreenRect& rect) {
    SavedScreenStack& stack = savedScreenStack;
    if (action == 1) {
        stack.count += 1;
        if (stack.count > MaxSavedAreas)
            toolkit::detail::stopWithAlert("f-SceenCopy/Too many saved bitmaps");
        SavedArea& entry = stack.entries[stack.count - 1];
        // Edges are inclusive: top 10 and bottom 19 give a height of 10.
        entry.width = rect.right - rect.left + 1;
        entry.height = rect.bottom - rect.top + 1;
        entry.top = rect.top;
        entry.left = rect.left;
        if (entry.width <= 0 || entry.height <= 0 ||
            static_cast<long long>(entry.width) * entry.height > kMaxSavedPixels)
            toolkit::detail::stopWithAlert("f-screencopy/Cannot save bitmap");
        entry.pixels =
            surface().copyOut(platform::PixelRect{rect.top, rect.left, rect.bottom, rect.right});
    } else if (action == 2) {
        if (stack.count <= 0) toolkit::detail::stopWithAlert("f-SceenCopy/Zero saved bitmaps");
        SavedArea& entry = stack.entries[stack.count - 1];
        // A restore ignores the rectangle it is given and uses the entry's own top and left.
        surface().copyIn(entry.top, entry.left, entry.pixels);
        entry.pixels = platform::PixelBlock{};
        stack.count -= 1;
        platform::drawingDone();
    } else {
        toolkit::detail::stopWithAlert("f-imageCopy/Invalid action");
    }
}

void SAVESCREENAREA(const ScreenRect& rect) {
    IMAGECOPY(1, rect);
}

void RESTORESCREENAREA() {
    IMAGECOPY(2, ScreenRect{});
}
