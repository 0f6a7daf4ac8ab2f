// The regional prior of the ARR RFFE tool: its report read into a
// log-Pearson III prior, and that prior turned into a GEV prior by simulation.
#pragma once

#include <array>
#include <istream>
#include <string>

#include "engine/regional_prior_conversion.h"

namespace NIVRAGUIMOD {

// The regional log-Pearson III prior of a report: the most probable mean,
// standard deviation (natural units) and skew of ln flow, their standard
// deviations, and the correlations of parameters 2-1, 3-1 and 3-2.
struct RegionalPrior {
    std::array<double, 3> mean{};
    std::array<double, 3> sd{};
    double correlation21 = 0, correlation31 = 0, correlation32 = 0;
};

// How the read of a report ended.
enum class RegionalReportStatus {
    Read,
    NotAReport,  // the first line lacks "RESULTS FROM ARR" (or the file is empty)
    NoTable,     // no line names "Most probable", "Std dev" and "Correlation"
    BadRows,     // the three rows after it do not hold their numbers
};

// Reads a report from any text, using no screen and never stopping: the
// prior is filled only when the status is Read; message holds the alert's
// text for NotAReport and BadRows (NoTable has none).
RegionalReportStatus readRegionalReport(std::istream& in, RegionalPrior& prior,
                                        std::string& message);

// Element (i + 1, j + 1) of a 3 x 3 matrix at [i][j].
using Matrix3 = engine::Matrix3;

// In: the regional log-Pearson III means, and the standard deviations on the
// diagonal with the correlations below it. Out: the GEV location, scale and
// shape means, their standard deviations on the diagonal and correlations in
// both triangles (engine::convertRegionalPriorToGev at conversionSize). ok is
// false, after an alert with the conversion's message, when it fails; the
// arguments are then not a GEV prior.
void GETGEVPARFROMARRRFFE(std::array<double, 3>& mean, Matrix3& matrix, bool& ok);

namespace detail {

// The conversion's sizes: 10000 parameter draws of 10000 flows each (tests
// make them smaller).
struct ConversionSize {
    int draws = 10000;
    int seriesLength = 10000;
};
extern ConversionSize conversionSize;

}  // namespace detail

}  // namespace NIVRAGUIMOD
