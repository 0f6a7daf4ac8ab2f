// The checks a data set meets before it is fitted: the censored records'
// consistency and the rating errors' order (the editor's pages), what the fit
// cannot take, and the number of gauged flows.
#include "app/data_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/lh_moments.h"
#include "engine/plot_positions.h"
#include "engine/read_nivra_data.h"
#include "forms/input_validation.h"
#include "textio/fixed_format.h"

namespace NIVRAGUIMOD::detail {

const std::string kLargestValue = textio::fieldF(LargestReportedValue, 12, 2);
const std::string kSmallestValue = textio::fieldF(SmallestReportedValue, 12, 2);

namespace {
const std::string kLargestYear = std::to_string(LargestYear);
const std::string kLargestYearCount = std::to_string(LargestYearCount);
}  // namespace

const EditorField kZeroThresholdField{"Zero threshold", "0", "10"};
const EditorField kGaugedValueField{"Value", kSmallestValue, kLargestValue};
const EditorField kGaugedYearField{"Year", "0", kLargestYear};
const EditorField kThresholdField{"Value", "0", kLargestValue};
const EditorField kYearsAboveField{"Years above threshold", "0", kLargestYearCount};
const EditorField kYearsBelowField{"Years below threshold", "0", kLargestYearCount};
const EditorField kCvOneField{"CV(1)", "0", "1.0"};
const EditorField kAnchorFlowField{"Anchor flow", "0", kLargestValue};

EditorField cvTwoField(int errorModel) {
    // Only the code Normal is the normal error model, in the fit as in the editor,
    // which opens any other code as the log-normal one.
    return {"CV(2)", "0", errorModel == RatingErrorModel::Normal ? "0.2" : "0.3"};
}

namespace {

using Part = DataPlace::Part;

DataRefusal at(Part part, int index, std::string text) {
    return {std::move(text), {part, index, 0}};
}

// A number as the checks' texts show it.
std::string shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7G", value);
    return text;
}

// A value the engine's reader would refuse (which would stop the program in
// the middle of the fit) or the report could not print: the same values as
// the reader looks at.
std::optional<DataRefusal> valueRefusal(const FloodDataSet& d) {
    const auto tooLarge = [](double value) { return !(std::fabs(value) <= LargestDataValue); };
    const auto refused = [](const std::string& what, double value) {
        return what + " is " + shown(value) + ": the fit takes values up to " +
               shown(LargestDataValue) + " in size.&Correct it in the data editor.";
    };
    if (isLogModel(d.model) && tooLarge(d.zeroThreshold))
        return at(Part::Settings, 0, refused("The zero threshold", d.zeroThreshold));
    // Flows, thresholds and bounds are printed in the report's 12 columns.
    const auto unprintable = [](double value) {
        return !(value >= SmallestReportedValue && value <= LargestReportedValue);
    };
    const auto notPrinted = [](const std::string& what, double value,
                               std::string_view correct = "Correct it in the data editor.") {
        return what + " is " + shown(value) + ": the report prints values from " + kSmallestValue +
               " to " + kLargestValue + ".&" + std::string(correct);
    };
    // The fit's reader stops on a coefficient of variation above 10, which a
    // file of rating option 2 may hold.
    for (int g = 0;
         d.ratingOption != RatingOption::NoRatingErrors && g < std::clamp(d.nGroups, 1, 2); ++g) {
        if (d.groupCv[g] > 10)
            return at(Part::RatingGroup, g,
                      "The coefficient of variation of error group " + std::to_string(g + 1) +
                          " is " + shown(d.groupCv[g]) +
                          ": the fit takes up to 10.&Correct it on the page \"Errors in observed "
                          "values\" of the data editor.");
    }
    if (d.ratingOption == RatingOption::CvAndBoundPerGroup) {
        // Group 1's bound is written, read and printed in the verbose report,
        // but no page of the editor shows it.
        if (unprintable(d.groupLowerBound[0]))
            return at(Part::RatingGroup, 0,
                      notPrinted("The rated lower bound of error group 1", d.groupLowerBound[0],
                                 "The data editor has no field for it: correct it in the data "
                                 "file, after the coefficient of variation of error group 1."));
        if (d.nGroups >= 2 && unprintable(d.groupLowerBound[1]))
            return at(Part::RatingGroup, 1,
                      notPrinted("The rated lower bound of error group 2", d.groupLowerBound[1]));
    }
    for (int i = 0; i < d.gaugedCount(); ++i) {
        const std::string value = "Gauged value " + std::to_string(i + 1);
        if (unprintable(d.flow[i]))
            return at(Part::GaugedValue, i,
                      notPrinted(value + " (year " + std::to_string(d.year[i]) + ")", d.flow[i]));
        if (d.year[i] < 0 || d.year[i] > LargestYear)
            return at(Part::GaugedValue, i,
                      "The year of " + value + " is " + std::to_string(d.year[i]) +
                          ": years run from 0 to " + std::to_string(LargestYear) +
                          ".&Correct it in the data editor.");
    }
    for (int j = 0; j < d.censoredCount(); ++j) {
        const std::string record = "censored record " + std::to_string(j + 1);
        if (unprintable(d.censoredThreshold[j]))
            return at(Part::CensoredRecord, j,
                      notPrinted("The threshold of " + record, d.censoredThreshold[j]));
        for (const auto& [years, side] :
             {std::pair{d.yearsAbove[j], "above"}, std::pair{d.yearsBelow[j], "below"}}) {
            if (years > LargestYearCount)
                return at(Part::CensoredRecord, j,
                          "The " + record + " has " + std::to_string(years) + " years " + side +
                              " its threshold: the fit takes up to " +
                              std::to_string(LargestYearCount) +
                              ".&Correct it in the data editor.");
        }
    }
    for (int m = 0; m < 5; ++m) {
        const std::string prior = "A prior value of the " + modelName(m + 1) + " model";
        for (int k = 0; k < parameterCount(m + 1); ++k) {
            if (tooLarge(d.priorMean[m][k]))
                return DataRefusal{refused(prior, d.priorMean[m][k]), {Part::Prior, m, 0}};
            for (int j = 0; j <= k; ++j)
                if (tooLarge(d.priorMatrix[m][k][j]))
                    return DataRefusal{refused(prior, d.priorMatrix[m][k][j]),
                                       {Part::Prior, m, k + 1}};
        }
    }
    return std::nullopt;
}

// The fit takes every inference method but LH moments as Bayesian inference.
bool fittedByBayes(const FloodDataSet& d) {
    return d.inferenceMethod != InferenceMethod::LhMomentFit;
}

// The gauged values the fit uses, those not excluded.
std::vector<double> usedFlows(const FloodDataSet& d) {
    std::vector<double> used;
    for (int i = 0; i < d.gaugedCount(); ++i)
        if (d.censorFlag[i] == CensorFlag::Uncensored) used.push_back(d.flow[i]);
    return used;
}

// A probability of zero flows of 1 has no logit: the fit needs a flow above
// the threshold. The other models, and LH moments, take no zero flows.
std::optional<DataRefusal> zeroFlowRefusal(const FloodDataSet& d) {
    if (!fittedByBayes(d) || !isLogModel(d.model)) return std::nullopt;
    const std::vector<double> used = usedFlows(d);
    if (used.empty() ||
        std::any_of(used.begin(), used.end(), [&](double flow) { return flow > d.zeroThreshold; }))
        return std::nullopt;
    return at(Part::Settings, 0,
              "Every uncensored gauged flow is at or below the zero threshold of " +
                  shown(d.zeroThreshold) +
                  ": the fit needs one above it.&Lower the zero threshold on the page "
                  "\"General\" of the data editor.");
}

// A censored threshold that ranks after the whole record (below every gauged
// flow, with no years below it or below a lower record) has no plotting
// position, which the report and the probability plot of a Bayesian fit give.
std::optional<DataRefusal> plottingPositionRefusal(const FloodDataSet& d) {
    if (!fittedByBayes(d)) return std::nullopt;
    const std::vector<double> used = usedFlows(d);
    const int record = censoredRecordWithoutPosition(
        static_cast<int>(used.size()), d.censoredCount(), d.yearsAbove.data(), d.yearsBelow.data(),
        used.data(), d.censoredThreshold.data());
    if (record == 0) return std::nullopt;
    const std::string number = std::to_string(record);
    return at(Part::CensoredRecord, record - 1,
              "Censored record " + number +
                  " has no plotting position: its threshold is below every uncensored gauged "
                  "flow and no record at or below it has years below.&Raise the threshold or "
                  "enter years below it (page \"Censoring of observed values\").");
}

// A prior whose standard deviations are all at or below these (parameters 1
// to 3 of models 1 to 5; 0 where the model has no such parameter) carries
// enough to fit fewer gauged flows than the counts below ask for.
constexpr std::array<std::array<double, 3>, 5> kInformativeLimits{{
    {10, 2, 0},
    {10, 2, 2},
    {10000, 2, 0},
    {10000, 2, 2},
    {10000, 2, 10000},
}};
// The fewest gauged flows the screens fit without asking about the prior.
constexpr int kFewestFlows = 4;

bool priorIsInformative(const FloodDataSet& d) {
    const int m = d.model - 1;
    for (int k = 0; k < parameterCount(d.model); ++k)
        if (!(d.priorMatrix[m][k][k] <= kInformativeLimits[m][k])) return false;
    return true;
}

std::string tooFewFlows(int fewest) {
    return "There are fewer than " + std::to_string(fewest) +
           " uncensored gauged flows above the threshold.&Calibration is not allowed";
}

// A Bayesian fit of `used` gauged flows against the fewest it is made from: a
// prior for the model may carry fewer, if it is informative.
FlowCountCheck bayesianCount(const FloodDataSet& d, int used, int fewest) {
    if (used >= fewest) return {};
    if (d.model != d.priorModel) return {tooFewFlows(fewest), false};
    if (!priorIsInformative(d))
        return {"There are fewer than " + std::to_string(fewest) +
                    " uncensored gauged flows and the prior appears to be noninformative.&"
                    "Calibration is not allowed.",
                false};
    return {{}, true};
}

}  // namespace

