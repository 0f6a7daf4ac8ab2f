// The data editor: the one dialog in which the user changes the data set
// before a fit. The main window opens it from "Edit data" and by itself at its
// first drawing of the run.
#pragma once

#include <array>

#include "app/data_file.h"
#include "forms/form_records.h"

namespace NIVRAGUIMOD {

// Show the report after every successful fit: the editor's output option
// "Always display report file", which lasts for the run.
extern bool AlwaysDisplayReport;

// Runs the editor until OK or Cancel; the data set (and AlwaysDisplayReport,
// VerboseReportFormat) as the user left them. The file is not written here.
void EDITNIVRADATA();

namespace detail {

// The form and lists of the editor's page on tab 1 ("General"), 2 ("Observed
// values"), 3 ("Censoring of observed values") or 4 ("Errors in observed
// values") as the editor sets them up from the data set before it runs it.
void setUpEditorPage(int tab, IOTOOLSLIB::FormRecord& form,
                     std::array<IOTOOLSLIB::ListRecord, 5>& lists);

// Codes the editor's buttons cannot show (an inference method, LH shift,
// model or error model out of range, as a data file may hold them) made
// their defaults: Bayesian inference, shift 0, log-Pearson III, the
// log-normal error model (which the fit takes for any code but 1).
void mapCodesToDefaults(FloodDataSet& d);

// The non-informative prior of the model, in its stored form: means 1 (the
// second mean of models 1 and 2 stored as its logarithm, 0), standard
// deviations 1e8, correlations 0.
void resetPrior(FloodDataSet& d, int model);

// Censors the low outliers the test found (nLowOutliers, lowOutlierThreshold):
// the test's own censored record (start year -1000) is replaced or a new one
// added, spanning nLowOutliers years below the threshold, and every value
// slot above the zero threshold and below the outlier threshold is excluded,
// every other one used. False, nothing changed, when all 140 censored records
// are in use.
bool censorLowOutliers(FloodDataSet& d);

}  // namespace detail

}  // namespace NIVRAGUIMOD
