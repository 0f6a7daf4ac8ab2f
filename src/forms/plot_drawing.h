// What the plot files share privately: rounding to pixels, the usable point
// count of a curve, the panel title, curves drawn with or without symbols.
#pragma once

#include <algorithm>
#include <cmath>

#include "forms/plot_panel.h"

namespace PLOTUTILSMOD::detail {

// A panel's margins round its data area, in lines of the small font and its
// character widths: one line above (under the heading line the plot window
// leaves over each row), three below (the x tick labels and title), 14
// characters to the left (the y tick labels and title) and 4 to the right.
// Long axis titles take what of them their tick labels leave.
inline constexpr int kLinesAbove = 1, kLinesBelow = 3, kCellsLeft = 14, kCellsRight = 4;

// Pixel offsets beyond this many pixels are never drawn; values further out
// are held here before they become integers.
inline constexpr double kFarPixels = 1 << 20;

// Nearest integer, halves away from zero, within +-kFarPixels (NaN gives 0).
inline int nint(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -kFarPixels, kFarPixels)));
}

// A panel whose data area is not at least one pixel each way has nothing to
// draw in (a window sized down to almost nothing).
inline bool hasDataArea(const MYPLOTTYPE& panel) {
    return panel.dataWidth >= 1 && panel.dataHeight >= 1;
}

// The points a curve can give: its count, never more than its arrays hold.
inline int pointCount(const MYCURVTYPE& curve) {
    const std::size_t held = std::min({curve.x.size(), curve.y.size(), curve.z.size()});
    return std::clamp(curve.nPoints, 0, static_cast<int>(held));
}

// Records the curves a draw operation draws (nCurves, maxPoints).
void noteCurves(MYPLOTTYPE& panel, std::span<const MYCURVTYPE> curves);

// The panel title over the data area in the large bold font and the title
// colour, cut to fit; leaves the small font selected.
void drawPanelTitle(const MYPLOTTYPE& panel);

// The data area outlined, with the text in it saying why nothing is drawn.
void sayNothingToDraw(const MYPLOTTYPE& panel, std::string_view text);

// Takes a shown plot-cursor line off the screen (before a drag that draws in
// invert mode over the data area).
void hidePlotCursor(MYPLOTTYPE& panel);

// DRAWCURVE with the symbols left out where symbols is false.
void drawCurve(MYPLOTTYPE& panel, const MYCURVTYPE& curve, bool zColour, bool symbols);

}  // namespace PLOTUTILSMOD::detail
