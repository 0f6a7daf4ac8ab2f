// Where the probability-plot window's parts are for a window at (top, left),
// as it lays itself out in the large font: for scripts that click on them.
#pragma once

#include <algorithm>

#include "toolkit/graphics_state.h"
#include "toolkit/screen_types.h"

namespace probability_plot_testing {

struct WindowLayout {
    ScreenRect window, titleBar, strip, close, save, copy, rescale, plotScale, plotArea;
    ScreenPoint origin;
    int xlen = 0, ylen = 0;
    ScreenRect legend;  // at its default place, for a Bayesian fit with all five curves
};

inline ScreenPoint centreOf(const ScreenRect& r) {
    return ScreenPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2};
}

inline WindowLayout probabilityPlotLayout(int top, int left) {
    const auto& gs = MYGRAPHDATA::graphicsState;
    const auto& f = gs.largeFont;
    const int h = f.charh, w = f.charw, s = 3 * h / 2;
    WindowLayout l;
    l.window = ScreenRect{top, left, top + std::max(4 * gs.H / 5, 40 * h),
                          left + std::max(4 * gs.W / 5, 120 * w)};
    l.titleBar = ScreenRect{top, left, top + h + 3, l.window.right};
    l.strip = ScreenRect{l.window.bottom - 2 * h, left, l.window.bottom, l.window.right - 2};
    const int buttonTop = l.strip.top + h / 2;
    int x = left + 4 * w;
    ScreenRect* buttons[] = {&l.close, &l.save, &l.copy, &l.rescale, &l.plotScale};
    const int widths[] = {7, 6, 6, 9, 12};
    for (int k = 0; k < 5; ++k) {
        *buttons[k] = ScreenRect{buttonTop, x, buttonTop + h, x + widths[k] * w};
        x = buttons[k]->right + 2 * w;
    }
    l.plotArea = ScreenRect{l.titleBar.bottom, left, l.strip.top, l.window.right};
    l.origin = ScreenPoint{l.plotArea.bottom - 3 * h, left + 11 * w};
    l.xlen = std::max(l.plotArea.right - l.plotArea.left - 14 * w, 15 * w);
    l.ylen = std::max(l.plotArea.bottom - l.plotArea.top - 4 * h, 7 * h);
    const int ay = l.origin.y - l.ylen + 3 * h, ax = l.origin.x + 3 * w;
    l.legend = ScreenRect{ay - h, ax - w, ay + s + 2 * h, ax - w + 29 * w};
    return l;
}

// The window as the main menu opens it: four character heights down, five
// widths in.
inline WindowLayout probabilityPlotLayout() {
    const auto& f = MYGRAPHDATA::graphicsState.largeFont;
    return probabilityPlotLayout(4 * f.charh, 5 * f.charw);
}

}  // namespace probability_plot_testing
