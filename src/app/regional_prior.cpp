// The regional prior of the ARR RFFE tool: the report's reader and the
// conversion of its log-Pearson III prior into a GEV prior.
//
// Data sheet
//   Report: a first line holding "RESULTS FROM ARR", then, after a line naming
//   "Most probable", "Std dev" and "Correlation", three free-format rows:
//   "i mean sd", "i mean sd r21", "i mean sd r31 r32" (i not used). Lines are
//   looked at in their first 512 characters.
//   Conversion: draws multinormal (mean, sd, skew) sets of ln flow from the
//   regional prior (a draw whose sd is not above 0 is drawn again), makes a
//   series of flows from each by the log-Pearson III quantile of successive
//   uniforms, fits a GEV to it by L moments (Hosking 1990; the shape by Wang's
//   1997 cubic) and returns the mean, standard deviations and correlations of
//   the fitted (location, scale, shape), with divisor draws.
//   Threads: the draws of each progress step are taken in order on the
//   calling thread, each followed by a jump of the stream over its series;
//   the series are then made and fitted on the engine's threads, each from
//   its own place in the stream. Every series sees the numbers it would see
//   if the whole stream were drawn in turn, so the result is the same for any
//   number of threads, and the stream is left where drawing in turn leaves it
//   (for a failed fit, just after the series that failed).
//   Failures: a regional covariance that is not positive definite, a series
//   whose GEV fit fails, and numbers that leave the range of a double (a
//   prior far too wide; the traps are held meanwhile) return false with a
//   message. Faults of the engine's routines stop the program as
//   drawing in turn would, at the first series that meets one.
#include "app/regional_prior.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <variant>
#include <vector>

#include "app/main_window.h"
#include "engine/bootstrap_cov.h"
#include "engine/constants.h"
#include "engine/held_traps.h"
#include "engine/matrix_routines.h"
#include "engine/probability_models.h"
#include "engine/random_numbers.h"
#include "engine/shared_work.h"
#include "engine/ui_seam.h"
#include "textio/free_format.h"
#include "toolkit/alerts.h"

namespace NIVRAGUIMOD {

namespace {

constexpr std::string_view kNotAReport =
    "Import file does not have correct format for ARR RFFA file";
constexpr std::string_view kProgressText = "Importing GEV parameters from ARR RFFE";
constexpr std::string_view kFitFailed = "Error importing ARR RFFE to GEV";
constexpr std::string_view kNotConvertible =
    "The regional prior cannot be converted to GEV: its standard deviations must be above 0 and "
    "its correlations positive definite.";
constexpr std::size_t kLineLength = 512;

bool holds(std::string_view line, std::string_view text) {
    return line.substr(0, kLineLength).find(text) != std::string_view::npos;
}

}  // namespace

RegionalReportStatus readRegionalReport(std::istream& in, RegionalPrior& prior,
                                        std::string& message) {
    textio::FreeFormatReader reader(in);
    std::string line;
    if (!reader.readRecord(line) || !holds(line, "RESULTS FROM ARR")) {
        message = kNotAReport;
        return RegionalReportStatus::NotAReport;
    }
    for (;;) {
        if (!reader.readRecord(line)) return RegionalReportStatus::NoTable;
        if (holds(line, "Most probable") && holds(line, "Std dev") && holds(line, "Correlation"))
            break;
    }
    // Values a row does not give (a null item, a "/") stay NaN and refuse it.
    constexpr double unset = std::numeric_limits<double>::quiet_NaN();
    RegionalPrior read;
    read.mean.fill(unset);
    read.sd.fill(unset);
    read.correlation21 = read.correlation31 = read.correlation32 = unset;
    int row = 0;
    const auto refuseRow = [&](int parameter) {
        message = "The ARR RFFA file's table has no numbers for parameter " +
                  std::to_string(parameter) + " at line " + std::to_string(reader.recordNumber()) +
                  ".";
        return RegionalReportStatus::BadRows;
    };
    const std::array<std::vector<textio::FreeTarget>, 3> rows{{
        {&row, &read.mean[0], &read.sd[0]},
        {&row, &read.mean[1], &read.sd[1], &read.correlation21},
        {&row, &read.mean[2], &read.sd[2], &read.correlation31, &read.correlation32},
    }};
    for (int k = 0; k < 3; ++k) {
        if (reader.read(rows[k]) != textio::FreeFormatReader::Status::Ok) return refuseRow(k + 1);
        for (const textio::FreeTarget& target : rows[k]) {
            if (const auto* value = std::get_if<double*>(&target); value && !std::isfinite(**value))
                return refuseRow(k + 1);
        }
    }
    prior = read;
    return RegionalReportStatus::Read;
}

namespace detail {

ConversionSize conversionSize;

bool convertRegionalPrior(std::array<double, 3>& mean, Matrix3& matrix, int draws, int seriesLength,
                          std::string& message) {
    // The engine's threads take the caller's mode: a prior so wide that its
    // numbers leave the range of a double fails the conversion instead of
    // ending the program.
    const engine::detail::HeldTraps held;
    GETCONSTANTS();
    // The covariance from the standard deviations as given.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < i; ++j) {
            matrix[i][j] = matrix[i][j] * matrix[i][i] * matrix[j][j];
            matrix[j][i] = matrix[i][j];
        }
    }
    for (int i = 0; i < 3; ++i) matrix[i][i] *= matrix[i][i];

