// Curves, symbols and clipping: DRAWCURVE, DRAWCLIPLINE, DRAWSYMBOL,
// ADDLINE, DRAWNEXTPOINT, DRAWNEXTLINE, DRAWGRADEDLEGEND.
//
// Clipping (DRAWCLIPLINE) works on integer pixels relative to the data
// area's top-left corner, edge crossings in single precision rounded half
// away from zero, as the regions below say:
//   first end inside            it stays; the second end or its edge crossing
//   second end strictly inside  it stays; the first end's edge crossing
//   both outside                drawn only when the segment crosses one of the
//                               area's diagonals (exact integer cross
//                               products); its ends are its edge crossings
// A segment whose ends lie far off (a density with a tiny spread) is first
// shortened along itself to +-2^20 pixels in double precision, so that no
// coordinate overflows an integer and its direction is kept.
#include "forms/plot_curves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "plot_drawing.h"
#include "toolkit/alerts.h"
#include "toolkit/axes.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/vocabulary.h"

namespace PLOTUTILSMOD {

using detail::nint;

namespace {

using toolkit::kBlack;

// Nearest integer of a single-precision crossing, halves away from zero.
int crossing(float v) {
    return static_cast<int>(std::lround(v));
}

bool inside(const ScreenPoint& p, int width, int height) {
    return 0 <= p.y && p.y <= height && 0 <= p.x && p.x <= width;
}

// The crossings of the line through p1 and p2 with the four edges.
struct Crossings {
    const ScreenPoint& p1;
    const ScreenPoint& p2;
    int width, height;

    float dy() const { return static_cast<float>(p2.y - p1.y); }
    float dx() const { return static_cast<float>(p2.x - p1.x); }
    int top() const { return crossing(p1.x + (-p1.y / dy()) * dx()); }
    int bottom() const { return crossing(p1.x + ((height - p1.y) / dy()) * dx()); }
    int left() const { return crossing(p1.y + (-p1.x / dx()) * dy()); }
    int right() const { return crossing(p1.y + ((width - p1.x) / dx()) * dy()); }

