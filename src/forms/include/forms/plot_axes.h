// Plot axes of the panels: the outward rounding of a range to whole steps of
// one significant digit (and the form manager module's rounding to the steps
// of its table, IOTOOLSLIB::NICEAXES), and the axes frame with ticks, grid, tick labels and
// axis labels with a power-of-ten suffix.
//
// Tick labels by the axis exponent e: 0 whole numbers (I11); -1 to -5 that
// many decimals (F11.k); 1 G11.5; 2 or more rounded to a multiple of 3 and
// v / 10^(e - 3) in G11.5; -6 or less rounded to a multiple of 3 and
// v / 10^(e + 3) in G11.5 (G11.4 where G11.5 overflows). The axis label then
// ends in " (x10^nn)".
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "toolkit/axes.h"
#include "toolkit/screen_types.h"

namespace PLOTUTILSMOD {

// Rounds the requested range of one axis ("X", or anything else for y)
// outward to whole steps for about nTicks ticks; the drawn range of that
// axis gets the rounded ends (with setEnds only the flagged ones: min, max)
// and the scale lengthPixels / (max - min). nTicks becomes the number of
// interior ticks.
void NICEAXES(std::string_view axis, int lengthPixels, int& nTicks, const PlotScaling& requested,
              PlotScaling& drawn, std::optional<std::pair<bool, bool>> setEnds = {});
// The same rounding of a bare pair, in place.
void GETNICEAXISBOUNDS(double& min, double& max, int& nTicks);

// The axes box of xLength by yLength pixels from the origin (bottom left)
// with nx and ny tick intervals, tick labels, labels and, with grid, grid
// lines at the interior ticks. xAxisMode 1: whole-number x labels without
// exponent. Leaves the large font selected.
void DRAWAXES(int xLength, int yLength, const PlotScaling& scaling, int xAxisMode, int nx, int ny,
              const ScreenPoint& origin, std::string_view xLabel, std::string_view yLabel,
              bool grid);

// One tick label at the tick (y, x) of axis "x"/"X" or "y"/"Y"; exponent is
// rounded as the table says and handed back; length := characters written.
void TICLABEL(int y, int x, double value, std::string_view axis, int& exponent, int& length);

}  // namespace PLOTUTILSMOD

namespace IOTOOLSLIB {

// The form manager module's axis rounding: rounds one axis of scaling ("X"
// the x values, anything else the y values; one character) in place to
// steps of 0.2, 0.25, 0.3, ... 1 times a power of ten for about intervals
// intervals; adjust says which ends move (both when absent); the scale
// becomes length / (max - min). The caller passes max > min.
void NICEAXES(std::string_view axis, int length, int intervals, PlotScaling& scaling,
              std::optional<std::array<bool, 2>> adjust = std::nullopt);

}  // namespace IOTOOLSLIB
