// The probability plot: DRAWPLOT with SETNICEYAXES and DRAWLEGEND.
//
// Abscissae are deviates of non-exceedance probabilities (GETDEVIATEVALUE).
// The gauged flows of a Bayesian fit stand at plotting positions worked out
// on the whole gauged series with the censored records' years
// (GETPLOTPOS); under LH moments, and for every other curve, at the "1 in Y"
// of the results. Either way the flows whose return period is beyond the
// plot's largest (maxPlotAep) are left out, as the result curves end there.
#include "app/probability_plot_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "app/data_file.h"
#include "app/result_curves.h"
#include "engine/plot_positions.h"
#include "front_end_state.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/text.h"
#include "toolkit/vocabulary.h"

namespace NIVRAGUIMOD {

PlottedCurveSet plottedCurves;

namespace {

const toolkit::detail::RegisteredReset plottedCurvesReset{detail::frontEndResets(),
                                                          [] { plottedCurves = {}; }};

using CONSTANTSMOD::nsx;
using MYGRAPHDATA::graphicsState;

constexpr int kGauged = 0, kLower = 2, kExpectedProbability = 4;
// Values at or below it plot at its logarithm, -3, on log scales.
constexpr double kLogFloor = 0.001;
// A point at or below it would break a line; no plotted value reaches it.
constexpr double kLineBreak = -1000000.0;
constexpr int kYTitleLength = 50;

struct CurveStyle {
    int colour, symbol, size, pen;
};
// Gauged flows as symbols, the quantile solid, its limits dashed, the
// expected-probability curve solid with symbols.
constexpr CurveStyle kCurveStyles[5] = {{toolkit::kBlue, 2, 6, 0},
                                        {toolkit::kBlack, 0, 6, 1},
                                        {toolkit::kMagenta, 0, 6, -1},
                                        {toolkit::kMagenta, 0, 6, -1},
                                        {toolkit::kRed, 3, 6, 1}};
constexpr CurveStyle kCensoredStyle = {toolkit::kBlack, 4, 12, 0};

int nint(double v) {
    return static_cast<int>(std::lround(v));
}

double deviateOf(ProbabilityPlotScale scale, double p) {
    double deviate = 0.0;
    GETDEVIATEVALUE(scale, p, deviate);
    return deviate;
}

double ordinateOf(double value, bool logScale) {
    return logScale ? std::log10(std::max(value, kLogFloor)) : value;
}

template <std::size_t N>
std::span<const double> firstOf(const std::array<double, N>& values, int n) {
    return {values.data(), static_cast<std::size_t>(n)};
}

// The gauged flows (curve 1) and, for a Bayesian fit, the censored records'
// thresholds. Flows beyond the largest return period shown are not plotted.
void placeGaugedFlows(const FloodDataSet& d, const ResultCurveSet& c, ProbabilityPlotScale scale,
                      PlottedCurveSet& p) {
    const bool logScale = isLogScale(scale);
    const int n = c.curvePoints[kGauged];
    auto& x = p.plotX[kGauged];
    auto& y = p.plotY[kGauged];
    int shown = 0;
    p.censoredPoints = 0;
    if (d.inferenceMethod == InferenceMethod::Bayesian) {
        if (n > 0 || d.nCensored > 0) {
            // Probabilities first: the range of the plot is a return period.
            GETPLOTPOS(n, d.nCensored, d.yearsAbove.data(), d.yearsBelow.data(),
                       c.curveY[kGauged].data(), d.censoredThreshold.data(), x.data(),
                       p.censoredPlotX.data(), 0);
            std::sort(x.begin(), x.begin() + n);
            while (shown < n && 1.0 / (1.0 - x[shown]) <= d.maxPlotAep) {
                x[shown] = deviateOf(scale, x[shown]);
                ++shown;
            }
            for (int j = 0; j < d.nCensored; ++j) {
                const double t = d.censoredThreshold[j];
                p.censoredPlotX[j] = deviateOf(scale, p.censoredPlotX[j]);
                // A threshold of 0 has no logarithm: it is not drawn.
                p.censoredPlotY[j] = !logScale ? t : t > 0.0 ? std::log10(t) : MissingValue;
            }
            p.censoredPoints = d.nCensored;
        }
    } else {
        while (shown < n && c.curveX[kGauged][shown] <= d.maxPlotAep) {
            x[shown] = deviateOf(scale, 1.0 - 1.0 / c.curveX[kGauged][shown]);
            ++shown;
        }
    }
    for (int k = 0; k < shown; ++k) y[k] = ordinateOf(c.curveY[kGauged][k], logScale);
    p.points[kGauged] = shown;
}

void placeResultCurves(const ResultCurveSet& c, ProbabilityPlotScale scale, PlottedCurveSet& p) {
    const bool logScale = isLogScale(scale);
    for (int i = 1; i < 5; ++i) {
        for (int k = 0; k < c.curvePoints[i]; ++k) {
            p.plotX[i][k] = deviateOf(scale, 1.0 - 1.0 / c.curveX[i][k]);
            p.plotY[i][k] = ordinateOf(c.curveY[i][k], logScale);
        }
        p.points[i] = c.curvePoints[i];
    }
}

// A range with nothing in it, or of one value, cannot be scaled: it is
// widened by one unit each way.
void widenEmptyRange(double& low, double& high) {
    if (low > high) {
        low = 0.0;
        high = 1.0;
    } else if (low == high) {
        low -= 1.0;
        high += 1.0;
    }
}

// The axis box's range from what is plotted (the censored thresholds take no
// part); the y range only when it is not the user's.
void setRanges(const PlottedCurveSet& p, bool rescaled, PlotScaling& s) {
    double xmin = std::numeric_limits<double>::max(), xmax = std::numeric_limits<double>::lowest();
    double ymin = xmin, ymax = xmax;
    for (int i = 0; i < 5; ++i) {
        for (int k = 0; k < p.points[i]; ++k) {
            xmin = std::min(xmin, p.plotX[i][k]);
            xmax = std::max(xmax, p.plotX[i][k]);
            ymin = std::min(ymin, p.plotY[i][k]);
            ymax = std::max(ymax, p.plotY[i][k]);
        }
    }
    widenEmptyRange(xmin, xmax);
    s.xmin = xmin;
    s.xmax = xmax;
    if (!rescaled) {
        widenEmptyRange(ymin, ymax);
        s.ymin = ymin;
        s.ymax = ymax;
    }
}

void drawCurves(const PlottedCurveSet& p, const ScreenPoint& origin, const PlotScaling& s) {
    for (int i = 0; i < 5; ++i) {
        if (p.points[i] <= 0) continue;
        const CurveStyle& style = kCurveStyles[i];
        SETFORECOLOUR(style.colour);
        CURVPLT(firstOf(p.plotX[i], p.points[i]), firstOf(p.plotY[i], p.points[i]), p.points[i],
                origin, style.symbol, style.size, s, style.pen, kLineBreak);
    }
    if (p.censoredPoints > 0) {
        SETFORECOLOUR(kCensoredStyle.colour);
        CURVPLT(firstOf(p.censoredPlotX, p.censoredPoints),
                firstOf(p.censoredPlotY, p.censoredPoints), p.censoredPoints, origin,
                kCensoredStyle.symbol, kCensoredStyle.size, s, kCensoredStyle.pen, kLineBreak);
    }
}

// The deviates that AXPLIN wrote under the axis give way to "1 in Y" labels,
// each with a dashed grid line, up to the largest return period shown. They
// are written in the small font of the values they replace: the large one
// would blank the top of the axis title below them.
void drawAepLabels(double maxPlotAep, ProbabilityPlotScale scale, int xlen,
                   const ScreenPoint& origin, const PlotScaling& s) {
    FNTSPC(graphicsState.smallSize);
    const auto& m = graphicsState.current;
    const int blanks = xlen / m.charw + 3;
    TXTPOS(origin.y + m.charh, origin.x - m.charw, std::string(blanks, ' '), blanks, 0);
    int labelsEnd = std::numeric_limits<int>::min() / 2;
    for (double period : AepTickPeriods) {
        if (period > maxPlotAep) break;
        const double d = deviateOf(scale, 1.0 - 1.0 / period);
        const double gridX[2] = {d, d}, gridY[2] = {s.ymin, s.ymax};
        SETFORECOLOUR(toolkit::kGrey100);
        CURVPLT(gridX, gridY, 2, origin, 0, 0, s, -1, kLineBreak);
        if (d < s.xmin || d > s.xmax) continue;
        const std::string label = detail::aepLabel(period);
        const int length = static_cast<int>(label.size());
        const int left = origin.x + nint((d - s.xmin) * s.xscale) + m.charw / 2 - length * m.charw;
        // A label that would run into the one before it is left out; its
        // grid line stays.
        if (left < labelsEnd + m.charw) continue;
        labelsEnd = left + length * m.charw;
        SETFORECOLOUR(toolkit::kBlack);
        TXTPOS(origin.y + m.charh, left, label, length, 0);
    }
    FNTSPC(graphicsState.largeSize);
}

}  // namespace

bool isLogScale(ProbabilityPlotScale scale) {
    return scale == 1 || scale == 2 || scale == 6 || scale == 7;
}

std::string_view plotScaleName(ProbabilityPlotScale scale) {
    switch (scale) {
        case 1:
        case 2:
            return "Log-normal";
        case 3:
        case 4:
            return "Gumbel";
        case 5:
            return "Exponential";
        case 6:
            return "Gumbel-Log";
        case 7:
            return "Exponential-Log";
        default:
            return "";
    }
}

namespace detail {

std::string yAxisTitle(std::string_view quantityName, std::string_view quantityUnits,
                       ProbabilityPlotScale scale) {
    std::string text(textio::trimRight(quantityName));
    const std::string_view units = textio::trimRight(quantityUnits);
    if (!text.empty() && !units.empty()) text += ' ';
    text += units;
    if (textio::trimRight(text).empty()) text = "Value";
    if (isLogScale(scale)) text = "log10(" + text + ")";
    return text.substr(0, kYTitleLength);
}

std::string aepLabel(double period) {
    std::string label;
    for (char c : textio::fieldF(period, 8, 1))
        if (c != ' ') label += c;
    if (!label.empty() && label.back() == '0') label.resize(label.size() - 2);
    return label;
}

std::string_view limitLegendText(int inferenceMethod) {
    // The bootstrap of an LH fit bounds its quantiles by its 2.5 % and 97.5 %
    // points; the report's and the export's headers keep their own words.
    return inferenceMethod == InferenceMethod::LhMomentFit ? "95% limit" : "90% limit";
}

}  // namespace detail

void SETNICEYAXES(int plotHeight, PlotScaling& s, ProbabilityPlotScale scale) {
    // The first candidate that holds the bound; none leaves it as it is.
    const auto roundUp = [](double& bound, std::initializer_list<double> candidates) {
        for (double v : candidates)
            if (v >= bound) {
                bound = v;
                return;
            }
    };
    const auto roundDown = [](double& bound, std::initializer_list<double> candidates) {
        for (double v : candidates)
            if (v <= bound) {
                bound = v;
                return;
            }
    };
    if (isLogScale(scale)) {
        const double c = std::trunc(s.ymax);
        if (c >= 0)
            roundUp(s.ymax, {c + 0.2, c + 0.5, c + 1.0});
        else
            roundUp(s.ymax, {c - 0.8, c - 0.5, c});
        const double e = std::trunc(s.ymin);
        if (e >= 0)
            roundDown(s.ymin, {e + 1.0, e + 0.5, e + 0.2});
        else
            roundDown(s.ymin, {e, e - 0.5, e - 0.8});
    } else {
        if (s.ymax > 0) {
            const double c = std::pow(10.0, std::trunc(std::log10(s.ymax)));
            roundUp(s.ymax, {2 * c, 5 * c, 10 * c});
        } else if (s.ymax < 0) {
            const double c = std::pow(10.0, std::trunc(std::log10(-s.ymax)));
            roundUp(s.ymax, {-10 * c, -5 * c, -2 * c});
        }
        if (s.ymin > 0) {
            const double d = std::pow(10.0, std::trunc(std::log10(s.ymin)) + 1);
            roundDown(s.ymin, {d / 2, d / 5, d / 10});
        } else if (s.ymin < 0) {
            const double d = std::pow(10.0, std::trunc(std::log10(-s.ymin)) + 1);
            roundDown(s.ymin, {-d / 2, -d / 5, -d / 10});
        }
    }
    s.yscale = plotHeight / (s.ymax - s.ymin);
}

void DRAWLEGEND(int anchorY, int anchorX, ScreenRect& legendRect) {
    const auto& m = graphicsState.current;
    const int h = m.charh, w = m.charw;
    const PlottedCurveSet& p = plottedCurves;
    const bool censored = p.censoredPoints > 0;
    const bool limits = p.points[kLower] > 0;
    const bool expected = p.points[kExpectedProbability] > 0;

    const int left = anchorX - w;
    int right = left + 22 * w;
    if (censored) right = std::max(right, left + 13 * w);
    if (limits) right = std::max(right, left + 14 * w);
    if (expected) right = std::max(right, left + 27 * w);
    legendRect =
        ScreenRect{anchorY - h, left, anchorY + m.lineSpacing + h * (censored + limits + expected),
                   right + 2 * w};
    RECPLT(1, legendRect);
    RECPLT(0, legendRect);

    int baseline = anchorY;
    // One line: its sample (a symbol, a short line or both) and its text.
    const auto line = [&](int colour, std::string_view text, int symbol, int size, bool sample) {
        const int y = baseline - m.ascent / 3;
        SETFORECOLOUR(colour);
        if (sample) {
            PLOT(y, anchorX, 1);
            PLOT(y, anchorX + 3 * w, 0);
        }
        if (symbol > 0) SYMBOL(symbol, y, anchorX + 3 * w / 2, size);
        TXTPOS(baseline, anchorX + 5 * w, text, static_cast<int>(text.size()), 0);
        baseline += h;
    };
    line(toolkit::kBlue, "Gauged", kCurveStyles[kGauged].symbol, kCurveStyles[kGauged].size, false);
    if (censored)
        line(toolkit::kBlack, "Censored", kCensoredStyle.symbol, kCensoredStyle.size, false);
    line(toolkit::kBlack, "Expected quantile", 0, 0, true);
    if (limits)
        line(toolkit::kMagenta, detail::limitLegendText(floodDataSet.inferenceMethod), 0, 0, true);
    if (expected)
        line(toolkit::kRed, "Expected prob quantile", kCurveStyles[kExpectedProbability].symbol,
             kCurveStyles[kExpectedProbability].size, true);
    SETFORECOLOUR(toolkit::kBlack);
}

void DRAWPLOT(const ScreenRect& area, PlotScaling& scaling, bool rescaled,
              ProbabilityPlotScale scale, ScreenPoint& legendAnchor, ScreenRect& legendRect,
              ScreenPoint& origin) {
    const FloodDataSet& d = floodDataSet;
    // The large font throughout: AXPLIN leaves it current for what follows.
    FNTSPC(graphicsState.largeSize);
    const auto& m = graphicsState.current;
    const int h = m.charh, w = m.charw;

    origin = ScreenPoint{area.bottom - 3 * h, area.left + 11 * w};
    const int xlen = std::max(area.right - area.left - 14 * w, 15 * w);
    const int ylen = std::max(area.bottom - area.top - 4 * h, 7 * h);

    PlottedCurveSet& p = plottedCurves;
    placeGaugedFlows(d, resultCurves, scale, p);
    placeResultCurves(resultCurves, scale, p);

    setRanges(p, rescaled, scaling);
    scaling.xscale = xlen / (scaling.xmax - scaling.xmin);
    if (rescaled)
        scaling.yscale = ylen / (scaling.ymax - scaling.ymin);
    else
        SETNICEYAXES(ylen, scaling, scale);

    AXPLIN(xlen, ylen, scaling, 1, 5, origin, "AEP 1 in Y",
           detail::yAxisTitle(d.quantityName, d.quantityUnits, scale), false);
    drawCurves(p, origin, scaling);
    drawAepLabels(d.maxPlotAep, scale, xlen, origin, scaling);

    // The box's bottom and right sides again, over the grid lines.
    SETFORECOLOUR(toolkit::kBlack);
    PLOT(origin.y, origin.x, 1);
    PLOT(origin.y, origin.x + xlen, 0);
    PLOT(origin.y - ylen, origin.x + xlen, 0);

    if (legendAnchor.y == DefaultLegendAnchor)
        legendAnchor = ScreenPoint{origin.y - ylen + 3 * h, origin.x + 3 * w};
    DRAWLEGEND(legendAnchor.y, legendAnchor.x, legendRect);
}

}  // namespace NIVRAGUIMOD
