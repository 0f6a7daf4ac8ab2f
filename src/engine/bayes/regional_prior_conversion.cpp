// The conversion of a regional log-Pearson III prior into a GEV prior.
//
// Data sheet
//   Draws multinormal (mean, sd, skew) sets of ln flow from the regional prior
//   (a draw whose sd is not above 0 is drawn again), makes a series of flows
//   from each by the log-Pearson III quantile of successive uniforms, fits a
//   GEV to it by L moments (Hosking 1990; the shape by Wang's 1997 cubic) and
//   returns the mean, standard deviations and correlations of the fitted
//   (location, scale, shape), with divisor draws.
//   Threads: the draws of each progress step are taken in order on the
//   calling thread, each followed by a jump of the stream over its series;
//   the series are then made and fitted on the engine's threads, each from
//   its own place in the stream. Every series sees the numbers it would see
//   if the whole stream were drawn in turn, so the result is the same for any
//   number of threads, and the stream is left where drawing in turn leaves it
//   (for a failed fit, just after the series that failed).
//   Failures: a regional covariance that is not positive definite, 1000
//   draws in a row whose sd is not above 0 (a mean sd far below 0; the
//   stream is left after them), a series whose GEV fit fails, numbers that
//   leave the range of a double (a prior far too wide; the traps are held
//   meanwhile) and a fault of a routine (at the first series that meets one,
//   as drawing in turn would) return 1 with a message; nothing stops the
//   program.
#include "engine/regional_prior_conversion.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/bootstrap_cov.h"
#include "engine/constants.h"
#include "engine/held_traps.h"
#include "engine/matrix_routines.h"
#include "engine/probability_models.h"
#include "engine/random_numbers.h"
#include "engine/safe_arithmetic.h"
#include "engine/shared_work.h"
#include "engine/ui_seam.h"

namespace engine {

namespace {

constexpr std::string_view kProgressText = "Importing GEV parameters from ARR RFFE";
constexpr std::string_view kFitFailed = "Error importing ARR RFFE to GEV";
constexpr std::string_view kNotConvertible =
    "The regional prior cannot be converted to GEV: its standard deviations must be above 0 and "
    "its correlations positive definite.";
constexpr std::string_view kSdNeverAbove0 =
    "The regional prior cannot be converted to GEV: 1000 draws in a row of its standard deviation "
    "were 0 or less.";
// A prior whose mean standard deviation is above 0 draws one above 0 at least
// half the time: 1000 in a row that are not come about once in 1e301.
constexpr int mostSdRedraws = 1000;

// The standard deviations and correlations as given turned, in place, into
// their covariance.
void toCovariance(Matrix3& matrix) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < i; ++j) {
            matrix[i][j] = matrix[i][j] * matrix[i][i] * matrix[j][j];
            matrix[j][i] = matrix[i][j];
        }
    }
    for (int i = 0; i < 3; ++i) matrix[i][i] *= matrix[i][i];
}

// The Cholesky factor (by columns) of the covariance; none when it is not
// positive definite.
std::optional<std::array<double, 9>> regionalFactor(const Matrix3& c) {
    double covariance[9];
    std::array<double, 9> factor{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) covariance[j * 3 + i] = c[i][j];
    // CHOLESKY's own test decides, its stop held; a variance beyond a double
    // would pass it and spoil every draw.
    if (!std::all_of(covariance, covariance + 9, [](double v) { return std::isfinite(v); }))
        return std::nullopt;
    try {
        const detail::HoldFatalStops heldStops;
        CHOLESKY(covariance, 3, factor.data(), 3);
    } catch (const detail::HeldFatalStop&) {
        return std::nullopt;
    }
    return factor;
}

// One conversion: the draws, where each series starts in the stream, the
// fitted GEV parameters and a series buffer for each thread.
struct Conversion {
    int draws = 0;
    int seriesLength = 0;
    std::vector<double> theta;   // (mean, ln sd, skew) of each draw
    std::vector<double> fitted;  // (location, scale, shape) of each series
    std::vector<UniformStreamState> start;
    std::vector<char> fitOk;
    int takers = 1;
    std::vector<std::vector<double>> series;

    Conversion(int drawCount, int length)
        : draws(drawCount),
          seriesLength(length),
          theta(3 * static_cast<std::size_t>(drawCount)),
          fitted(3 * static_cast<std::size_t>(drawCount)),
          start(static_cast<std::size_t>(drawCount)),
          fitOk(static_cast<std::size_t>(drawCount)),
          takers(detail::sharedWorkThreads()),
          series(static_cast<std::size_t>(takers),
                 std::vector<double>(static_cast<std::size_t>(length))) {}
};

// Series r's flows from its draw, by GENQUANTILE's log-Pearson III quantiles
// with the parameters worked out once, and their GEV fit by L moments.
void fitSeries(Conversion& c, int r, int taker) {
    const auto n = static_cast<std::size_t>(c.seriesLength);
    double* x = c.series[static_cast<std::size_t>(taker)].data();
    const double* drawn = &c.theta[3 * static_cast<std::size_t>(r)];
    double* kept = &c.fitted[3 * static_cast<std::size_t>(r)];
    UniformStreamState stream = c.start[static_cast<std::size_t>(r)];
    for (std::size_t i = 0; i < n; ++i) x[i] = nextUniform(stream);
    detail::quantilesAt(detail::quantileParameters(NIVRAMODELMOD::ProbabilityModel::LogPearson3,
                                                   drawn, 1, detail::QuantileVariant::Bootstrap),
                        c.seriesLength, x, x);
    for (std::size_t i = 0; i < n; ++i) x[i] = EXPO(x[i]);
    BOOTSTRAPCOVMOD::HEAPSORT(x, c.seriesLength);
    double lmom[4];
    int status = 0;
    std::string lmomMessage;
    BOOTSTRAPCOVMOD::ESTLHMOM(x, c.seriesLength, 0, lmom, status, lmomMessage);
    bool ok = status == 0;
    double par[3] = {0.0, 0.0, 0.0};
    if (ok) BOOTSTRAPCOVMOD::GETMODELPAR(NIVRAMODELMOD::ProbabilityModel::Gev, lmom, par, ok);
    kept[0] = par[0];
    kept[1] = EXPO(par[1]);
    kept[2] = par[2];
    c.fitOk[static_cast<std::size_t>(r)] =
        ok && std::isfinite(kept[0]) && std::isfinite(kept[1]) && std::isfinite(kept[2]);
}

