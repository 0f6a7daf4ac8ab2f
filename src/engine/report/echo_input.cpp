// ECHOINPUT: the first part of the Bayesian report, and the inverse prior
// covariance of the current model for the log-posterior.
#include "engine/echo_input.h"

#include <array>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/log_posterior.h"
#include "engine/matrix_routines.h"
#include "engine/pellix_client.h"
#include "engine/plot_positions.h"
#include "engine/report_checks.h"
#include "engine/ui_seam.h"
#include "engine/verbose_report_format.h"
#include "textio/fixed_format.h"

namespace {

using NIVRAMODELMOD::CensorFlag;
using textio::fieldF;
using textio::fieldG;
using textio::fieldI;

// Every record of the echo goes through here, each ended by a newline.
void line(std::ostream& out, const std::string& text) {
    out << text << '\n';
}

// A table's underline: one leading space, then n dashes, so rule(79) is 80 characters wide.
std::string rule(int n) {
    return " " + std::string(n, '-');
}

}  // namespace

// Writes the heading, the optional measurement-error table, the gauged flows with plotting
// positions, any censored flows and thresholds, then the prior's summary when there is one.
// errorStatus is cleared first, so only a failed prior inversion leaves it set.
void ECHOINPUT(std::string_view dataFileName, std::ostream& report, int& errorStatus,
               std::string& message) {
    auto& data = NIVRAINCMOD::analysisData;
    const bool verbose = VerboseReportFormat;
    errorStatus = 0;

    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    QVTIME1(month, day, year, hour, minute);
    line(report, " Report created on " + fieldI(day, 2) + "/" + fieldI(month, 2) + "/" +
                     fieldI(year, 4) + " at " + fieldI(hour, 2, 2) + ":" + fieldI(minute, 2, 2));

    std::array<char, PELLIXCLIENT::VersionTextCapacity> version{};
    version.fill(' ');
    int length = 0;
    PELLIXCLIENT::GETRESOURCEVERSION(version, length);
    line(report, "");
    line(report, rule(79));
    // The text is cut to the smaller of the reported length and the buffer, so a length over
    // capacity cannot read past it; a length of zero or less prints nothing.
    line(report, " NIVRA program version " +
                     (length > 0 ? std::string(version.data(),
                                               std::min<std::size_t>(length, version.size()))
                                 : std::string()));
    line(report, " NIVRA file version " + fieldF(3.1, 4, 2));
    line(report, "");
    line(report, " Data file: " + std::string(dataFileName));
    line(report, " Title: " + data.title1);
    line(report, "        " + data.title2);
    line(report, "");
    // Model numbers start at 1: model 1 reads table entry 0.
    const auto& model = NIVRAMODELMOD::ProbabilityModelTable[data.model - 1];
    line(report, " Input Data for Flood Frequency Analysis for Model: " + model.name);
    // Charges any field that overflowed since the previous check to this table and clears the
    // count, so each table answers only for its own overflows.
    engine_run::checkReportTable("report heading");

    if (verbose) {
        line(report, "");
        line(report, " Measurement Error Data");
        line(report, " Group  Error coefficient   Lower bound");
        line(report, "             of variation    rated flow");
        line(report, rule(48));
        for (int g = 0; g < data.groupCount; ++g)
            line(report, fieldI(g + 1, 6) + fieldF(data.groupCV[g], 19, 3) +
                             fieldF(data.ratedLowerBound[g], 14, 2));
        engine_run::checkReportTable("Measurement Error Data");
    }

    const int n = data.gaugedCount;
    const int nh = data.censoredCount;
    line(report, "");
    line(report, " Gauged Annual Maximum Discharge Data");
    if (verbose) {
        line(report, " Obs   Discharge Year Incremental Error coefficient AEP plot AEP");
        line(report, "                      error zone       of variation position 1 in Y yrs");
        line(report, rule(70));
    } else {
        line(report, " Obs   Discharge Year AEP plot AEP");
        line(report, "                      position 1 in Y yrs");
        line(report, rule(40));
    }
    // Kept between calls and sized to the largest counts; GETPLOTPOS fills the first n and nh
    // entries used below.
    static std::array<double, CONSTANTSMOD::nsx> flowPositions;
    static std::array<double, CONSTANTSMOD::nhx> thresholdPositions;
    GETPLOTPOS(n, nh, data.yearsAbove.data(), data.yearsBelow.data(), data.gauged.data(),
               data.censoredThreshold.data(), flowPositions.data(), thresholdPositions.data(), 0);
    for (int i = 0; i < n; ++i) {
        const double p = flowPositions[i];
        std::string row =
            fieldI(i + 1, 4) + fieldF(data.gauged[i], 12, 2) + fieldI(data.gaugedYear[i], 5);
        if (verbose) {
            const int g = data.gaugedGroup[i];
            // Group numbers start at 1, so group g's coefficient sits at g - 1, as in the censored
            // table below.
            row += fieldI(g, 12) + fieldF(data.groupCV[g - 1], 18, 3);
        }
        // The AEP column shows p, then its return period 1/(1-p): p = 0.9 prints 10.00.
        row += fieldF(p, 9, 5) + fieldF(1.0 / (1.0 - p), 11, 2);
        line(report, row);
    }
    engine_run::checkReportTable("Gauged Annual Maximum Discharge Data");

    bool anyCensored = false;
    // Scans the whole value list, not only the gauged flows, and the rows below number by position
    // in that list.
    for (int j = 0; j < data.valueCount; ++j)
        anyCensored = anyCensored || data.censorFlag[j] == CensorFlag::Censored;
    if (anyCensored) {
        line(report, "");
        line(report, "The following gauged flows were censored:");
        line(report, " Obs   Discharge Year");
        line(report, rule(20));
        for (int j = 0; j < data.valueCount; ++j) {
            if (data.censorFlag[j] != CensorFlag::Censored) continue;
            line(report, fieldI(j + 1, 4) + fieldF(data.value[j], 12, 2) + fieldI(data.year[j], 5));
        }
        engine_run::checkReportTable("censored gauged flows");
    }

    if (nh > 0) {
        line(report, "");
        line(report, "");
        line(report, " Censored Data");
        line(report,
             " Obs   Threshold   Number of floods   Correlated   Error coefficient AEP plot AEP");
        line(report,
             "                    Above     Below   error group       of variation position 1 in Y "
             "yrs");
        line(report, rule(87));
        for (int k = 0; k < nh; ++k) {
            const int g = data.censoredGroup[k];
            const double p = thresholdPositions[k];
            line(report, fieldI(k + 1, 4) + fieldF(data.censoredThreshold[k], 12, 2) +
                             fieldI(data.yearsAbove[k], 9) + fieldI(data.yearsBelow[k], 10) +
                             fieldI(g, 14) + fieldF(data.groupCV[g - 1], 19, 3) + fieldF(p, 9, 5) +
                             fieldF(1.0 / (1.0 - p), 11, 2));
        }
        engine_run::checkReportTable("Censored Data");
    }

    // Without a prior the echo ends here, errorStatus 0 and the inverse prior covariance
    // untouched.
    if (!data.usePrior) return;
    const int m = data.model - 1;
    const int npar = model.parameterCount;
    // A reference: the conversion below rewrites this model's stored prior matrix, which held
    // standard deviations and correlations when printed.
    auto& c = data.priorMatrix[m];
    line(report, "");
    line(report, "");
    line(report, " Summary of Prior Parameter Information");
    line(report, " Parameter          Mean      Std dev  Correlation");
    line(report, rule(77));
    for (int k = 0; k < npar; ++k) {
        // Mean and standard deviation, then correlations with earlier parameters and 1.000 for
        // itself, giving a lower triangle.
        std::string row = fieldI(k + 1, 10) + " " + fieldG(data.priorMean[m][k], 13, 5) +
                          fieldG(c[k][k], 13, 5) + "  ";
        for (int j = 0; j < k; ++j) row += fieldF(c[k][j], 8, 3);
        row += fieldF(1.0, 8, 3);
        line(report, row);
    }
    engine_run::checkReportTable("Summary of Prior Parameter Information");

    // The prior matrix becomes the covariance, in place: off-diagonal first,
    // while the diagonal still holds the standard deviations.
    for (int k = 0; k < npar; ++k) {
        for (int j = 0; j < k; ++j) {
            // Correlation times both standard deviations: 0.5 with 2 and 3 gives 3.0, mirrored for
            // symmetry.
            c[k][j] = c[k][j] * c[k][k] * c[j][j];
            c[j][k] = c[k][j];
        }
    }
    // A standard deviation of 2 becomes a variance of 4.
    for (int k = 0; k < npar; ++k) c[k][k] = c[k][k] * c[k][k];
    // Symmetric, so the rows of c read as columns with leading dimension npx.
    int status = 0;
    std::array<int, CONSTANTSMOD::npx> flags{};
    double det = 0.0;
    // The inverse lands in NIVRACONMOD::inversePriorCovariance with leading dimension npx; flags
    // and det are dropped.
    INVRT(&c[0][0], npar, 'y', 1e-6, 'n', NIVRACONMOD::inversePriorCovariance.data(), status,
          flags.data(), CONSTANTSMOD::npx, det);
    // The prior matrix stays a covariance whether or not the inversion succeeded.
    if (status != 0) {
        message = "Failed to invert prior covariance matrix";
        errorStatus = 1;
    }
}
