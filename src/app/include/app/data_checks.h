// The checks a data set meets before it is fitted, without a screen of their
// own: each gives the text its alert shows and the part of the data set the
// text is about. The data editor's tables, the checks before a fit in the main
// window and the batch fit share them; the screens show the text, and a batch
// fit names the record of its data file as well.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/data_file.h"
#include "forms/input_validation.h"

namespace NIVRAGUIMOD::detail {

// The printable range of flows, thresholds and bounds in the report's 12
// columns, as the editor's alerts write it.
extern const std::string kLargestValue, kSmallestValue;

// A number field of the data editor: its name and inclusive limits, as its
// alerts write them; the editor's validators take them from here.
struct EditorField {
    std::string_view name, lowest, highest;
    IOTOOLSLIB::CheckOptions limits(int* counter = nullptr) const {
        return {.lowerInclusive = lowest, .upperInclusive = highest, .counter = counter};
    }
};
// Flows, thresholds and the anchor flow within what the report prints, years
// in four columns, year counts the fit takes, the zero threshold the page
// "General" takes.
extern const EditorField kZeroThresholdField, kGaugedValueField, kGaugedYearField, kThresholdField,
    kYearsAboveField, kYearsBelowField, kCvOneField, kAnchorFlowField;
// The second group's coefficient of variation, by the error model.
EditorField cvTwoField(int errorModel);

struct DataPlace {
    enum class Part { Whole, Settings, RatingGroup, GaugedValue, CensoredRecord, Prior };
    Part part = Part::Whole;
    int index = 0;  // from 0: the group, value, record or model
    int row = 0;    // Prior: 0 the means, k + 1 the row of parameter k (from 0)
};

struct DataRefusal {
    std::string text;  // as its alert shows it ("&" breaks the line)
    DataPlace place;
};

// The alert text for the first used gauged value inside the years of
// censored record j (0-based); empty when there is none.
std::string gaugedYearOverlap(const FloodDataSet& d, int j);

// Censored record j (from 0) against the records before it and the gauged
// values not excluded, with the texts of the page "Censoring of observed
// values": its first year after its last, its years not the sum of those above
// and below its threshold, a year it shares with an earlier record or with a
// gauged value.
std::optional<DataRefusal> censoredRecordRefusal(const FloodDataSet& d, int j);

// A second error group whose coefficient of variation is below the first's,
// which the page "Errors in observed values" refuses (equal ones pass).
std::optional<DataRefusal> cvOrderRefusal(const FloodDataSet& d);

// What a fit of the data set cannot take, in the screens and in a batch fit
// alike, each of which would stop the fit, print asterisks or give no result:
// under Bayesian inference (every method but LH moments) a search method other
// than 1 or 2; a value the engine's reader refuses or the report cannot print;
// and under Bayesian inference, every gauged flow used at or below the zero
// threshold of the log-normal or log-Pearson III model, and a censored
// threshold that can be given no plotting position.
std::optional<DataRefusal> fitRefusal(const FloodDataSet& d);

// The gauged flows the screens fit, as the main window counts them: fewer
// than 4 not excluded (more for an LH fit of the GEV with a shift) are
// refused, unless a Bayesian fit has an informative prior for the model, when
// the user is asked.
struct FlowCountCheck {
    std::string refusal;        // the alert's text; empty when the fit may go on
    bool askToProceed = false;  // too few, but the prior may carry the fit
};
FlowCountCheck flowCountCheck(const FloodDataSet& d);
// Under LH moments, after the count: the flows an LH-moment fit cannot fit
// (all equal, the largest equal for the shift, a skewness the model does not
// have, a flow at or below zero for a log model), in the fit's own words.
std::optional<DataRefusal> lhMomentRefusal(const FloodDataSet& d);

// The fewest gauged flows a Bayesian fit of the model is made from without an
// informative prior for it: 2 for the log-normal and the Gumbel, 4 for the
// three-parameter models. Below them the fit gives no result (the search or
// the posterior approximation fails) or, for one log-normal flow, a posterior
// that does not exist, reported as a 100-year flood near that flow.
int fewestFlowsToFit(int model);
// A batch fit's count, which nobody answers: too few flows for the model by
// fewestFlowsToFit, unless an informative prior carries them; nothing under
// LH moments, whose fit says itself how many flows it needs.
std::optional<std::string> fitCountRefusal(const FloodDataSet& d);

inline constexpr std::string_view kProceedWithFewFlows =
    "There are fewer than 4 uncensored gauged flows.&However, the prior information appears to "
    "be sufficiently informative to allow calibration.&Proceed with calibration?";

}  // namespace NIVRAGUIMOD::detail