std::string gaugedYearOverlap(const FloodDataSet& d, int j) {
    for (int i = 0; i < d.gaugedCount(); ++i) {
        if (d.censorFlag[i] != CensorFlag::Uncensored) continue;
        if (d.startYear[j] <= d.year[i] && d.year[i] <= d.endYear[j])
            return textio::format(
                "(A,I8,A,I3,A,I10,A,I10)",
                {"Gauged year ", d.year[i], " overlaps with censored record", j + 1,
                 "&with start year", d.startYear[j], " and end year", d.endYear[j]});
    }
    return {};
}

std::optional<DataRefusal> cvOrderRefusal(const FloodDataSet& d) {
    if (d.ratingOption == RatingOption::NoRatingErrors || d.nGroups < 2 ||
        !(d.groupCv[0] > d.groupCv[1]))
        return std::nullopt;
    return at(Part::RatingGroup, 1, "CV(2) must be > than CV(1)");
}

std::optional<DataRefusal> censoredRecordRefusal(const FloodDataSet& d, int j) {
    const long long start = d.startYear[j], end = d.endYear[j];
    if (start > end)
        return at(Part::CensoredRecord, j,
                  "Start year of censored record cannot be greater than end year");
    if (end - start + 1 != static_cast<long long>(d.yearsAbove[j]) + d.yearsBelow[j])
        return at(Part::CensoredRecord, j,
                  textio::format("(A,I3,A)", {"Number of years in censored record", j + 1,
                                              " must equal sum of years above and below"}));
    for (int i = 0; i < j; ++i) {
        if (d.startYear[i] <= end && start <= d.endYear[i])
            return at(Part::CensoredRecord, j,
                      textio::format("(A,I3,A,I3)", {"Censored record", i + 1,
                                                     " overlaps with censored record ", j + 1}));
    }
    if (std::string overlap = gaugedYearOverlap(d, j); !overlap.empty())
        return at(Part::CensoredRecord, j, std::move(overlap));
    return std::nullopt;
}