    double covariance[9], factor[9];  // by columns
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) covariance[j * 3 + i] = matrix[i][j];
    // CHOLESKY's own test decides, its stop held; a variance beyond a double
    // would pass it and spoil every draw.
    bool factored =
        std::all_of(covariance, covariance + 9, [](double c) { return std::isfinite(c); });
    try {
        const engine::detail::HoldFatalStops heldStops;
        if (factored) CHOLESKY(covariance, 3, factor, 3);
    } catch (const engine::detail::HeldFatalStop&) {
        factored = false;
    }
    if (!factored) {
        message = kNotConvertible;
        return false;
    }

    const auto n = static_cast<std::size_t>(seriesLength);
    const auto count = static_cast<std::size_t>(draws);
    std::vector<double> theta(3 * count), fitted(3 * count);
    std::vector<engine::UniformStreamState> start(count);
    std::vector<char> fitOk(count);
    const int takers = engine::detail::sharedWorkThreads();
    std::vector<std::vector<double>> series(static_cast<std::size_t>(takers),
                                            std::vector<double>(n));

    const auto fitSeries = [&](int r, int taker) {
        double* x = series[static_cast<std::size_t>(taker)].data();
        const double* drawn = &theta[3 * static_cast<std::size_t>(r)];
        double* kept = &fitted[3 * static_cast<std::size_t>(r)];
        engine::UniformStreamState stream = start[static_cast<std::size_t>(r)];
        // GENQUANTILE's log-Pearson III quantiles, the parameters worked out once.
        for (std::size_t i = 0; i < n; ++i) x[i] = engine::nextUniform(stream);
        engine::detail::quantilesAt(engine::detail::quantileParameters(
                                        2, drawn, 1, engine::detail::QuantileVariant::Bootstrap),
                                    seriesLength, x, x);
        for (std::size_t i = 0; i < n; ++i) x[i] = EXPO(x[i]);
        BOOTSTRAPCOVMOD::HEAPSORT(x, seriesLength);
        double lmom[4];
        int status = 0;
        std::string lmomMessage;
        BOOTSTRAPCOVMOD::ESTLHMOM(x, seriesLength, 0, lmom, status, lmomMessage);
        bool ok = status == 0;
        double par[3] = {0.0, 0.0, 0.0};
        if (ok) BOOTSTRAPCOVMOD::GETMODELPAR(4, lmom, par, ok);
        kept[0] = par[0];
        kept[1] = EXPO(par[1]);
        kept[2] = par[2];
        fitOk[static_cast<std::size_t>(r)] =
            ok && std::isfinite(kept[0]) && std::isfinite(kept[1]) && std::isfinite(kept[2]);
    };

    int progress = engine_seam::progressNewBar;
    MESSAGE1(kProgressText, progress);
    int shown = 0;
    const auto progressOf = [draws](int r) {
        return static_cast<int>(std::lround(100.0 * (r + 1) / draws));
    };
    // Draws that share a progress value make one step: the status line shows
    // what drawing in turn would show.
    for (int first = 0; first < draws;) {
        const int percent = progressOf(first);
        int last = first;
        while (last + 1 < draws && progressOf(last + 1) == percent) ++last;
        if (percent > shown) {
            shown = progress = percent;
            MESSAGE1(kProgressText, progress);
        }
        for (int r = first; r <= last; ++r) {
            double* drawn = &theta[3 * static_cast<std::size_t>(r)];
            double z[3];
            do {
                GENNORMAL(mean.data(), 3, factor, 1.0, drawn, z, 3);
            } while (!(drawn[1] > 0.0));
            drawn[1] = LOGE(drawn[1]);
            start[static_cast<std::size_t>(r)] = engine::uniformStreamState();
            engine::setUniformStreamState(
                engine::uniformStreamAhead(start[static_cast<std::size_t>(r)], n));
        }
        const int stopped = engine::detail::shareItems(
            last - first + 1, 1, takers,
            [&](int item, int taker) { fitSeries(first + item, taker); });
        for (int r = first; r <= last; ++r) {
            // The series whose fault stopped a thread stops the program here.
            if (r - first == stopped) fitSeries(r, 0);
            if (!fitOk[static_cast<std::size_t>(r)]) {
                engine::setUniformStreamState(
                    engine::uniformStreamAhead(start[static_cast<std::size_t>(r)], n));
                message = kFitFailed;
                return false;
            }
        }
        first = last + 1;
    }

    for (int k = 0; k < 3; ++k) {
        double sum = 0.0;
        for (std::size_t r = 0; r < count; ++r) sum += fitted[3 * r + k];
        mean[k] = sum / draws;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = 0.0;
            for (std::size_t r = 0; r < count; ++r)
                sum += (fitted[3 * r + i] - mean[i]) * (fitted[3 * r + j] - mean[j]);
            matrix[i][j] = matrix[j][i] = sum / draws;
        }
    }
    for (int k = 0; k < 3; ++k) matrix[k][k] = std::sqrt(matrix[k][k]);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < i; ++j) {
            matrix[i][j] /= matrix[i][i] * matrix[j][j];
            matrix[j][i] = matrix[i][j];
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (!std::isfinite(mean[i]) || !std::isfinite(matrix[i][j])) {
                message = kFitFailed;
                return false;
            }
        }
    }
    return true;
}

}  // namespace detail

void GETGEVPARFROMARRRFFE(std::array<double, 3>& mean, Matrix3& matrix, bool& ok) {
    std::string message;
    ok = detail::convertRegionalPrior(mean, matrix, detail::conversionSize.draws,
                                      detail::conversionSize.seriesLength, message);
    if (!ok) ALERTDIALOG(message);
    // The status line and its bar give way to the window.
    DRAWMAINWINDOW();
}

}  // namespace NIVRAGUIMOD
