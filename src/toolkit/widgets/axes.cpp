// Axes and curves.
//
//   CURVPLT, CURVPLTGRADED, GPLOT, PLTDASH   points, lines and dotted segments
//   AXPLIN, AXPLT, ARROWS                     framed or open axes
//   TICLABEL                                  one tick value by its exponent
//   LIMITS, FRAMEPLT, DRAWGRADEDLEGEND        helpers
//
// Tick values: x values of AXPLIN are whole numbers; the y exponent comes
// from the magnitude of the range (see yExponent) and, beyond the fixed
// layouts, is moved to a multiple of 3 with the power shown in the y title.
#include "toolkit/axes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/dialog.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/text.h"
#include "toolkit/text_boxes.h"
#include "toolkit/vocabulary.h"
#include "toolkit/widget_groundwork.h"

using MYGRAPHDATA::colourTable;
using MYGRAPHDATA::graphicsState;

using toolkit::kLightGrey;

namespace {

// Rounds to the nearest whole number with halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int nint(double v) {
    return static_cast<int>(std::lround(v));
}

// Values at or below MissingValue mark absent data.
bool missing(double y) {
    return y <= MissingValue;
}

// Widens each end by a millionth of its own magnitude, so x values just past an end through
// rounding still count. For example, xmax 100 accepts x up to 100.0001.
bool inTolerantRange(double x, const PlotScaling& s) {
    return s.xmin - std::fabs(1e-6 * s.xmin) <= x && x <= s.xmax + std::fabs(1e-6 * s.xmax);
}

bool inStrictRange(double x, const PlotScaling& s) {
    return s.xmin <= x && x <= s.xmax;
}

// y is clamped into range, so off-scale values sit on the frame edge. Screen y grows downward, so
// larger values move up from the origin; for example, ymin 0, yscale 2 and y 10 put the point 20
// pixels above origin.y.
ScreenPoint pixelOf(double x, double y, const ScreenPoint& origin, const PlotScaling& s) {
    const double yc = std::clamp(y, s.ymin, s.ymax);
    return ScreenPoint{origin.y - nint((yc - s.ymin) * s.yscale),
                       origin.x + nint((x - s.xmin) * s.xscale)};
}

// A symbol of zero or less draws nothing. Otherwise the pen is moved back to the point (PLOT mode
// 1), so a following line starts from its centre.
void drawSymbol(int symbol, int size, const ScreenPoint& at) {
    if (symbol <= 0) return;
    SYMBOL(symbol, at.y, at.x, size);
    PLOT(at.y, at.x, 1);
}

// Shows the text in a dialog, then ends the program with status 1; it never returns.
[[noreturn]] void stopWithAlert(std::string_view text) {
    int choice = 0;
    GETDIALOG(text, ";", 0.2f, 0.2f, choice);
    toolkit::detail::endProgram(1);
}

// The tick-value exponent of a range: w = nint(log10(max |end|)); w itself
// beyond -5..5, else min(w - 3, 0). A range of zeros has no logarithm; it is
// labelled as whole numbers.
int rangeExponent(double low, double high) {
    const double largest = std::max(std::fabs(low), std::fabs(high));
    if (largest == 0.0) return 0;
    const int w = nint(std::log10(largest));
    // Examples: a largest end of 150 gives w=2 and exponent -1 (one decimal). A largest end of 0.3
    // gives w=nint(-0.52)=-1 and exponent -4. A largest end of 2e7 gives w=7, which is kept as it
    // is.
    if (w <= -5 || w >= 6) return w;
    return std::min(w - 3, 0);
}

// " (x10^nn)" after the trimmed title when the exponent is beyond -4..5.
std::string titleWithPower(std::string_view label, int exponent) {
    // Exponents covered by the fixed layouts leave the title unchanged. Otherwise the power shown
    // is exponent-3, matching TICLABEL's division by 10^(exponent-3), so it must be given the
    // exponent after TICLABEL has adjusted it.
    if (exponent >= -4 && exponent <= 5) return std::string(label);
    std::string text(textio::trimRight(label));
    text += " (x10^" + textio::fieldI(exponent - 3, 2) + ")";
    return text.substr(0, 512);
}

// A G-form tick value; the narrower precision when the wider gives asterisks.
std::string generalTick(double value) {
    std::string text = textio::fieldG(value, 11, 5);
    // The first format uses width 11 with 5 significant digits. A value that overflows the field
    // shows asterisks, so the second format tries 4 digits.
    if (text.find('*') != std::string::npos) text = textio::fieldG(value, 11, 4);
    return text;
}

