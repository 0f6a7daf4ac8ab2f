// What the widgets read of the window layer's drawing state, in one place:
// the current font metrics, the drawing area, the default colours, the clock.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/events.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/screen_types.h"
#include "toolkit/system_services.h"
#include "toolkit/text.h"

namespace toolkit::detail {

struct Metrics {
    int h;   // character height
    int a;   // ascent
    int w;   // average character width
    int wb;  // bold average character width
    int s;   // line spacing
    int W;   // drawing width
    int H;   // drawing height
};

inline Metrics metrics() {
    const auto& g = MYGRAPHDATA::graphicsState;
    const auto& m = g.current;
    return {m.charh, m.ascent, m.charw, m.charwb, m.lineSpacing, g.W, g.H};
}

// The strip along the bottom of the drawing area where prompts and the
// recorder's comments and annotations are shown.
inline ScreenRect bottomLine() {
    const Metrics m = metrics();
    return {m.H - m.h - 5, 1, m.H - 1, m.W - 1};
}

inline int defaultForeground() {
    return MYGRAPHDATA::colourTable.defaultForeground;
}
inline int defaultBackground() {
    return MYGRAPHDATA::colourTable.defaultBackground;
}

inline int clockTicks() {
    int ticks = 0;
    CLOCK(ticks);
    return ticks;
}

// Nearest integer, halves away from zero, in single precision as the layouts ask.
inline int nearestInt(float v) {
    return static_cast<int>(v < 0 ? v - 0.5f : v + 0.5f);
}

inline std::string_view trimmed(std::string_view text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

}  // namespace toolkit::detail
