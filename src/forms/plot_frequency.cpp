// The histogram and the two-dimensional frequency plot of weighted samples.
//
// Bins: nBins + 1 of equal width over the drawn range of an axis; a value v
// falls in bin min(trunc((nBins + 1)(v - min)/(max - min)), nBins), so a value
// at the drawn maximum lands in the last bin. Values outside the drawn range
// (after a zoom) are left out, as are samples whose weight is not positive.
// The histogram is a density (its bars enclose an area of 1); the frequency
// plot is scaled to its fullest cell, which gets the last palette entry.
// A panel where no sample counts is outlined with a line saying so.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "forms/plot_axes.h"
#include "forms/plot_panel.h"
#include "plot_drawing.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/text.h"
#include "toolkit/vocabulary.h"

namespace PLOTUTILSMOD {

using detail::nint;

namespace {

using toolkit::kBlack;
using toolkit::kBlue;
using toolkit::kWhite;
constexpr int kFirstUserColour = MYGRAPHDATA::FixedColourCount + 1;
constexpr std::string_view kNoSamples = "No samples of positive weight in this range";

// The bin of v among bins of equal width over [min, max]; none outside.
std::optional<std::size_t> binOf(double v, double min, double max, std::size_t bins) {
    if (!(min <= v && v <= max)) return std::nullopt;
    const double at = static_cast<double>(bins) * (v - min) / (max - min);
    return std::min(static_cast<std::size_t>(std::max(at, 0.0)), bins - 1);
}

std::size_t binCount(int nBins) {
    return static_cast<std::size_t>(std::max(nBins, 0)) + 1;
}

// The weight a sample counts with; none for a weight that is not positive.
std::optional<double> weightOf(const std::vector<double>& weights, int k, bool weighted) {
    const double w = weighted ? weights[k] : 1.0;
    if (!(w > 0.0)) return std::nullopt;
    return w;
}

// What both operations do first: the curves noted, black ink, the drawn range
// set back to the requested one, nTicks for both axes. False, with the panel
// marked drawn, when it has no data area to draw in.
bool begin(MYPLOTTYPE& panel, std::span<const MYCURVTYPE> curves, int& nTicks) {
    panel.drawing = false;
    detail::noteCurves(panel, curves);
    nTicks = std::min(panel.maxPoints - 2, 5);
    SETFORECOLOUR(kBlack);
    panel.drawing = !detail::hasDataArea(panel);
    panel.drawnScaling = panel.requestedScaling;
    return !panel.drawing;
}

// The frame of the data area, the message of an empty panel, the title.
void finishPanel(MYPLOTTYPE& panel, bool empty) {
    SETFORECOLOUR(kBlack);
    SETBACKCOLOUR(kWhite);
    if (empty)
        detail::sayNothingToDraw(panel, kNoSamples);
    else
        RECPLT(0, panel.dataRect);
    if (NCHAR(panel.title) > 0) detail::drawPanelTitle(panel);
    SETFORECOLOUR(kBlack);
    panel.drawing = true;
}

}  // namespace

void MYPLOTTYPE::DRAWHISTOGRAM(std::span<const MYCURVTYPE> curves, int nBins, bool weighted) {
    int nx = 0;
    if (!begin(*this, curves, nx)) return;
    int ny = nx;
    NICEAXES("X", dataWidth, nx, requestedScaling, drawnScaling);
    const double xmin = drawnScaling.xmin, xmax = drawnScaling.xmax;

    const std::size_t bins = binCount(nBins);
    std::vector<double> density(bins, 0.0);
    double total = 0.0;
    for (const MYCURVTYPE& curve : curves)
        for (int k = 0; k < detail::pointCount(curve); ++k) {
            const auto weight = weightOf(curve.y, k, weighted);
            const auto bin = binOf(curve.x[k], xmin, xmax, bins);
            if (!weight || !bin) continue;
            density[*bin] += *weight;
            total += *weight;
        }
    const bool empty = !(total > 0.0);
    double largest = 0.0;
    if (!empty) {
        const double binWidth = (xmax - xmin) / static_cast<double>(bins);
        for (double& d : density) {
            d /= total * binWidth;
            largest = std::max(largest, d);
        }
    }
    requestedScaling.ymin = 0.0;
    requestedScaling.ymax = empty ? 1.0 : largest;
    NICEAXES("Y", dataHeight, ny, requestedScaling, drawnScaling);
    DRAWAXES(dataWidth, dataHeight, drawnScaling, xAxisMode, nx + 1, ny + 1,
             ScreenPoint{originRow, originColumn}, xLabel, yLabel, true);

    if (!empty) {
        SETBACKCOLOUR(kBlue);
        const double yRange = drawnScaling.ymax - drawnScaling.ymin;
        const double n = static_cast<double>(bins);
        for (std::size_t m = 1; m <= bins; ++m)
            RECPLT(1, ScreenRect{originRow - nint(dataHeight * density[m - 1] / yRange),
                                 originColumn + nint(static_cast<double>(m - 1) * dataWidth / n),
                                 originRow,
                                 originColumn + nint(static_cast<double>(m) * dataWidth / n)});
    }
    finishPanel(*this, empty);
}

void MYPLOTTYPE::DRAW2DFREQUENCYPLOT(std::span<const MYCURVTYPE> curves, int nBins, bool weighted) {
    int nx = 0;
    if (!begin(*this, curves, nx)) return;
    int ny = nx;
    NICEAXES("Y", dataHeight, ny, requestedScaling, drawnScaling);
    NICEAXES("X", dataWidth, nx, requestedScaling, drawnScaling);
    DRAWAXES(dataWidth, dataHeight, drawnScaling, xAxisMode, nx + 1, ny + 1,
             ScreenPoint{originRow, originColumn}, xLabel, yLabel, true);

    const std::size_t bins = binCount(nBins);
    std::vector<double> cells(bins * bins, 0.0);  // by (x bin, y bin)
    const PlotScaling& s = drawnScaling;
    for (const MYCURVTYPE& curve : curves)
        for (int k = 0; k < detail::pointCount(curve); ++k) {
            const auto weight = weightOf(curve.z, k, weighted);
            const auto i = binOf(curve.x[k], s.xmin, s.xmax, bins);
            const auto j = binOf(curve.y[k], s.ymin, s.ymax, bins);
            if (weight && i && j) cells[*i * bins + *j] += *weight;
        }
    const double fullest = *std::max_element(cells.begin(), cells.end());
    const bool empty = !(fullest > 0.0);
    if (!empty) {
        const double n = static_cast<double>(bins);
        for (std::size_t i = 1; i <= bins; ++i)
            for (std::size_t j = 1; j <= bins; ++j) {
                const double share = cells[(i - 1) * bins + (j - 1)] / fullest;
                SETBACKCOLOUR(nint((paletteSize - 1) * share) + kFirstUserColour);
                RECPLT(1,
                       ScreenRect{originRow - nint(static_cast<double>(j) * dataHeight / n),
                                  originColumn + nint(dataWidth * static_cast<double>(i - 1) / n),
                                  originRow - nint(static_cast<double>(j - 1) * dataHeight / n),
                                  originColumn + nint(dataWidth * static_cast<double>(i) / n)});
            }
    }
    finishPanel(*this, empty);
}

}  // namespace PLOTUTILSMOD