// The y title, turned; written one character below the other where text
// cannot be turned (PostScript output).
void writeYTitle(std::string_view text, const ScreenPoint& origin, int ylen, int labelWidth) {
    const auto& m = graphicsState.current;
    const int n = static_cast<int>(textio::trimRight(text).size());
    const int x = origin.x - (labelWidth + 2) * m.charw;
    // TXTROTATE(1) reports whether turned text is available. When it is, the title is centred
    // along the axis using half its length, and turning is switched off again.
    if (TXTROTATE(1)) {
        TXTPOS(origin.y - ylen / 2 + (n / 2) * m.charw, x, text, n, 0);
        TXTROTATE(0);
        return;
    }
    // Without turned text, each character gets its own row, centred on the axis midpoint, and all
    // sit labelWidth+2 characters left of the axis.
    for (int k = 1; k <= n; ++k)
        TXTPOS(origin.y - m.charh - ylen / 2 + (k - n / 2) * m.charh, x, text.substr(k - 1, 1), 1,
               0);
}

// Holds the settings that differ between AXPLIN and AXPLT, passed to drawAxes.
struct AxesStyle {
    int tick = 0;            // tick length in pixels
    bool xExponent = false;  // x values by the range's exponent (else whole numbers)
    bool arrows = false;     // open axes with arrowheads, last tick values left out
    int xTitleBaseline = 0;  // below the origin
};

// Draws the x axis with its ticks, labels and title, then the y axis the same way. TICLABEL may
// move an exponent to a multiple of 3 and reports each label's width. Both titles use the adjusted
// exponent, and the y title uses the widest y label, so each title is written after its labels.
void drawAxes(int xlen, int ylen, const PlotScaling& s, int nx, int ny, const ScreenPoint& origin,
              std::string_view xlabel, std::string_view ylabel, bool grid, const AxesStyle& style) {
    const auto& m = graphicsState.current;
    const int x0 = origin.x, y0 = origin.y;
    const int t = style.tick;
    int width = 0;

    PLOT(y0, x0, 1);
    PLOT(y0, x0 + xlen, 0);
    int xExponent = style.xExponent ? rangeExponent(s.xmin, s.xmax) : 0;
    TICLABEL(y0, x0, s.xmin, "x", xExponent, width);
    // Tick i sits nint(i*xlen/nx) pixels along, capped at xlen, and its value inverts the scale.
    // For example, with xlen 400, nx 4, xscale 2 and xmin 0, tick 2 sits at 200 pixels and shows
    // 100.
    const double xStep = static_cast<double>(xlen) / nx;
    for (int i = 1; i <= nx; ++i) {
        const int xi = x0 + std::min(xlen, nint(i * xStep));
        const double value = i * xlen / (nx * s.xscale) + s.xmin;
        // The last tick gets no mark and no grid line. Its value is still labelled unless arrows
        // are wanted.
        if (i < nx) {
            // Grid lines are drawn in light grey across the whole plot, then the default
            // foreground comes back before the tick mark is drawn.
            if (grid) {
                SETFORECOLOUR(kLightGrey);
                PLOT(y0, xi, 1);
                PLOT(y0 - ylen, xi, 0);
                SETFORECOLOUR(colourTable.defaultForeground);
            }
            PLOT(y0, xi, 1);
            PLOT(y0 - t, xi, 0);
        }
        if (i < nx || !style.arrows) TICLABEL(y0, xi, value, "x", xExponent, width);
    }
    // A closed frame adds the right side and the top edge back to the y axis.
    if (!style.arrows) {
        PLOT(y0, x0 + xlen, 1);
        PLOT(y0 - ylen, x0 + xlen, 0);
        PLOT(y0 - ylen, x0, 0);
    }

    const std::string xTitle =
        style.xExponent ? titleWithPower(xlabel, xExponent) : std::string(xlabel);
    const int nX = static_cast<int>(textio::trimRight(xTitle).size());
    // The x title is centred on the axis, xTitleBaseline pixels below the origin.
    TXTPOS(y0 + style.xTitleBaseline, x0 - (nX / 2) * m.charw + xlen / 2, xTitle, nX, 0);

    int yExponent = rangeExponent(s.ymin, s.ymax);
    PLOT(y0, x0, 1);
    PLOT(y0 - ylen, x0, 0);
    // labelWidth tracks the widest y label plus one, which sets how far left the y title goes.
    int labelWidth = 0;
    TICLABEL(y0, x0, s.ymin, "y", yExponent, width);
    labelWidth = std::max(labelWidth, width + 1);
    const double yStep = static_cast<double>(ylen) / ny;
    for (int i = 1; i <= ny; ++i) {
        const int yi = y0 - std::min(ylen, nint(i * yStep));
        const double value = i * ylen / (ny * s.yscale) + s.ymin;
        if (i < ny) {
            if (grid) {
                SETFORECOLOUR(kLightGrey);
                PLOT(yi, x0, 1);
                PLOT(yi, x0 + xlen, 0);
                SETFORECOLOUR(colourTable.defaultForeground);
            }
            PLOT(yi, x0, 1);
            PLOT(yi, x0 + t, 0);
        }
        if (i < ny || !style.arrows) {
            TICLABEL(yi, x0, value, "y", yExponent, width);
            labelWidth = std::max(labelWidth, width + 1);
        }
    }
    // Arrowheads are three ticks long and one tick wide on each side, placed at the far end of
    // both axes.
    if (style.arrows) {
        ARROWS(y0, x0 + xlen, 3 * t, t, "x");
        ARROWS(y0 - ylen, x0, 3 * t, t, "y");
    }
    writeYTitle(titleWithPower(ylabel, yExponent), origin, ylen, labelWidth);
    // Both callers select the small font first; drawing ends with the large font selected.
    FNTSPC(graphicsState.largeSize);
}

