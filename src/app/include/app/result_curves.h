// The results of a fit as curves for the probability plot, read back from
// the report the engine has just written (no result passes in memory).
#pragma once

#include <array>
#include <istream>
#include <string>

#include "engine/constants.h"
#include "engine/shell_sorts.h"

namespace NIVRAGUIMOD {

// Curves (index curve - 1):
//   1 the gauged flows used by the fit, ascending, each at its plotting
//     position (n + 0.2) / (n - k + 0.6) among all n of them
//   2 the quantile ("1 in Y" and flow of each row of the quantile table)
//   3, 4 its lower and upper limits, at the abscissae of curve 2
//   5 the expected-probability curve (Bayesian inference only)
// Curves 2 to 5 end at the largest "1 in Y" the plot shows (maxPlotAep);
// curve 1 keeps every flow, since a plotting position belongs to the whole
// series: the plot leaves out the points beyond its range.
struct ResultCurveSet {
    int curveCount = 5;
    std::array<int, 5> curvePoints{};
    // [curve - 1][point - 1]: a return period "AEP 1 in Y", and a flow.
    std::array<std::array<double, CONSTANTSMOD::nsx>, 5> curveX{};
    std::array<std::array<double, CONSTANTSMOD::nsx>, 5> curveY{};
    // [curve - 1]: the "1 in Y" of the row at which curves 2 to 5 end because
    // the report printed a value of it as asterisks (infinite when the "1 in
    // Y" too), 0 where they do not end so.
    std::array<double, 5> asteriskPeriod{};

    // Whether a curve ends at asterisks within the plot's range.
    bool endsAtAsterisks(double maxPlotAep) const;
};

// Overwritten by every GETRESULTS.
extern ResultCurveSet resultCurves;

// Fills resultCurves after a fit with status 0 from the data set and from
// the report of its inference method. status 0, or 1 with message when the
// report cannot be opened or holds no table in the engine's layout; the
// curves then hold what could be read before the fault.
void GETRESULTS(int& status, std::string& message);

// The Front end's Shell sort is the engine's: keys descending for direction
// 1, else ascending, with up to two companion arrays; more keys than capacity
// is the fatal "f-sisort/nlx dim ovflow".
using ::SISORT;

namespace detail {

// Curves 2 to 5 from an open report of the inference method (1 Bayesian,
// 2 LH moments; any other method reads nothing), before the cut at the
// plot's largest return period. The return value and message as GETRESULTS.
int readReportCurves(std::istream& report, std::string_view reportName, int inferenceMethod,
                     ResultCurveSet& curves, std::string& message);

}  // namespace detail

}  // namespace NIVRAGUIMOD
