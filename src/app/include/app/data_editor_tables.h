// The data editor's tables and their checks, without a screen of their own
// (the checks report through the validators' and the editor's alerts): the
// gauged values with their years and exclusion marks, the censored records,
// the rating-error groups, and the operations of the page "Observed values".
//
// A table page stores what it reads only when every row has passed, so a
// refused entry leaves the data set as it was. A cell or field that still
// shows what the page wrote is read as the stored number itself, not as its
// rounded text: looking at a page never changes the data.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_checks.h"
#include "app/data_file.h"

namespace NIVRAGUIMOD::detail {

// The row of gauged value i (0-based) in the table "Observed values", as
// (I6,4X,A1,4X,F15.3,1X,I4): number, mark ("X" excluded, "x" used), value,
// year. A value beyond the fit's flags (neither 0 nor 1) is shown excluded,
// as the fit takes it.
std::string observedRow(const FloodDataSet& d, int i);
// The rows past the values: only the mark "x".
inline constexpr std::string_view kEmptyObservedRow = "          x";

// The row of censored record j (0-based) in the table "Censoring of observed
// values", as (I6,1X,F15.3,1X,I15,1X,I16,1X,I10,1X,I10).
std::string censoredRow(const FloodDataSet& d, int j);

// The output options' limits. The largest return period of the probability
// plot is at least 2; above that the plot shows what its curves hold. A
// parameter sample holds at most about kBytesPerParameterSample bytes while a
// Bayesian fit runs (460 to 530 measured on fits of a million samples,
// refined or not); the General
// page shows the count in six digits, and a fit may take at most half the
// machine's memory for its samples.
inline constexpr std::string_view kSmallestPlotAep = "2";
inline constexpr std::string_view kFewestParameterSamples = "20000";
inline constexpr int kMostShownParameterSamples = 999999;
inline constexpr long long kBytesPerParameterSample = 600;
// The most samples: the six digits, or fewer on a machine whose memory
// would not hold them.
int largestParameterSamples();
// The checks of "Max plot AEP 1-in-Y" and "Parameter samples", with the
// validators' alerts naming each field and the limit it passed; true when
// refused (the value then left as it was).
bool maxPlotAepRefused(std::string_view text, double& maxPlotAep, int* counter = nullptr);
bool parameterSamplesRefused(std::string_view text, int& parameterSamples);
// The upper limit of the sample count on the data set's own value, before
// a fit.
bool outputOptionsRefused(const FloodDataSet& d);

// The check of "Zero threshold" (on every exit of the General page, Cancel
// included): a value typed must lie in kZeroThresholdField's range; one the
// field still shows as the page wrote it from stored passes as it stands,
// whatever its size, since a data file may hold one beyond that range (130.1
// in ft3/s) that the fit takes. True when refused, after the alert; counter
// goes up as the validators' does.
bool zeroThresholdRefused(std::string_view text, double stored, double& zeroThreshold,
                          int* counter);
// The field as the page writes it: F8.4, or as many decimals as eight
// columns hold.
std::string zeroThresholdText(double zeroThreshold);

// The text a check reads for a cell or field: the stored value in full when
// the cell (leading and trailing blanks aside) still shows what the page
// wrote for it, else the cell as typed.
std::string textToCheck(std::string_view cell, std::string_view written, double stored);
std::string textToCheck(std::string_view cell, std::string_view written, int stored);

// Reads the table "Observed values" (one text per row) into d: rows with blank
// value columns are skipped and the rest close up; marks "X" and "x" set the
// exclusion, any other keeps the flag value number k had. shown is the data
// set the rows were written from. False after the alert of the first entry
// refused ("Value", "Year"); d is then unchanged.
bool storeObservedRows(const std::vector<std::string>& rows, const FloodDataSet& shown,
                       FloodDataSet& d);

// Reads the table "Censoring of observed values" into d, with the checks of
// each record in turn: its entries, its period, its year count, no year
// shared with an earlier record or with a used gauged value. False after the
// first alert; d is then unchanged.
bool storeCensoredRows(const std::vector<std::string>& rows, const FloodDataSet& shown,
                       FloodDataSet& d);

// The page "Errors in observed values": the buttons "No rating errors" and
// "Log-normal error model", and the three fields CV(1), CV(2) and the anchor
// flow as typed. Entries are stored as they pass; firstField counts those
// passed. False after the first alert.
bool storeRatingErrors(bool noRatingErrors, bool logNormalModel,
                       const std::array<std::string, 3>& fields, const FloodDataSet& shown,
                       FloodDataSet& d, int& firstField);
// The three fields as the page writes them: F5.3, F5.3, F10.3.
std::array<std::string, 3> ratingErrorFields(const FloodDataSet& d);

// The sort of the gauged values by the choice of "Rank": 1 descending flow,
// 2 ascending flow, 3 descending year, 4 ascending year; the marks and years
// (or flows) travel with their keys. Any other choice changes nothing.
void sortGaugedValues(FloodDataSet& d, int choice);

}  // namespace NIVRAGUIMOD::detail