// The points of a curve on the plot, each with its symbol, joined to the one
// before (pen > 0) where that one lies on the plot above ythresh and this one
// not below it; before point i, atPoint(i) may set the pen's colour.
template <class AtPoint>
void plotCurve(std::span<const double> x, std::span<const double> y, int n,
               const ScreenPoint& origin, int symbol, int size, const PlotScaling& scaling, int pen,
               double ythresh, AtPoint atPoint) {
    auto drawable = [&](int i) { return inTolerantRange(x[i], scaling) && !missing(y[i]); };
    for (int i = 0; i < n; ++i) {
        atPoint(i);
        if (!drawable(i)) continue;
        const ScreenPoint p = pixelOf(x[i], y[i], origin, scaling);
        // A missing previous value breaks the line whatever the threshold.
        const bool joined = i > 0 && !missing(y[i - 1]) && y[i - 1] > ythresh && y[i] >= ythresh &&
                            inStrictRange(x[i - 1], scaling);
        // Mode 0 draws from the previous pen position and mode 1 only moves, so a pen of 0 places
        // symbols with no lines. Example with ythresh 0 and values 2, -1, 3: the point at -1 gets
        // a symbol but no line to it, and there is none from it to 3, since -1 is not above 0.
        PLOT(p.y, p.x, joined && pen > 0 ? 0 : 1);
        drawSymbol(symbol, size, p);
    }
}

}  // namespace

void CURVPLT(std::span<const double> x, std::span<const double> y, int n, const ScreenPoint& origin,
             int symbol, int size, const PlotScaling& scaling, int pen, double ythresh) {
    // A negative pen draws dashed segments between consecutive points whose x values both lie
    // strictly in range. Symbols, the threshold and missing values play no part in this case.
    if (pen < 0) {
        for (int i = 1; i < n; ++i) {
            if (!inStrictRange(x[i - 1], scaling) || !inStrictRange(x[i], scaling)) continue;
            const ScreenPoint a = pixelOf(x[i - 1], y[i - 1], origin, scaling);
            const ScreenPoint b = pixelOf(x[i], y[i], origin, scaling);
            DSHLIN(a.y, a.x, b.y, b.x);
        }
        return;
    }
    // The per-point hook does nothing, so the current colour is used throughout.
    plotCurve(x, y, n, origin, symbol, size, scaling, pen, ythresh, [](int) {});
}

void AXPLIN(int xlen, int ylen, const PlotScaling& scaling, int nx, int ny,
            const ScreenPoint& origin, std::string_view xlabel, std::string_view ylabel,
            bool grid) {
    FNTSPC(graphicsState.smallSize);
    const auto& m = graphicsState.current;
    AxesStyle style;
    // Ticks are a quarter of a small-font character high, x values are whole numbers, and the
    // frame is closed.
    style.tick = m.charh / 4;
    style.xTitleBaseline = m.charh + m.ascent + 2;
    drawAxes(xlen, ylen, scaling, nx, ny, origin, xlabel, ylabel, grid, style);
}

