// The prior editor: the prior of the data set's prior model, shown in natural
// units and stored with parameter 2 of the log-normal, log-Pearson III and GEV
// models as a logarithm; its correlations checked before it is accepted, and
// for log-Pearson III and GEV imported from an ARR RFFE report.
#pragma once

#include <string>

#include "app/data_file.h"
#include "app/regional_prior.h"
#include "forms/form_records.h"

namespace NIVRAGUIMOD {

// Runs the dialog for priorModel (1 to 5) until OK with correlations that
// pass the check (ok true) or Cancel (the data set as it was on entry, ok as
// it stood: false after a failed check or a failed GEV conversion). The data
// editor calls it from its "General" page.
void EDITPRIOR(bool& ok);

namespace detail {

// The dialog's form as it opens, on the page of data.priorModel.
IOTOOLSLIB::FormRecord priorEditorForm(const FloodDataSet& data);

// The page of model (8 to 12) with its fields written from the data set, in
// natural units.
void setUpPriorPage(IOTOOLSLIB::FormRecord& form, const FloodDataSet& data, int model);

// Takes the page's fields into the data set, field by field in display order;
// false after the failing field's alert (form.firstField then names it). A
// parameter-2 mean of 0 or less is refused for the models that store its
// logarithm. The values that passed are stored, parameter 2 in stored form.
bool storePriorFields(IOTOOLSLIB::FormRecord& form, FloodDataSet& data, int model);

// The check of the stored correlations of model.
enum class CorrelationCheck { Passed, NotPositiveDefinite, NotInvertible };
CorrelationCheck checkPriorCorrelations(const FloodDataSet& data, int model);

// Stores a regional prior (log-Pearson III, or GEV after its conversion) as
// the prior of model 2 or 4, parameter 2 in stored form. False when nothing
// was stored: with the alert's text for a regional standard deviation of ln
// flow of 0 or less (it has no logarithm), with none (and ok false) after a
// conversion that failed and showed its own alert.
bool storeRegionalPrior(const RegionalPrior& regional, FloodDataSet& data, int model, bool& ok,
                        std::string& message);

}  // namespace detail

}  // namespace NIVRAGUIMOD
