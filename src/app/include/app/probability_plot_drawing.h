// The probability plot itself: the result curves of a fit and the gauged
// flows on a probability scale, with "AEP 1 in Y" labels, grid lines at the
// standard return periods and a legend. Drawn into any rectangle of the
// current surface (the window, or the picture copied to the clipboard); it
// reads no event and changes no data.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/constants.h"
#include "toolkit/axes.h"
#include "toolkit/screen_types.h"

namespace NIVRAGUIMOD {

// ProbabilityPlotScale: the deviate of a non-exceedance probability p on the
// abscissa, and whether values are plotted as log10 (the log scales):
//   1, 2  Log-normal       standard normal quantile of p   log10
//   3, 4  Gumbel           -ln(-ln p)                      value
//   5     Exponential      -ln(1 - p)                      value
//   6     Gumbel-Log       -ln(-ln p)                      log10
//   7     Exponential-Log  -ln(1 - p)                      log10
// Codes 1 to 5 are the defaults of the models with the same code.
using ProbabilityPlotScale = int;

bool isLogScale(ProbabilityPlotScale scale);
// The scale's name in the window title; "" for a code outside 1 to 7.
std::string_view plotScaleName(ProbabilityPlotScale scale);

// The coordinates of the last drawing, as plotted (deviates; log10 of the
// values on log scales), for the export. Arrays are [curve - 1][point - 1],
// curves numbered as in ResultCurveSet. points counts what was plotted of each
// curve: the gauged flows end at the plot's largest return period, and a curve
// this plot does not have counts 0, so nothing of an earlier plot is left.
struct PlottedCurveSet {
    std::array<int, 5> points{};
    std::array<std::array<double, CONSTANTSMOD::nsx>, 5> plotX{}, plotY{};
    // The censored records' thresholds: plotted only for a Bayesian fit. A
    // threshold with no logarithm (0 on a log scale) has the missing ordinate.
    int censoredPoints = 0;
    std::array<double, CONSTANTSMOD::nhx> censoredPlotX{}, censoredPlotY{};
};

extern PlottedCurveSet plottedCurves;

// The return periods that may label the abscissa, in order; the labels stop
// at the first one beyond the data set's maxPlotAep.
inline constexpr std::array<double, 16> AepTickPeriods = {
    1.5, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000};

// A legend anchor's coordinate that asks DRAWPLOT for the default place.
inline constexpr int DefaultLegendAnchor = -999;

// Draws the plot into area, in the large font: scaling gets the x range and
// both scales, and the y range too unless rescaled (then its ymin and ymax are
// used as they are); legendAnchor with y DefaultLegendAnchor is placed at the
// default (inside the top-left corner of the axes); legendRect receives the
// legend box and origin the pixel of (xmin, ymin). Fills plottedCurves. The
// area is not erased first.
void DRAWPLOT(const ScreenRect& area, PlotScaling& scaling, bool rescaled,
              ProbabilityPlotScale scale, ScreenPoint& legendAnchor, ScreenRect& legendRect,
              ScreenPoint& origin);
// Rounds ymin down and ymax up to nice values for the scale (tenths of a
// decade on log scales, 2, 5 and 10 times a power of ten otherwise) and sets
// yscale to plotHeight / (ymax - ymin).
void SETNICEYAXES(int plotHeight, PlotScaling& scaling, ProbabilityPlotScale scale);
// The legend of what plottedCurves holds, its text baseline at the anchor;
// legendRect receives its box.
void DRAWLEGEND(int anchorY, int anchorX, ScreenRect& legendRect);

namespace detail {

// The y-axis title: quantity name and units joined by a blank ("Value" when
// both are blank), inside "log10(...)" on log scales; at most 50 characters.
std::string yAxisTitle(std::string_view quantityName, std::string_view quantityUnits,
                       ProbabilityPlotScale scale);
// The label of a return period T: T in F8.1 without its blanks, and without
// ".0" (1.5 gives "1.5", 100 gives "100").
std::string aepLabel(double period);
// The legend's text for the quantile limits of a fit by inferenceMethod: the
// Bayesian limits are 90 % ones, the LH bootstrap's 95 % ones.
std::string_view limitLegendText(int inferenceMethod);

}  // namespace detail

}  // namespace NIVRAGUIMOD
