// The conversion of a regional log-Pearson III prior (the ARR RFFE tool's)
// into a GEV prior by simulation: the program's one uniform stream drives it,
// on the engine's threads, with the same result for any number of them.
#pragma once

#include <array>
#include <string>

namespace engine {

// Element (i + 1, j + 1) of a 3 x 3 matrix at [i][j].
using Matrix3 = std::array<std::array<double, 3>, 3>;

// In: the regional log-Pearson III means of (mean, sd, skew) of ln flow, and
// their standard deviations on the diagonal with the correlations below it.
// Out: the GEV location, scale and shape means, their standard deviations on
// the diagonal and correlations in both triangles, from draws parameter sets
// of seriesLength flows each. Returns 0, or 1 with the alert's text in
// message when the regional covariance is not positive definite, 1000 draws
// in a row of the sd are not above 0, a series' GEV fit fails, the numbers
// leave the range of a double, or a routine meets a fault (its text follows):
// the arguments are then not a GEV prior. Never stops the program; the
// floating-point traps are held meanwhile. Continues the uniform stream and
// leaves it where drawing every number in turn would (for a failure, just
// after the series that failed, or the last of those 1000 draws).
int convertRegionalPriorToGev(std::array<double, 3>& mean, Matrix3& matrix, int draws,
                              int seriesLength, std::string& message);

}  // namespace engine