void AXPLT(int xlen, int ylen, const PlotScaling& scaling, int nx, int ny,
           const ScreenPoint& origin, std::string_view xlabel, std::string_view ylabel, bool arrows,
           bool grid) {
    AxesStyle style;
    // The tick length comes from the font that is current before the small font is selected.
    style.tick = graphicsState.current.ascent / 4;
    FNTSPC(graphicsState.smallSize);
    const auto& m = graphicsState.current;
    style.xExponent = true;
    style.arrows = arrows;
    style.xTitleBaseline = m.ascent + m.lineSpacing;
    drawAxes(xlen, ylen, scaling, nx, ny, origin, xlabel, ylabel, grid, style);
}

// Exponents -4 to -1 give that many decimals, 0 gives a rounded whole number, and 1 gives the G
// form. Any other exponent is moved to a multiple of 3 and the value is divided by
// 10^(exponent-3). The moved exponent goes back to the caller, and width returns the label length.
void TICLABEL(int y, int x, double value, std::string_view orientation, int& exponent, int& width) {
    const bool alongX = orientation.substr(0, 1) == "x";
    if (!alongX && orientation.substr(0, 1) != "y")
        stopWithAlert("f-ticlabel/Wrong orientation argument");
    std::string text;
    switch (exponent) {
        case -4:
            text = textio::fieldF(value, 11, 4);
            break;
        case -3:
            text = textio::fieldF(value, 11, 3);
            break;
        case -2:
            text = textio::fieldF(value, 11, 2);
            break;
        case -1:
            text = textio::fieldF(value, 11, 1);
            break;
        case 0:
            text = textio::fieldI(std::llround(value), 11);
            break;
        case 1:
            text = generalTick(value);
            break;
        default: {
            const int remainder = exponent % 3;  // the sign of the exponent, as Fortran's MOD
            // Examples: 7 has remainder 1 and becomes 6, 8 has 2 and becomes 9, -5 has -2 and
            // becomes -6, and 9 stays. At exponent 6, a value of 4.2e6 is then written from 4200.
            if (remainder == 1 || remainder == -1)
                exponent -= remainder;
            else if (remainder == 2 || remainder == -2)
                exponent += remainder / 2;
            text = generalTick(value / std::pow(10.0, exponent - 3));
        }
    }
    // Leading and trailing blanks are removed, so an all-blank result gives an empty label of
    // width 0.
    const std::size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string()
                                      : std::string(textio::trimRight(text.substr(first)));
    width = static_cast<int>(text.size());
    const auto& m = graphicsState.current;
    // x labels are centred one character height below the tick, and y labels end one character
    // left of the axis.
    if (alongX)
        TXTPOS(y + m.charh, x - (width / 2) * m.charw, text, width, 0);
    else
        TXTPOS(y + m.charh / 4, x - (width + 1) * m.charw, text, width, 0);
}

// Missing values are skipped. If n is 0 or every value is missing, vmin stays 1e20 and vmax stays
// -1e20, leaving vmin greater than vmax.
void LIMITS(std::span<const double> values, int n, double& vmin, double& vmax) {
    vmin = 1e20;
    vmax = -1e20;
    for (int i = 0; i < n; ++i) {
        if (missing(values[i])) continue;
        vmin = std::min(vmin, values[i]);
        vmax = std::max(vmax, values[i]);
    }
}

void FRAMEPLT(std::string_view title, int& xlen, int& ylen, ScreenPoint& origin, int device) {
    const auto& m = graphicsState.current;
    const int W = graphicsState.W, H = graphicsState.H;
    // Devices 5 and 6 get a plot half the screen wide and five-eighths high. Others take
    // four-fifths of the width, with the height capped at that width; for example, W 1000 and H
    // 800 give xlen 800 and ylen min(500, 800)=500.
    if (device == 5 || device == 6) {
        ylen = (5 * H) / 8;
        xlen = (4 * W) / 8;
    } else {
        xlen = (8 * W) / 10;
        ylen = std::min((5 * H) / 8, xlen);
    }
    // The origin is the bottom-left corner, ylen plus five character heights down and an eighth of
    // the width plus one character in. The title is centred three character heights from the top
    // using the charwb width.
    origin = ScreenPoint{ylen + 5 * m.charh, W / 8 + m.charw};
    const int n = static_cast<int>(textio::trimRight(title).size());
    TXTPOS(3 * m.charh, W / 2 - (n * m.charwb) / 2, title, n, 1);
}

