// Plot axes: NICEAXES (both), GETNICEAXISBOUNDS, DRAWAXES, TICLABEL, the panel
// title and the general x-y panel DRAWPLOT.
//
// Outward rounding (NICEAXES): an empty range [v, v] becomes [v - 10, v + 10];
// d = max(nTicks - 2, 2) steps; the raw step (max - min)/d is rounded to one
// significant digit (7.5 -> 8, 0.37 -> 0.4, possibly 10 p); the ends go out
// to whole steps (floor and ceiling in double precision, so ends of any size
// stay exact multiples); nTicks becomes the interior tick count. The form
// manager module's IOTOOLSLIB::NICEAXES rounds the same way to steps of its
// own table, in place.
//
// Axis exponent (DRAWAXES): e = nint(log10(largest |end|)); within -5..5 it
// becomes min(e - 3, 0), so ranges up to about 3000 are labelled in plain
// numbers with as many decimals as the magnitude needs.
#include "forms/plot_axes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/plot_curves.h"
#include "forms/plot_panel.h"
#include "forms/test_interface.h"
#include "forms_state.h"
#include "plot_drawing.h"
#include "textio/fixed_format.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/text.h"
#include "toolkit/vocabulary.h"

namespace PLOTUTILSMOD {

using detail::nint;
using MYGRAPHDATA::colourTable;
using MYGRAPHDATA::graphicsState;

namespace {

using toolkit::kBlack;
using toolkit::kLightGrey;
constexpr int kAxisLabelLength = 256;

int axisExponent(double end1, double end2) {
    const double largest = std::max(std::fabs(end1), std::fabs(end2));
    int e = largest > 0.0 && std::isfinite(largest) ? nint(std::log10(largest)) : 0;
    if (-5 <= e && e <= 5) e = std::min(e - 3, 0);
    return e;
}

// A multiple of 3: upwards from remainder 2, downwards from remainder 1 (for
// negative exponents by magnitude).
int roundedExponent(int e) {
    if (e >= 2 || e <= -6) {
        const int sign = e < 0 ? -1 : 1;
        int magnitude = sign * e;
        if (magnitude % 3 == 1) --magnitude;
        if (magnitude % 3 == 2) ++magnitude;
        return sign * magnitude;
    }
    return e;
}

std::string general(double v) {
    std::string text = textio::fieldG(v, 11, 5);
    if (text.find('*') != std::string::npos) text = textio::fieldG(v, 11, 4);
    return text;
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The label with the power of ten its tick labels leave out.
std::string labelWithSuffix(std::string_view label, int exponent) {
    std::string text(label.substr(0, NCHAR(label)));
    if (exponent >= 6) text += " (x10^" + textio::fieldI(exponent - 3, 2) + ")";
    if (exponent <= -6) text += " (x10^" + textio::fieldI(exponent + 3, 2) + ")";
    return text.substr(0, kAxisLabelLength);
}

// The steps a range is rounded out to. Both are fixed by their callers'
// interfaces: the draw operations lay their ticks out from the count that
// one significant digit gives back, and the form manager module's
// NICEAXES keeps the steps of its own table.
enum class AxisSteps {
    // About nTicks - 2 steps of one significant digit, an empty range
    // widened first; nTicks becomes the interior tick count.
    OneDigit,
    // About nTicks + 1 steps of 0.2, 0.25, 0.3, 0.4, 0.5, 0.6, 0.7, 0.75,
    // 0.8, 0.9 or 1 times a power of ten; nTicks stays. The caller passes
    // max > min.
    Table,
};

double oneDigitStep(double& min, double& max, int nTicks) {
    if (min == max) {
        min -= 10.0;
        max += 10.0;
    }
    const int d = nTicks <= 2 ? 2 : nTicks - 2;
    const double step = (max - min) / d;
    const double p = std::pow(10.0, std::floor(std::log10(step)));
    return p * std::trunc(step / p + 0.5);
}

double tableStep(double min, double max, int intervals) {
    const double rawStep = (max - min) / (intervals + 1);
    const double power = std::pow(10.0, std::ceil(std::log10(rawStep)));
    const double b = rawStep / power;  // in (0.1, 1]
    constexpr std::array<double, 11> kMantissas = {0.2, 0.25, 0.3, 0.4, 0.5, 0.6,
                                                   0.7, 0.75, 0.8, 0.9, 1.0};
    const auto nice =
        std::find_if(kMantissas.begin(), kMantissas.end(), [b](double m) { return m >= b; });
    return (nice != kMantissas.end() ? *nice : 1.0) * power;
}

// min and max out to whole steps.
void roundOutward(double& min, double& max, int& nTicks, AxisSteps steps) {
    const double step =
        steps == AxisSteps::OneDigit ? oneDigitStep(min, max, nTicks) : tableStep(min, max, nTicks);
    min = std::floor(min / step) * step;
    max = std::ceil(max / step) * step;
    if (steps == AxisSteps::OneDigit) nTicks = nint((max - min) / step) - 1;
}

// The one axis rounding: the chosen axis of requested rounded out into drawn
// (with setEnds only the flagged ends: min, max), and drawn's scale of that
// axis lengthPixels / (max - min). requested and drawn may be one record.
void roundAxis(bool alongX, int lengthPixels, int& nTicks, AxisSteps steps,
               const PlotScaling& requested, PlotScaling& drawn,
               std::optional<std::pair<bool, bool>> setEnds) {
    double min = alongX ? requested.xmin : requested.ymin;
    double max = alongX ? requested.xmax : requested.ymax;
    roundOutward(min, max, nTicks, steps);
    double& drawnMin = alongX ? drawn.xmin : drawn.ymin;
    double& drawnMax = alongX ? drawn.xmax : drawn.ymax;
    if (!setEnds || setEnds->first) drawnMin = min;
    if (!setEnds || setEnds->second) drawnMax = max;
    (alongX ? drawn.xscale : drawn.yscale) = lengthPixels / (drawnMax - drawnMin);
}

}  // namespace

void GETNICEAXISBOUNDS(double& min, double& max, int& nTicks) {
    roundOutward(min, max, nTicks, AxisSteps::OneDigit);
}

void NICEAXES(std::string_view axis, int lengthPixels, int& nTicks, const PlotScaling& requested,
              PlotScaling& drawn, std::optional<std::pair<bool, bool>> setEnds) {
    roundAxis(axis == "X", lengthPixels, nTicks, AxisSteps::OneDigit, requested, drawn, setEnds);
}

namespace {

// A tick label's text by the axis's exponent (rounded in place first).
std::string tickText(double value, int& exponent) {
    exponent = roundedExponent(exponent);
    std::string text;
    if (exponent == 0)
        text = textio::fieldI(std::llround(std::clamp(value, -1e15, 1e15)), 11);
    else if (-5 <= exponent && exponent <= -1)
        text = textio::fieldF(value, 11, -exponent);
    else if (exponent == 1)
        text = general(value);
    else if (exponent >= 2)
        text = general(value / std::pow(10.0, exponent - 3));
    else
        text = general(value / std::pow(10.0, exponent + 3));
    return trimmed(text.substr(0, 30));
}

// An axis title cut to the characters that fit along length pixels.
std::string fitted(const std::string& text, int length, int charWidth) {
    const int fit = charWidth > 0 ? std::max(0, length / charWidth) : 0;
    return text.substr(0, static_cast<std::size_t>(fit));
}

// An axis title in the lines it takes along length pixels: one when it fits,
// else two broken at a blank, where both lines fit the one that makes the
// longer of them shortest, else after as many words as the first line takes;
// what still does not fit (a first word longer than a line, a third line) is
// cut.
std::vector<std::string> titleLines(const std::string& text, int length, int charWidth) {
    const std::size_t fit = fitted(text, length, charWidth).size();
    if (text.size() <= fit) return {text};
    std::string first, rest;
    std::size_t longest = std::string::npos;
    for (std::size_t blank = text.find(' '); blank != std::string::npos;
         blank = text.find(' ', blank + 1)) {
        const std::string before = trimmed(text.substr(0, blank));
        const std::string after = trimmed(text.substr(blank + 1));
        if (before.empty() || after.empty() || before.size() > fit) continue;
        const bool bothFit = after.size() <= fit;
        const std::size_t longer = bothFit ? std::max(before.size(), after.size()) : fit + 1;
        // Where no break lets both fit, the last that lets the first fit.
        if (longer < longest || (!bothFit && longer == longest)) {
            first = before;
            rest = after;
            longest = longer;
        }
    }
    if (first.empty()) return {text.substr(0, fit)};
    return {first, rest.substr(0, fit)};
}

// The axis titles as last written, for tests.
constexpr std::size_t kTitlesKept = 100;
std::deque<IOTOOLSLIB::test_interface::AxisTitle>& titlesWritten() {
    static std::deque<IOTOOLSLIB::test_interface::AxisTitle> written;
    return written;
}
const toolkit::detail::RegisteredReset titlesWrittenReset{IOTOOLSLIB::detail::formsResets(),
                                                          [] { titlesWritten().clear(); }};

void noteTitle(IOTOOLSLIB::test_interface::AxisTitle title) {
    if (titlesWritten().size() == kTitlesKept) titlesWritten().pop_front();
    titlesWritten().push_back(std::move(title));
}

}  // namespace

void TICLABEL(int y, int x, double value, std::string_view axis, int& exponent, int& length) {
    const bool alongX = axis == "x" || axis == "X";
    if (!alongX && axis != "y" && axis != "Y") FATAL_ERROR("f-ticlabel/Wrong orientation argument");
    const std::string text = tickText(value, exponent);
    length = static_cast<int>(text.size());
    const auto& m = graphicsState.current;
    if (alongX)
        TXTPOS(y + m.lineSpacing, x - (length * m.charw) / 2, text, length, 0);
    else
        TXTPOS(y + m.charh / 4, x - (length + 2) * m.charw, text, length, 0);
}

void DRAWAXES(int xLength, int yLength, const PlotScaling& s, int xAxisMode, int nx, int ny,
              const ScreenPoint& origin, std::string_view xLabel, std::string_view yLabel,
              bool grid) {
    FNTSPC(graphicsState.smallSize);
    const auto& m = graphicsState.current;
    const int h = m.charh, w = m.charw, tick = m.charh / 2;
    const int row0 = origin.y, column0 = origin.x;
    nx = std::max(nx, 1);
    ny = std::max(ny, 1);

    int exponent = xAxisMode == 1 ? 0 : axisExponent(s.xmin, s.xmax);
    PLOT(row0, column0, 1);
    PLOT(row0, column0 + xLength, 0);
    int length = 0;
    // A tick label that would run into the one before it is left out; its
    // tick stays. So on the y axis, a label closer than a line to the last.
    int labelsEnd = std::numeric_limits<int>::min() / 2;
    for (int i = 0; i <= nx; ++i) {
        const int c = column0 + std::min(xLength, nint(static_cast<double>(i) * xLength / nx));
        const double value = static_cast<double>(xLength) * i / (nx * s.xscale) + s.xmin;
        if (grid && 0 < i && i < nx) {
            SETFORECOLOUR(kLightGrey);
            PLOT(row0, c, 1);
            PLOT(row0 - yLength, c, 0);
            SETFORECOLOUR(colourTable.defaultForeground);
        }
        PLOT(row0, c, 1);
        PLOT(row0 + tick, c, 0);
        length = static_cast<int>(tickText(value, exponent).size());
        const int left = c - (length * w) / 2;
        if (left < labelsEnd + w) continue;
        TICLABEL(row0, c, value, "x", exponent, length);
        labelsEnd = left + length * w;
    }
    // The x title under its tick labels, centred on the axis and kept within
    // the panel's margins beside it (below the y tick labels and title), a
    // character clear of the panel's edges.
    {
        const int left = column0 - (detail::kCellsLeft - 1) * w;
        const int right = column0 + xLength + (detail::kCellsRight - 1) * w;
        const std::string xText = fitted(labelWithSuffix(xLabel, exponent), right - left, w);
        const int xn = static_cast<int>(xText.size());
        const int y = row0 + m.lineSpacing + m.ascent + 2;
        const int x =
            std::max(std::min(column0 + xLength / 2 - (xn / 2) * w, right - xn * w), left);
        TXTPOS(y, x, xText, xn, 0);
        noteTitle({'x', {{xText, y, x}}});
    }

    exponent = axisExponent(s.ymin, s.ymax);
    PLOT(row0, column0, 1);
    PLOT(row0 - yLength, column0, 0);
    int widest = std::max(0, length + 1);
    int lastLabelRow = std::numeric_limits<int>::max() / 2;
    for (int i = 0; i <= ny; ++i) {
        const int r = row0 - std::min(yLength, nint(static_cast<double>(i) * yLength / ny));
        const double value = static_cast<double>(yLength) * i / (ny * s.yscale) + s.ymin;
        if (grid && 0 < i && i < ny) {
            SETFORECOLOUR(kLightGrey);
            PLOT(r, column0, 1);
            PLOT(r, column0 + xLength, 0);
            SETFORECOLOUR(colourTable.defaultForeground);
        }
        PLOT(r, column0, 1);
        PLOT(r, column0 - tick, 0);
        if (r > lastLabelRow - h) continue;
        TICLABEL(r, column0, value, "y", exponent, length);
        widest = std::max(widest, length + 1);
        lastLabelRow = r;
    }
    // The y title runs along the axis, left of its tick labels, and on into
    // the margin and the window's heading line above it and down to the x
    // tick labels' line, where nothing else is written: a title longer than
    // that takes a second line left of the first (turned text reads upwards,
    // its first line on the left); each line is centred on the axis and kept
    // within that run, never over the titles above or the x title below.
    const int top = row0 - yLength - detail::kLinesAbove * h - m.lineSpacing;
    const int bottom = row0 + m.lineSpacing;
    const std::string yLabelText = labelWithSuffix(yLabel, exponent);
    const int yColumn = column0 - (widest + 2) * w;
    if (TXTROTATE(1)) {
        const auto yLines = titleLines(yLabelText, bottom - top, w);
        IOTOOLSLIB::test_interface::AxisTitle yTitle{'y', {}};
        for (std::size_t k = 0; k < yLines.size(); ++k) {
            const std::string& line = yLines[k];
            const int yn = static_cast<int>(line.size());
            const int x = yColumn - static_cast<int>(yLines.size() - 1 - k) * (h + 2);
            const int start =
                std::max(std::min(row0 + (yn / 2) * w - yLength / 2, bottom), top + yn * w);
            TXTPOS(start, x, line, NCHAR(line), 0);
            yTitle.lines.push_back({line, start, x});
        }
        TXTROTATE(0);
        noteTitle(std::move(yTitle));
    } else {
        // Text cannot be turned: one character below the other, as many as
        // the axis takes.
        const std::string yText = fitted(yLabelText, yLength, w);
        const int yn = static_cast<int>(yText.size()), half = yn / 2;
        for (int k = 1; k <= yn; ++k)
            TXTPOS(row0 - yLength / 2 - h * (half - k + 1), yColumn,
                   std::string_view(yText).substr(k - 1, 1), 1, 0);
    }

    PLOT(row0, column0 + xLength, 1);
    PLOT(row0 - yLength, column0 + xLength, 0);
    PLOT(row0 - yLength, column0, 0);
    FNTSPC(graphicsState.largeSize);
}

void detail::noteCurves(MYPLOTTYPE& panel, std::span<const MYCURVTYPE> curves) {
    panel.nCurves = static_cast<int>(curves.size());
    panel.maxPoints = 0;
    for (const MYCURVTYPE& curve : curves)
        panel.maxPoints = std::max(panel.maxPoints, detail::pointCount(curve));
}

void detail::drawPanelTitle(const MYPLOTTYPE& panel) {
    FNTSPC(graphicsState.largeSize);
    SETFORECOLOUR(panel.titleColour);
    const auto& m = graphicsState.current;
    const ScreenRect& area = panel.dataRect;
    const int length = NCHAR(panel.title);
    const int offset = (area.right - area.left) / 2 - (length * m.charwb) / 2;
    const int start = offset > 0 ? area.left + offset : area.left;
    int n = length;
    if (start + length * m.charwb > area.right) n = std::max(0, (area.right - start) / m.charwb);
    TXTPOS(area.top - (3 * m.charh) / 4, start, panel.title, n, 1);
    FNTSPC(graphicsState.smallSize);
}

void detail::sayNothingToDraw(const MYPLOTTYPE& panel, std::string_view text) {
    const ScreenRect& area = panel.dataRect;
    RECPLT(0, area);
    FNTSPC(graphicsState.smallSize);
    const auto& m = graphicsState.current;
    const int n =
        std::clamp((area.right - area.left) / m.charw - 1, 0, static_cast<int>(text.size()));
    TXTPOS((area.top + area.bottom) / 2 + m.ascent / 2,
           (area.left + area.right) / 2 - (n * m.charw) / 2, text, n, 0);
}

void MYPLOTTYPE::DRAWPLOT(std::span<const MYCURVTYPE> curves, bool zColour) {
    drawing = false;
    detail::noteCurves(*this, curves);
    SETFORECOLOUR(kBlack);
    if (!detail::hasDataArea(*this)) {
        drawing = true;
        return;
    }
    drawnScaling = requestedScaling;
    int ny = std::min(maxPoints - 2, 9);
    NICEAXES("Y", dataHeight, ny, requestedScaling, drawnScaling);
    const ScreenPoint origin{originRow, originColumn};
    if (xAxisMode == 0) {
        int nx = std::min(maxPoints - 2, 9);
        NICEAXES("X", dataWidth, nx, requestedScaling, drawnScaling);
        DRAWAXES(dataWidth, dataHeight, drawnScaling, xAxisMode, nx + 1, ny + 1, origin, xLabel,
                 yLabel, true);
    } else if (xAxisMode == 1) {
        // Steps are drawn as requested; an empty step range has no scale.
        if (!(drawnScaling.xmax > drawnScaling.xmin)) {
            detail::sayNothingToDraw(*this, "Nothing to draw: the x range is empty");
            if (NCHAR(title) > 0) detail::drawPanelTitle(*this);
            SETFORECOLOUR(kBlack);
            drawing = true;
            return;
        }
        drawnScaling.xscale = dataWidth / (drawnScaling.xmax - drawnScaling.xmin);
        DRAWAXES(dataWidth, dataHeight, drawnScaling, xAxisMode, std::min(maxPoints - 1, 10),
                 ny + 1, origin, xLabel, yLabel, true);
    }
    if (zColour) DRAWGRADEDLEGEND(*this, zLabel);
    for (const MYCURVTYPE& curve : curves) {
        SETFORECOLOUR(curve.curveColour);
        // Symbols of a curve far denser than the pixels it covers only blot.
        int within = 0;
        for (int k = 0; k < detail::pointCount(curve); ++k)
            within += drawnScaling.xmin <= curve.x[k] && curve.x[k] <= drawnScaling.xmax;
        const bool thin = thinningAllowed && symbolThinning == 1 && within > 10 * dataWidth;
        detail::drawCurve(*this, curve, zColour, !thin);
    }
    if (NCHAR(title) > 0) detail::drawPanelTitle(*this);
    SETFORECOLOUR(kBlack);
    drawing = true;
}

}  // namespace PLOTUTILSMOD

namespace IOTOOLSLIB {

void NICEAXES(std::string_view axis, int length, int intervals, PlotScaling& scaling,
              std::optional<std::array<bool, 2>> adjust) {
    // Its axis is one character, which the first of the text stands for.
    const bool alongX = !axis.empty() && axis[0] == 'X';
    std::optional<std::pair<bool, bool>> setEnds;
    if (adjust) setEnds = std::pair{(*adjust)[0], (*adjust)[1]};
    PLOTUTILSMOD::roundAxis(alongX, length, intervals, PLOTUTILSMOD::AxisSteps::Table, scaling,
                            scaling, setEnds);
}

}  // namespace IOTOOLSLIB

namespace IOTOOLSLIB::test_interface {

std::vector<AxisTitle> axisTitlesWritten() {
    const auto& written = PLOTUTILSMOD::titlesWritten();
    return {written.begin(), written.end()};
}

}  // namespace IOTOOLSLIB::test_interface