// Draws first to last in turn, each followed by a jump of the stream over
// its series; false when a draw's standard deviation was not above 0
// mostSdRedraws times in a row.
bool drawStep(Conversion& c, const std::array<double, 3>& mean, const std::array<double, 9>& factor,
              int first, int last) {
    for (int r = first; r <= last; ++r) {
        double* drawn = &c.theta[3 * static_cast<std::size_t>(r)];
        double z[3];
        GENNORMAL(mean.data(), 3, factor.data(), 1.0, drawn, z, 3);
        for (int redraws = 0; !(drawn[1] > 0.0); ++redraws) {
            if (redraws == mostSdRedraws) return false;
            GENNORMAL(mean.data(), 3, factor.data(), 1.0, drawn, z, 3);
        }
        drawn[1] = LOGE(drawn[1]);
        c.start[static_cast<std::size_t>(r)] = uniformStreamState();
        setUniformStreamState(uniformStreamAhead(c.start[static_cast<std::size_t>(r)],
                                                 static_cast<std::size_t>(c.seriesLength)));
    }
    return true;
}

// Series first to last fitted on the engine's threads, then checked in
// order; the first that failed, or whose fault stopped a thread, is returned
// with its text after the stream is set just past it.
std::optional<std::string> fitStep(Conversion& c, int first, int last) {
    const int stopped = detail::shareItems(last - first + 1, 1, c.takers, [&](int item, int taker) {
        fitSeries(c, first + item, taker);
    });
    for (int r = first; r <= last; ++r) {
        std::optional<std::string> failure;
        try {
            // The series whose fault stopped a thread meets it again here.
            if (r - first == stopped) fitSeries(c, r, 0);
            if (!c.fitOk[static_cast<std::size_t>(r)]) failure = std::string(kFitFailed);
        } catch (const detail::HeldFatalStop& stop) {
            failure = std::string(kFitFailed) + "&" + stop.text;
        }
        if (failure) {
            setUniformStreamState(uniformStreamAhead(c.start[static_cast<std::size_t>(r)],
                                                     static_cast<std::size_t>(c.seriesLength)));
            return failure;
        }
    }
    return std::nullopt;
}

// The mean of the fitted parameters, their standard deviations on the
// diagonal and correlations in both triangles; false when one is not finite.
bool fittedMoments(const Conversion& c, std::array<double, 3>& mean, Matrix3& matrix) {
    const auto count = static_cast<std::size_t>(c.draws);
    const auto& fitted = c.fitted;
    for (int k = 0; k < 3; ++k) {
        double sum = 0.0;
        for (std::size_t r = 0; r < count; ++r) sum += fitted[3 * r + k];
        mean[k] = sum / c.draws;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = 0.0;
            for (std::size_t r = 0; r < count; ++r)
                sum += (fitted[3 * r + i] - mean[i]) * (fitted[3 * r + j] - mean[j]);
            matrix[i][j] = matrix[j][i] = sum / c.draws;
        }
    }
    for (int k = 0; k < 3; ++k) matrix[k][k] = std::sqrt(matrix[k][k]);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < i; ++j) {
            matrix[i][j] /= matrix[i][i] * matrix[j][j];
            matrix[j][i] = matrix[i][j];
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(mean[i]) || !std::isfinite(matrix[i][j])) return false;
    return true;
}

// The whole conversion, its failures returned as their text.
std::optional<std::string> convert(std::array<double, 3>& mean, Matrix3& matrix, int draws,
                                   int seriesLength) {
    GETCONSTANTS();
    toCovariance(matrix);
    const auto factor = regionalFactor(matrix);
    if (!factor) return std::string(kNotConvertible);

    Conversion c(draws, seriesLength);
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
        if (!drawStep(c, mean, *factor, first, last)) return std::string(kSdNeverAbove0);
        if (auto failure = fitStep(c, first, last)) return failure;
        first = last + 1;
    }
    if (!fittedMoments(c, mean, matrix)) return std::string(kFitFailed);
    return std::nullopt;
}

}  // namespace

int convertRegionalPriorToGev(std::array<double, 3>& mean, Matrix3& matrix, int draws,
                              int seriesLength, std::string& message) {
    // A prior so wide that its numbers leave the range of a double fails the
    // conversion instead of ending the program; so does a routine's fault.
    const detail::HeldTraps held;
    std::optional<std::string> failure;
    try {
        const detail::HoldFatalStops heldStops;
        failure = convert(mean, matrix, draws, seriesLength);
    } catch (const detail::HeldFatalStop& stop) {
        failure = std::string(kFitFailed) + "&" + stop.text;
    }
    if (!failure) return 0;
    message = *failure;
    return 1;
}

}  // namespace engine