// Draws a fan of lines from the tip back length pixels, spread ±halfwidth across the axis. x
// arrows point right, and y arrows point up because their fan lies below the tip.
void ARROWS(int y, int x, int length, int halfwidth, std::string_view orientation) {
    if (orientation.substr(0, 1) == "x") {
        for (int k = -halfwidth; k <= halfwidth; ++k) {
            PLOT(y, x, 1);
            PLOT(y + k, x - length, 0);
        }
    } else if (orientation.substr(0, 1) == "y") {
        for (int k = halfwidth; k >= -halfwidth; --k) {
            PLOT(y, x, 1);
            PLOT(y + length, x + k, 0);
        }
    } else {
        stopWithAlert("f-arrow/Wrong orientation argument");
    }
}

// Draws or moves to one point by pen mode and adds its symbol. It then moves the pen back onto the
// point, so a following call continues from there.
void GPLOT(double x, double y, int pen, const ScreenPoint& origin, const PlotScaling& scaling,
           int symbol, int size) {
    if (!inTolerantRange(x, scaling) || missing(y)) return;
    const ScreenPoint p = pixelOf(x, y, origin, scaling);
    PLOT(p.y, p.x, pen);
    drawSymbol(symbol, size, p);
    PLOT(p.y, p.x, 1);
}

void PLTDASH(double x1, double y1, double x2, double y2, int, const ScreenPoint& origin,
             const PlotScaling& scaling) {
    // Both x values must lie strictly in range. The dashed segment runs from the second point to
    // the first.
    if (!inStrictRange(x1, scaling) || !inStrictRange(x2, scaling)) return;
    const ScreenPoint a = pixelOf(x2, y2, origin, scaling);
    const ScreenPoint b = pixelOf(x1, y1, origin, scaling);
    DSHLIN(a.y, a.x, b.y, b.x);
}

void CURVPLTGRADED(std::span<const double> x, std::span<const double> y, int n,
                   const ScreenPoint& origin, int symbol, int size, const PlotScaling& scaling,
                   int pen, std::span<const double> z, int ncolours, double ythresh) {
    // A negative pen or no points falls back to CURVPLT with no colouring.
    if (pen < 0 || n < 1) {
        CURVPLT(x, y, n, origin, symbol, size, scaling, pen, ythresh);
        return;
    }
    double zmin = z[0], zmax = z[0];
    for (int i = 1; i < n; ++i) {
        zmin = std::min(zmin, z[i]);
        zmax = std::max(zmax, z[i]);
    }
    // A constant z gets a span of 1, so the band formula never divides by zero and every point
    // falls in band 1.
    if (zmax <= zmin) zmax = zmin + 1.0;
    // Every point, drawn or not, sets the colour of its band of z.
    plotCurve(x, y, n, origin, symbol, size, scaling, pen, ythresh, [&](int i) {
        // band = floor((z-zmin)*ncolours/span)+1, capped at ncolours. For example, with ncolours 5
        // and z from 0 to 10, z 4 gives band 3, and z 10 gives 6, capped to 5.
        const int band = static_cast<int>((z[i] - zmin) * ncolours / (zmax - zmin)) + 1;
        // Palette entry k is user colour FixedColourCount + k.
        SETFORECOLOUR(MYGRAPHDATA::FixedColourCount + std::min(ncolours, band));
    });
}

void DRAWGRADEDLEGEND(int xlen, int ylen, const ScreenPoint& origin, int ncolours,
                      std::string_view title) {
    const auto& m = graphicsState.current;
    const int left = origin.x + xlen - m.lineSpacing;
    int top = origin.y - ylen + m.charw;
    // Squares stack downward from colour ncolours+28 to colour 29, so with ncolours 5 the top
    // square is colour 33 and the bottom one is 29.
    for (int c = ncolours + 28; c >= 29; --c) {
        SETBACKCOLOUR(c);
        RECPLT(1, ScreenRect{top, left, top + m.charh, left + m.charh});
        top += m.charh;
    }
    SETFORECOLOUR(colourTable.defaultForeground);
    SETBACKCOLOUR(colourTable.defaultBackground);
    const int n = static_cast<int>(textio::trimRight(title).size());
    if (n == 0) return;
    const int x = left + m.charh - m.lineSpacing;
    // The title is written turned alongside the squares only where text can be turned; otherwise
    // the legend has no title.
    if (TXTROTATE(1)) {
        TXTPOS(origin.y - ylen + (n + 1) * m.charw, x, title, n, 0);
        TXTROTATE(0);
    }
}
