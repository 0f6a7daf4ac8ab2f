// Setting up plot panels and curves: SETPLOTPARS, SETMYCURV and the palettes.
//
// The requested range taken from curves: the smallest and largest finite x
// and y over every curve's points; an axis whose values are all equal is
// widened upwards to max(1.05 max, 0.05); bounds can only widen it. Curves
// without a single point give the range 0 to 1 (before the bounds), so a
// panel set up from empty curves draws a frame instead of an inverted range.
#include "forms/plot_panel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "forms_state.h"
#include "plot_drawing.h"
#include "toolkit/colours.h"
#include "toolkit/graphics_state.h"
#include "toolkit/vocabulary.h"

namespace PLOTUTILSMOD {

namespace {

constexpr PaletteColour kDefaultPalette[] = {{244, 244, 255}, {153, 153, 255}, {102, 102, 255},
                                             {51, 51, 255},   {0, 0, 255},     {0, 0, 204},
                                             {0, 0, 153},     {0, 0, 102},     {0, 0, 51}};
constexpr PaletteColour kReds[] = {{255, 204, 204}, {255, 153, 153}, {255, 102, 102},
                                   {255, 51, 51},   {255, 0, 0},     {204, 0, 0},
                                   {153, 0, 0},     {102, 0, 0},     {51, 0, 0}};
constexpr PaletteColour kBlues[] = {{224, 224, 255}, {153, 153, 255}, {102, 102, 255},
                                    {51, 51, 255},   {0, 0, 255},     {0, 0, 204},
                                    {0, 0, 153},     {0, 0, 102},     {0, 0, 51}};
// The straight ramp from (20, 0, 229) to (174, 191, 0) in ten steps, truncated.
constexpr PaletteColour kBlueToOlive[] = {
    {20, 0, 229},   {35, 19, 206},  {50, 38, 183},  {66, 57, 160},  {81, 76, 137}, {97, 95, 114},
    {112, 114, 91}, {127, 133, 68}, {143, 152, 45}, {158, 171, 22}, {174, 191, 0}};
constexpr PaletteColour kBlueToYellow[] = {
    {19, 0, 229}, {87, 0, 225}, {152, 0, 221}, {214, 0, 217}, {213, 0, 152}, {210, 0, 86},
    {206, 0, 23}, {202, 38, 0}, {198, 97, 0},  {194, 153, 0}, {174, 191, 0}};

// The first SETPLOTPARS of a run resets its panel, as one that asks for it does.
bool firstSetUp = true;
const toolkit::detail::RegisteredReset firstSetUpReset{IOTOOLSLIB::detail::formsResets(),
                                                       [] { firstSetUp = true; }};

std::string fieldText(std::string_view text) {
    return std::string(text.substr(0, PlotTextLength));
}

// Replaces every user colour by the palette's, entry k becoming colour 28 + k.
void addPalette(MYPLOTTYPE& panel, std::span<const PaletteColour> palette) {
    DELETEALLUSERCOLOURS();
    panel.paletteSize = static_cast<int>(palette.size());
    for (std::size_t k = 0; k < palette.size(); ++k)
        panel.paletteIndex[k] = ADDCOLOUR(palette[k].red, palette[k].green, palette[k].blue);
}

void resetPanel(MYPLOTTYPE& panel) {
    panel.paletteIndex.fill(0);
    panel.xLabel.clear();
    panel.yLabel.clear();
    panel.zLabel.clear();
    panel.title.clear();
    panel.xAxisMode = 0;
    panel.titleColour = toolkit::kRed;
    panel.missingValue = -1e20;
    panel.thinningAllowed = true;
    panel.symbolThinning = 0;
    addPalette(panel, DefaultPlotPalette());
}

void layOut(MYPLOTTYPE& panel, const ScreenRect& window) {
    const auto& font = MYGRAPHDATA::graphicsState.current;
    const int h = font.charh, w = font.charw;
    panel.dataWidth = window.right - window.left - (detail::kCellsLeft + detail::kCellsRight) * w;
    panel.dataHeight = window.bottom - window.top - (detail::kLinesAbove + detail::kLinesBelow) * h;
    panel.originColumn = window.left + detail::kCellsLeft * w;
    panel.originRow = window.bottom - detail::kLinesBelow * h;
    panel.dataRect = ScreenRect{panel.originRow - panel.dataHeight, panel.originColumn,
                                panel.originRow, panel.originColumn + panel.dataWidth};
}

// Pixels per unit of a range drawn over a length of pixels. The program
// traps a division by zero: an empty range gets an infinite scale without
// one (it is only ever stored; the draw operations widen empty ranges).
double scaleOf(int pixels, double low, double high) {
    if (high == low) return std::numeric_limits<double>::infinity();
    return pixels / (high - low);
}

void request(MYPLOTTYPE& panel, const PlotRange& r) {
    panel.requestedScaling = PlotScaling{scaleOf(panel.dataWidth, r.xmin, r.xmax),
                                         scaleOf(panel.dataHeight, r.ymin, r.ymax),
                                         r.xmin,
                                         r.ymin,
                                         r.xmax,
                                         r.ymax};
}

// The smallest and largest finite value of one coordinate over the curves;
// 0 to 1 when there is none, max raised when all are equal.
void spanOf(std::span<const MYCURVTYPE> curves, const std::vector<double> MYCURVTYPE::*values,
            double& low, double& high) {
    low = std::numeric_limits<double>::max();
    high = -std::numeric_limits<double>::max();
    bool any = false;
    for (const MYCURVTYPE& curve : curves)
        for (int k = 0; k < curve.nPoints; ++k) {
            const double v = (curve.*values)[k];
            if (!std::isfinite(v)) continue;
            low = std::min(low, v);
            high = std::max(high, v);
            any = true;
        }
    if (!any) {
        low = 0.0;
        high = 1.0;
    } else if (low == high) {
        high = std::max(1.05 * high, 0.05);
    }
}

PlotRange rangeOfCurves(std::span<const MYCURVTYPE> curves, const MYPLOTTYPE::Settings& s) {
    PlotRange r;
    spanOf(curves, &MYCURVTYPE::x, r.xmin, r.xmax);
    spanOf(curves, &MYCURVTYPE::y, r.ymin, r.ymax);
    if (s.xMinBound) r.xmin = std::min(*s.xMinBound, r.xmin);
    if (s.xMaxBound) r.xmax = std::max(*s.xMaxBound, r.xmax);
    if (s.yMinBound) r.ymin = std::min(*s.yMinBound, r.ymin);
    if (s.yMaxBound) r.ymax = std::max(*s.yMaxBound, r.ymax);
    return r;
}

}  // namespace

std::span<const PaletteColour> DefaultPlotPalette() {
    return kDefaultPalette;
}

std::span<const PaletteColour> PlotPalette(int palette) {
    switch (palette) {
        case 1:
            return kReds;
        case 2:
            return kBlues;
        case 3:
            return kBlueToOlive;
        default:
            return kBlueToYellow;
    }
}

void MYPLOTTYPE::SETPLOTPARS(const Settings& s) {
    if (s.reset || firstSetUp) {
        resetPanel(*this);
        firstSetUp = false;
    }
    if (s.title) title = fieldText(*s.title);
    if (s.titleColour) titleColour = *s.titleColour;
    if (s.windowRect) layOut(*this, *s.windowRect);
    if (s.range) request(*this, *s.range);
    if (s.curves) request(*this, rangeOfCurves(*s.curves, s));
    if (s.palette) addPalette(*this, PlotPalette(*s.palette));
    if (s.xLabel) xLabel = fieldText(*s.xLabel);
    if (s.yLabel) yLabel = fieldText(*s.yLabel);
    if (s.zLabel) zLabel = fieldText(*s.zLabel);
    if (s.xAxisMode) xAxisMode = *s.xAxisMode;
    if (s.symbolThinning) symbolThinning = *s.symbolThinning;
}

void MYCURVTYPE::SETMYCURV(const Settings& s) {
    if (s.free) {
        // A curve without arrays has no points: nothing may read past them.
        x = {};
        y = {};
        z = {};
        nPoints = 0;
    }
    if (s.nPoints) {
        nPoints = std::max(*s.nPoints, 0);
        x.assign(nPoints, 0.0);
        y.assign(nPoints, 0.0);
        z.assign(nPoints, 0.0);
        curveStyle = 0;
        symbolId = 0;
        symbolSize = 8;
        curveColour = toolkit::kBlack;
    }
    if (s.curveStyle) curveStyle = *s.curveStyle;
    if (s.symbolId) symbolId = *s.symbolId;
    if (s.symbolSize) symbolSize = *s.symbolSize;
    if (s.curveColour) curveColour = *s.curveColour;
    auto copy = [](std::vector<double>& to, std::span<const double> from) {
        std::copy_n(from.begin(), std::min(to.size(), from.size()), to.begin());
    };
    if (s.x) copy(x, *s.x);
    if (s.y) copy(y, *s.y);
    if (s.z) copy(z, *s.z);
}

}  // namespace PLOTUTILSMOD
