// The Bayesian path after the search: the posterior approximation, importance
// sampling with the posterior sample file, and the results part of the report.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "engine/bayes_search.h"
#include "engine/result_file.h"
#include "engine/run_paths.h"

// Runs on the open report after a successful search. errorStatus and message
// come back as the run returns them: 0, the -1 skew warning of the report, a
// failed posterior approximation (the report is still written, without
// sampling, ending with the reason) or a failed sampling (no results part).
// Whether the results part was written. sampleFile: as GETEXPLIKE's.
bool finishBayesianPath(const engine_run::RunRequest& request, std::ostream& report,
                        MostProbableSearch& search, bool& reportDone, bool& samplingDone,
                        int& errorStatus, std::string& message,
                        std::optional<engine_run::ResultFile>& sampleFile);