    // Where the segment leaves through the top (up) or bottom edge, or
    // through the right or left edge when that crossing misses the area.
    ScreenPoint exit(bool up) const {
        const int xi = up ? top() : bottom();
        if (0 <= xi && xi <= width) return ScreenPoint{up ? 0 : height, xi};
        if (xi > width) return ScreenPoint{right(), width};
        return ScreenPoint{left(), 0};
    }
};

// Whether segment p1-p2 meets segment a-b, ends included.
bool meets(const ScreenPoint& p1, const ScreenPoint& p2, const ScreenPoint& a,
           const ScreenPoint& b) {
    const std::int64_t ry = p2.y - p1.y, rx = p2.x - p1.x;
    const std::int64_t qy = b.y - a.y, qx = b.x - a.x;
    const std::int64_t wy = a.y - p1.y, wx = a.x - p1.x;
    const std::int64_t denominator = ry * qx - rx * qy;
    const std::int64_t t = wy * qx - wx * qy;  // along p1-p2
    const std::int64_t s = wy * rx - wx * ry;  // along a-b
    if (denominator == 0) return false;
    if (denominator > 0) return 0 <= t && t <= denominator && 0 <= s && s <= denominator;
    return denominator <= t && t <= 0 && denominator <= s && s <= 0;
}

// Shortens the segment (y1, x1)-(y2, x2) along itself to the square of
// +-kFarPixels; false when it misses the square (or is not finite).
bool bringNear(double& y1, double& x1, double& y2, double& x2) {
    if (!std::isfinite(y1) || !std::isfinite(x1) || !std::isfinite(y2) || !std::isfinite(x2))
        return false;
    const double limit = detail::kFarPixels;
    double t0 = 0.0, t1 = 1.0;
    const double d[2] = {y2 - y1, x2 - x1}, start[2] = {y1, x1};
    for (int axis = 0; axis < 2; ++axis) {
        // limit - start >= t d and start + limit >= -t d
        const double p[2] = {d[axis], -d[axis]};
        const double q[2] = {limit - start[axis], limit + start[axis]};
        for (int side = 0; side < 2; ++side) {
            if (p[side] == 0.0) {
                if (q[side] < 0.0) return false;
                continue;
            }
            const double t = q[side] / p[side];
            if (p[side] > 0.0)
                t1 = std::min(t1, t);
            else
                t0 = std::max(t0, t);
        }
    }
    if (t0 > t1) return false;
    y2 = start[0] + t1 * d[0];
    x2 = start[1] + t1 * d[1];
    y1 = start[0] + t0 * d[0];
    x1 = start[1] + t0 * d[1];
    return true;
}

bool drawable(const MYPLOTTYPE& panel, double x, double y) {
    const PlotScaling& s = panel.drawnScaling;
    return y > panel.missingValue && s.xmin - std::fabs(1e-6 * s.xmin) <= x &&
           x <= s.xmax + std::fabs(1e-6 * s.xmax);
}

// The pixel of a point drawn by itself: y clamped into the drawn range.
ScreenPoint pointPixel(const MYPLOTTYPE& panel, double x, double y) {
    const PlotScaling& s = panel.drawnScaling;
    return ScreenPoint{panel.originRow - nint((std::clamp(y, s.ymin, s.ymax) - s.ymin) * s.yscale),
                       panel.originColumn + nint((x - s.xmin) * s.xscale)};
}

void setPointColour(const MYPLOTTYPE& panel, double z, double zmin, double zmax) {
    const double band = panel.paletteSize * (z - zmin) / (zmax - zmin);
    const int entry = band >= 0.0 ? static_cast<int>(std::min(band, 1e9)) + 1 : 1;
    SETFORECOLOUR(MYGRAPHDATA::FixedColourCount + std::min(panel.paletteSize, entry));
}

void drawPoint(MYPLOTTYPE& panel, const MYCURVTYPE& curve, int k, int pen, bool symbols) {
    if (!drawable(panel, curve.x[k], curve.y[k])) return;
    const ScreenPoint p = pointPixel(panel, curve.x[k], curve.y[k]);
    PLOT(p.y, p.x, pen);
    if (symbols) DRAWSYMBOL(curve, p.y, p.x);
}

// The segment from point k - 1 to point k, clipped; solid for curveStyle 1,
// dotted for -1, and the symbol at its clipped end.
void drawSegment(MYPLOTTYPE& panel, const MYCURVTYPE& curve, int k, bool symbols) {
    if (!(curve.y[k - 1] > panel.missingValue) || !(curve.y[k] > panel.missingValue)) return;
    const PlotScaling& s = panel.drawnScaling;
    const ScreenRect& area = panel.dataRect;
    // Offsets from the drawn (xmin, ymin) in pixels.
    double ay1 = (curve.y[k - 1] - s.ymin) * s.yscale, ax1 = (curve.x[k - 1] - s.xmin) * s.xscale;
    double ay2 = (curve.y[k] - s.ymin) * s.yscale, ax2 = (curve.x[k] - s.xmin) * s.xscale;
    const int bottom = panel.originRow - area.top, left = panel.originColumn - area.left;
    ScreenPoint p1, p2;
    auto near = [](double v) { return std::fabs(v) <= detail::kFarPixels / 2; };
    if (near(ay1) && near(ax1) && near(ay2) && near(ax2)) {
        p1 = ScreenPoint{bottom - nint(ay1), left + nint(ax1)};
        p2 = ScreenPoint{bottom - nint(ay2), left + nint(ax2)};
    } else {
        double y1 = bottom - ay1, x1 = left + ax1, y2 = bottom - ay2, x2 = left + ax2;
        if (!bringNear(y1, x1, y2, x2)) return;
        p1 = ScreenPoint{nint(y1), nint(x1)};
        p2 = ScreenPoint{nint(y2), nint(x2)};
    }
    ScreenPoint c1, c2;
    int status = 0;
    DRAWCLIPLINE(area.right - area.left, area.bottom - area.top, p1, p2, c1, c2, status);
    if (status != 0) return;
    c1 = ScreenPoint{c1.y + area.top, c1.x + area.left};
    c2 = ScreenPoint{c2.y + area.top, c2.x + area.left};
    if (curve.curveStyle == 1) {
        PLOT(c1.y, c1.x, 1);
        PLOT(c2.y, c2.x, 0);
    } else if (curve.curveStyle == -1) {
        DSHLIN(c1.y, c1.x, c2.y, c2.x);
    }
    if (symbols) DRAWSYMBOL(curve, c2.y, c2.x);
}

}  // namespace

void detail::drawCurve(MYPLOTTYPE& panel, const MYCURVTYPE& curve, bool zColour, bool symbols) {
    const int n = detail::pointCount(curve);
    if (n < 1 || (curve.curveStyle != 0 && curve.curveStyle != 1 && curve.curveStyle != -1)) return;
    double zmin = curve.z[0], zmax = curve.z[0];
    if (zColour) {
        for (int k = 1; k < n; ++k) {
            zmin = std::min(zmin, curve.z[k]);
            zmax = std::max(zmax, curve.z[k]);
        }
        if (!(zmax > zmin)) zmax = zmin + 1.0;
    }
    for (int k = 0; k < n; ++k) {
        if (zColour) setPointColour(panel, curve.z[k], zmin, zmax);
        if (curve.curveStyle == 0 || k == 0)
            drawPoint(panel, curve, k, 1, symbols);
        else
            drawSegment(panel, curve, k, symbols);
    }
}

void DRAWCURVE(MYPLOTTYPE& panel, const MYCURVTYPE& curve, bool zColour) {
    detail::drawCurve(panel, curve, zColour, true);
}

void DRAWCLIPLINE(int width, int height, const ScreenPoint& p1, const ScreenPoint& p2,
                  ScreenPoint& c1, ScreenPoint& c2, int& status) {
    c1 = ScreenPoint{};
    c2 = ScreenPoint{};
    status = -1;
    if ((p1.y < 0 && p2.y < 0) || (p1.y > height && p2.y > height) || (p1.x < 0 && p2.x < 0) ||
        (p1.x > width && p2.x > width))
        return;
    const Crossings cross{p1, p2, width, height};
    if (inside(p1, width, height)) {
        status = 0;
        c1 = p1;
        if (inside(p2, width, height))
            c2 = p2;
        else if (p1.y == p2.y)
            c2 = ScreenPoint{p2.y, p2.x <= 0 ? 0 : width};
        else
            c2 = cross.exit(p2.y < p1.y);
        return;
    }
    // A second end on the top or left edge counts as outside here.
    if (1 <= p2.y && p2.y <= height && 1 <= p2.x && p2.x <= width) {
        status = 0;
        c2 = p2;
        if (p1.y == p2.y)
            c1 = ScreenPoint{p1.y, p1.x <= 0 ? 0 : width};
        else
            c1 = cross.exit(p1.y < p2.y);
        return;
    }
    // Both ends outside: visible only across one of the diagonals.
    if (!meets(p1, p2, ScreenPoint{1, 1}, ScreenPoint{height, width}) &&
        !meets(p1, p2, ScreenPoint{1, width}, ScreenPoint{height, 1}))
        return;
    status = 0;
    if (p1.y == p2.y) {
        c1 = ScreenPoint{p1.y, p2.x < p1.x ? width : 0};
        c2 = ScreenPoint{p2.y, p2.x < p1.x ? 0 : width};
        return;
    }
    if (p1.x == p2.x) {
        c1 = ScreenPoint{p2.y < p1.y ? height : 0, p1.x};
        c2 = ScreenPoint{p2.y < p1.y ? 0 : height, p2.x};
        return;
    }
    // The edge crossings that lie on the edges, in the order left, right,
    // top, bottom: the first is a, the last b. Through a corner only one may
    // be found: the segment is then that single point.
    ScreenPoint found[4];
    int count = 0;
    if (const int y = cross.left(); 0 <= y && y <= height) found[count++] = ScreenPoint{y, 0};
    if (const int y = cross.right(); 0 <= y && y <= height) found[count++] = ScreenPoint{y, width};
    if (const int x = cross.top(); 0 <= x && x <= width) found[count++] = ScreenPoint{0, x};
    if (const int x = cross.bottom(); 0 <= x && x <= width) found[count++] = ScreenPoint{height, x};
    if (count == 0) {
        status = -1;
        return;
    }
    const ScreenPoint a = found[0], b = found[count - 1];
    // The ends follow the segment's direction: rising, the second end is the
    // higher crossing.
    const bool rising = p2.y < p1.y;
    const ScreenPoint& higher = b.y <= a.y ? b : a;
    const ScreenPoint& lower = b.y <= a.y ? a : b;
    c1 = rising ? lower : higher;
    c2 = rising ? higher : lower;
}

void DRAWSYMBOL(const MYCURVTYPE& curve, int y, int x) {
    if (curve.symbolId <= 0) return;
    if (curve.symbolId > 13) FATAL_ERROR("f-drawSymbol/Illegal symbol id");
    SYMBOL(curve.symbolId, y, x, curve.symbolSize);
}

void MYPLOTTYPE::ADDLINE(MYCURVTYPE& curve, bool zColour, bool vertical, bool horizontal) {
    drawing = false;
    SETFORECOLOUR(curve.curveColour);
    auto stretch = [](std::vector<double>& values, double low, double high) {
        if (values.empty()) return;
        std::fill(values.begin(), values.end(), high);
        values.front() = low;
    };
    if (vertical) stretch(curve.y, drawnScaling.ymin, drawnScaling.ymax);
    if (horizontal) stretch(curve.x, drawnScaling.xmin, drawnScaling.xmax);
    DRAWCURVE(*this, curve, zColour);
    SETFORECOLOUR(kBlack);
    drawing = true;
}

void DRAWNEXTPOINT(MYPLOTTYPE& panel, const MYCURVTYPE& curve, int k, int pen) {
    if (k < 1 || k > detail::pointCount(curve)) return;
    drawPoint(panel, curve, k - 1, pen, true);
}

void DRAWNEXTLINE(MYPLOTTYPE& panel, const MYCURVTYPE& curve, int k) {
    if (k < 2 || k > detail::pointCount(curve)) return;
    drawSegment(panel, curve, k - 1, true);
}

void DRAWGRADEDLEGEND(const MYPLOTTYPE& panel, std::string_view text) {
    ::DRAWGRADEDLEGEND(panel.dataWidth, panel.dataHeight,
                       ScreenPoint{panel.originRow, panel.originColumn}, panel.paletteSize, text);
}

}  // namespace PLOTUTILSMOD
