// Parametric bootstrap of the LH-moment fit, its replicate statistics and
// quantile limits, and the LH sample file.
//
// Data sheet
//   Each replicate: n draws of the run's uniform stream turned into flows by
//   the fitted quantile function, sorted, refitted exactly as the data were.
//   A failed refit is drawn again; more failures than replicates in one
//   bootstrap are fatal. Statistics: divisor N - 1. Limits: ranks
//   max(1, nint(alpha N / 2)) and min(N, nint((1 - alpha / 2) N)) of the
//   sorted replicate quantiles.
//   Fewer than 2 replicates are refused (status 1): with one the divisor
//   N - 1 is zero, with none there is nothing to rank.
//   Sample file: "(2I12)" header npar and N, then "(10E15.7)" records of the
//   weight 1.0 and the replicate's parameters.
#include <cmath>

#include "engine/constants.h"
#include "engine/lh_moments.h"
#include "engine/lh_numeric.h"
#include "engine/random_numbers.h"
#include "engine/result_file.h"
#include "engine/ui_seam.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"

using NIVRAMODELMOD::ProbabilityModel;

namespace GEVLHMOMENTS {

namespace {

int parameterCount(int model) {
    return NIVRAMODELMOD::ProbabilityModelTable[model - 1].parameterCount;
}

}  // namespace

void BOOTSTRAP(int n, int shift, int replicateCount, int model, const LhParameters& params,
               std::string_view sampleFileName, int& status, std::string& message,
               std::optional<engine_run::ResultFile>& sampleFile) {
    const int R = replicateCount;
    if (R < 2) {
        status = 1;
        message = "At least 2 bootstrap replicates are needed";
        return;
    }
    status = 0;
    message = "OK";
    state.replicates.assign(3 * static_cast<std::size_t>(R), 0.0);
    state.replicateCount = R;
    state.haveReplicates = true;

    const std::string progressText = "Parametric bootstrap sampling";
    int progress = engine_seam::progressNewBar;
    MESSAGE1(progressText, progress);

    const int h = (model == ProbabilityModel::Gumbel || model == ProbabilityModel::Gev) ? shift : 0;
    std::vector<double> y(n);
    int failures = 0;
    int last = 0;
    for (int j = 1; j <= R; ++j) {
        const int pct =
            static_cast<int>(std::round(100.0f * static_cast<float>(j) / static_cast<float>(R)));
        if (pct != last) {
            progress = pct;
            MESSAGE1(progressText, progress);
            last = pct;
        }
        for (;;) {
            for (int i = 0; i < n; ++i) y[i] = GETQUANTILE(model, params, UNIRAN());
            HEAPSORT(y.data(), n);
            LhMoments lh{};
            int momentStatus = 0;
            std::string momentMessage;
            ESTLHMOM(y.data(), n, h, lh, momentStatus, momentMessage);
            int fitStatus = 1;
            LhParameters replicate = {0.0, 0.0, 0.0};
            if (momentStatus == 0) GETMODELPAR(model, h, lh, replicate, fitStatus);
            if (momentStatus == 0 && fitStatus == 0) {
                for (int i = 0; i < 3; ++i)
                    state.replicates[3 * static_cast<std::size_t>(j - 1) + i] = replicate[i];
                break;
            }
            ++failures;
            if (failures > R)
                FATALQUIT("L moments parametric bootstrap encountered irrecoverable error");
        }
    }

    if (textio::trimRight(sampleFileName).empty()) return;
    engine_run::ResultFile& file =
        sampleFile.emplace(sampleFileName, engine_run::ResultFile::AtFatalStop::Drop);
    std::ostream& out = file.stream();
    if (!file.good()) {
        status = 1;
        message = "Failed to open LH sample file " + file.failureReason();
        return;
    }
    const int npar = parameterCount(model);
    textio::writeRecord(out, "(2I12)", {npar, R});
    // The Bayesian sample file's record layout: the same "(10E15.7)" fields.
    for (int j = 0; j < R; ++j)
        out << formatSampleRecord(1.0, &state.replicates[3 * static_cast<std::size_t>(j)], npar)
            << '\n';
    // A short file still sits in the stream's buffer: only the flush shows a
    // write that failed. The file waits, whole, for its caller's commit.
    if (!file.finish()) {
        status = 1;
        message = "Failed to write LH sample file " + file.failureReason();
    }
}

void GETPARCOV(int model, std::array<double, 3>& mean, std::array<double, 3>& sd,
               std::array<std::array<double, 3>, 3>& corr, int& status, std::string& message) {
    status = 0;
    message = "OK";
    if (!state.haveReplicates) {
        status = 1;
        message = "No bootstrapped parameters";
        return;
    }
    if (!NIVRAMODELMOD::isProbabilityModel(model)) return;
    const int npar = parameterCount(model);
    const int N = state.replicateCount;
    const auto P = [&](int i, int j) {
        return state.replicates[3 * static_cast<std::size_t>(j) + i];
    };
    for (int i = 0; i < npar; ++i) {
        double sum = 0.0;
        for (int j = 0; j < N; ++j) sum += P(i, j);
        mean[i] = sum / N;
    }
    std::array<std::array<double, 3>, 3> c{};
    for (int i = 0; i < npar; ++i) {
        for (int k = 0; k <= i; ++k) {
            double sum = 0.0;
            for (int j = 0; j < N; ++j) sum += (P(i, j) - mean[i]) * (P(k, j) - mean[k]);
            c[i][k] = sum / (N - 1);
        }
        sd[i] = std::sqrt(c[i][i]);
    }
    for (int i = 0; i < npar; ++i) {
        for (int k = 0; k < i; ++k) {
            // The replicates of flows far smaller than any site records
            // spread so little that this product underflows to 0.
            if (!(sd[i] * sd[k] > 0.0)) {
                status = 2;
                message = "Bootstrapped parameters without a spread to correlate";
                return;
            }
            corr[i][k] = corr[k][i] = c[i][k] / (sd[i] * sd[k]);
        }
        corr[i][i] = 1.0;
    }
}

void GETCLIMITS(double alpha, double p, int model, const LhParameters& params, double& q,
                double& lower, double& upper, int& status, std::string& message) {
    status = 0;
    message = "OK";
    if (!state.haveReplicates) {
        status = 1;
        message = "No bootstrapped parameters";
        return;
    }
    q = GETQUANTILE(model, params, p);
    const int N = state.replicateCount;
    std::vector<double> work(N);
    for (int j = 0; j < N; ++j) {
        const LhParameters replicate = {state.replicates[3 * static_cast<std::size_t>(j)],
                                        state.replicates[3 * static_cast<std::size_t>(j) + 1],
                                        state.replicates[3 * static_cast<std::size_t>(j) + 2]};
        work[j] = GETQUANTILE(model, replicate, p);
    }
    HEAPSORT(work.data(), N);
    const int lowRank = std::max(1, static_cast<int>(std::round(0.5 * alpha * N)));
    const int highRank = std::min(N, static_cast<int>(std::round((1.0 - 0.5 * alpha) * N)));
    lower = work[lowRank - 1];
    upper = work[highRank - 1];
}

}  // namespace GEVLHMOMENTS