std::optional<DataRefusal> fitRefusal(const FloodDataSet& d) {
    // Any other search finds no parameters and says nothing of why; an
    // LH-moment fit makes no search.
    if (fittedByBayes(d) && d.searchMethod != SearchMethod::QuasiNewton &&
        d.searchMethod != SearchMethod::GlobalSearch)
        return at(Part::Settings, 0,
                  "The search method is " + std::to_string(d.searchMethod) +
                      ": it must be 1 (quasi-Newton gradient search) or 2 (global probabilistic "
                      "search).&The data editor has no field for it: correct it in the data file, "
                      "after the probability model.");
    if (auto refused = valueRefusal(d)) return refused;
    if (auto refused = zeroFlowRefusal(d)) return refused;
    return plottingPositionRefusal(d);
}

std::optional<DataRefusal> lhMomentRefusal(const FloodDataSet& d) {
    if (d.inferenceMethod != InferenceMethod::LhMomentFit) return std::nullopt;
    const std::vector<double> used = usedFlows(d);
    if (auto refused = GEVLHMOMENTS::fitRefusal(d.model, d.lhShift, used))
        return DataRefusal{std::move(*refused), {}};
    return std::nullopt;
}

FlowCountCheck flowCountCheck(const FloodDataSet& d) {
    int excluded = 0;
    for (int i = 0; i < d.gaugedCount(); ++i) excluded += d.censorFlag[i];
    const int used = d.nGauged - excluded;
    if (d.inferenceMethod == InferenceMethod::LhMomentFit) {
        // A prior plays no part in an LH-moment fit, and the engine cannot fit
        // fewer flows than its moments need.
        if (used < kFewestFlows) return {tooFewFlows(kFewestFlows), false};
        const int needed = GEVLHMOMENTS::flowsNeeded(d.model, d.lhShift);
        if (used < needed) {
            const std::string shift = d.lhShift >= 0 && d.lhShift <= 4
                                          ? "shift H = " + std::to_string(d.lhShift)
                                          : std::string("the best shift");
            return {"An LH moment fit of the GEV with " + shift + " needs at least " +
                        std::to_string(needed) +
                        " uncensored gauged flows.&Calibration is not allowed",
                    false};
        }
        return {};
    }
    return bayesianCount(d, used, kFewestFlows);
}

int fewestFlowsToFit(int model) {
    return parameterCount(model) == 2 ? 2 : 4;
}

std::optional<std::string> fitCountRefusal(const FloodDataSet& d) {
    // An LH-moment fit says itself how many flows it needs.
    if (!fittedByBayes(d)) return std::nullopt;
    const FlowCountCheck count =
        bayesianCount(d, static_cast<int>(usedFlows(d).size()), fewestFlowsToFit(d.model));
    if (count.refusal.empty()) return std::nullopt;
    return count.refusal;
}

}  // namespace NIVRAGUIMOD::detail
