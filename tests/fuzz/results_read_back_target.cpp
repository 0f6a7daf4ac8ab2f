// The results read-back of the probability plot (GETRESULTS' reading of the
// report) on any text, as the report of either inference method.
#include <sstream>

#include "app/result_curves.h"
#include "fuzz/fuzz_target.h"

NIVRA_FUZZ_TARGET(results_read_back) {
    fuzzing::Outcome outcome;
    for (const int method : {1, 2}) {  // Bayesian, LH moments
        NIVRAGUIMOD::ResultCurveSet curves;
        std::istringstream report{std::string(input)};
        std::string message;
        const int status =
            NIVRAGUIMOD::detail::readReportCurves(report, "report.txt", method, curves, message);
        if (status != 0) outcome = {false, status, message};
    }
    return outcome;
}
