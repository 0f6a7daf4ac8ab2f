/*
 * Estimates an approximate covariance of a model's parameters by parametric bootstrap, with thin
 * wrappers that adapt the GEVLHMOMENTS routines to this module's arrays and parameter order.
 * GETAPPROXCOV builds each replicate from gaugedCount model quantiles at uniform deviates. It
 * sorts them, estimates their L-moments at shift 0 and refits the parameters through GETMODELPAR.
 * When theta has one more value than the model has parameters, each replicate also gets a redrawn
 * zero-flow probability. The replicates' covariance, divided by replicateCount, is written into
 * cov.
 */
#include "engine/bootstrap_cov.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/lh_moments.h"
#include "engine/lh_numeric.h"
#include "engine/matrix_routines.h"
#include "engine/probability_models.h"
#include "engine/random_numbers.h"
#include "engine/safe_arithmetic.h"
#include "engine/statistical_functions.h"
#include "engine/ui_seam.h"

using NIVRAMODELMOD::ProbabilityModel;

namespace {

// Draws of one replicate's zero-flow probability outside (0, 1) before the
// bootstrap gives up: with p0 inside, 1000 in a row come about once in 1e280.
constexpr int mostZeroFlowRedraws = 1000;

}  // namespace

namespace BOOTSTRAPCOVMOD {

// The LH module's estimators, shift 0, in this module's order and coordinates.
void ESTLHMOM(const double* x, int n, int h, double* lmom, int& status, std::string& message) {
    GEVLHMOMENTS::LhMoments lh{};
    GEVLHMOMENTS::ESTLHMOM(x, n, h, lh, status, message);
    if (status == 0) std::copy(lh.begin(), lh.end(), lmom);
}

// The same computations as the LH-moment module's own copies, bit for bit.
void HEAPSORT(double* x, int n) {
    GEVLHMOMENTS::HEAPSORT(x, n);
}

void HEAPSORT1(double* x, int n) {
    GEVLHMOMENTS::HEAPSORT1(x, n);
}

double LOGGAMMA(double x) {
    return GEVLHMOMENTS::LOGGAMMA(x);
}

void GENQUANTILE(const double* par, int model, double p, double& q, int stride) {
    // Only the three models the refits support are sampled; any other model stops the program
    // through FATALQUIT.
    if (model != ProbabilityModel::LogPearson3 && model != ProbabilityModel::Gev &&
        model != ProbabilityModel::GeneralisedPareto)
        FATALQUIT("f-genQuantile/Unexpected model");
    const auto qp = engine::detail::quantileParameters(model, par, stride,
                                                       engine::detail::QuantileVariant::Bootstrap);
    engine::detail::quantileAt(qp, p, q);
}

void GETLP3PAR(const double* lmom3, double* par) {
    GEVLHMOMENTS::LhParameters p{};
    int status = 0;
    // Unlike the GEV and Generalised Pareto refits, invalid L-moments here are fatal rather than
    // reported through ok.
    GEVLHMOMENTS::GETP3PAR({lmom3[0], lmom3[1], lmom3[2]}, p, status);
    if (status != 0) FATALQUIT("f-getLP3Par/L-MOMENTS INVALID");
    std::copy(p.begin(), p.end(), par);
}

void GETGEVPAR(const double* lmom, double& tau, double& a, double& k, bool& ok) {
    int status = 0;
    GEVLHMOMENTS::GETGEVPAR(0, {lmom[0], lmom[1], lmom[2], 0.0}, tau, a, k, status);
    ok = status == 0;
}

void GETMODELPAR(int model, const double* lmom, double* par, bool& ok) {
    switch (model) {
        case ProbabilityModel::LogPearson3: {
            // A replicate whose values are all equal has no L-skewness: it is
            // discarded as a GEV with k <= -1 is.
            if (!(lmom[1] > 0.0)) {
                ok = false;
                return;
            }
            // The third entry becomes the L-skewness ratio: l2 = 2 and l3 = 0.4 give 0.2.
            const double lmom3[3] = {lmom[0], lmom[1], lmom[2] / lmom[1]};
            GETLP3PAR(lmom3, par);
            // The second parameter is kept as its natural log, as the GEV's scale is.
            par[1] = LOGE(par[1]);
            ok = true;
            return;
        }
        case ProbabilityModel::Gev: {
            double a = 0;
            GETGEVPAR(lmom, par[0], a, par[2], ok);
            if (ok) par[1] = LOGE(a);
            return;
        }
        case ProbabilityModel::GeneralisedPareto: {
            GEVLHMOMENTS::LhParameters p{};  // (tau, a, k)
            int status = 0;
            GEVLHMOMENTS::GETMODELPAR(ProbabilityModel::GeneralisedPareto, 0,
                                      {lmom[0], lmom[1], lmom[2], lmom[3]}, p, status);
            ok = status == 0;
            if (!ok) return;
            // The routine's (tau, a, k) is reordered to this module's (a, k, tau), with a not
            // logged.
            par[0] = p[1];
            par[1] = p[2];
            par[2] = p[0];
            return;
        }
        default:
            FATALQUIT("f-getModelPar/Unsupported model");
    }
}

// Population moments, divided by n: for x = 1, 2, 3 the mean is 2, sd is sqrt(2/3), about 0.816,
// and skewness is 0.
void ESTPRODMOM(const double* x, int n, double* moments) {
    double mean = 0;
    for (int i = 0; i < n; ++i) mean += x[i];
    mean /= n;
    double s2 = 0, s3 = 0;
    for (int i = 0; i < n; ++i) {
        const double d = x[i] - mean;
        s2 += d * d;
        s3 += d * d * d;
    }
    const double sd = std::sqrt(s2 / n);
    moments[0] = mean;
    moments[1] = sd;
    moments[2] = s3 / (n * sd * sd * sd);
}

void GETAPPROXCOV(const double* theta, int n, int modelParameterCount, int model, int gaugedCount,
                  int replicateCount, double* cov, int ld, int& status, std::string& message) {
    status = 0;
    message = "OK";
    const int m = gaugedCount, b = replicateCount;
    // Replicate r's n parameters sit together at store[r * n], one block per replicate.
    std::vector<double> store(static_cast<std::size_t>(n) * b);
    std::vector<double> sample(static_cast<std::size_t>(m > 0 ? m : 0));
    const char* progressText = "Bootstrapping approximate covariance";
    int progress = engine_seam::progressNewBar;
    MESSAGE1(progressText, progress);
    int lastShown = 0;
    // A refit that fails (a GEV with k <= -1, a sample without spread) is
    // discarded and redrawn; a mode that yields nothing else would redraw for
    // ever, so the discards are counted.
    int discarded = 0;

    for (int r = 0; r < b;) {
        // Percent done, rounded: with b = 200 the first replicate gives 0.5, which rounds to 1. A
        // redrawn replicate gives the same value, so the bar moves at most 100 times.
        const int pct = static_cast<int>(
            std::lround(100.0f * static_cast<float>(r + 1) / static_cast<float>(b)));
        if (pct > lastShown) {
            lastShown = pct;
            progress = pct;
            MESSAGE1(progressText, progress);
        }
        // Each of the m values is the model's quantile at a fresh uniform deviate, giving one
        // sample drawn from theta.
        for (int i = 0; i < m; ++i) GENQUANTILE(theta, model, UNIRAN(), sample[i]);
        HEAPSORT(sample.data(), m);
        double lmom[4];
        int lmStatus = 0;
        std::string lmMessage;
        ESTLHMOM(sample.data(), m, 0, lmom, lmStatus, lmMessage);
        // An estimator failure ends the whole bootstrap before cov is written.
        if (lmStatus != 0) {
            status = 1;
            message = "Number of samples must be >= h+4";
            return;
        }
        double* column = &store[static_cast<std::size_t>(r) * n];
        bool ok = false;
        GETMODELPAR(model, lmom, column, ok);
        if (!ok) {
            // Discards are counted over all replicates, so more than b of them in total stop the
            // run; r is not advanced, so a discarded replicate is drawn again.
            if (++discarded > b) {
                status = 1;
                message = "Bootstrap refits failed: GEV shape k <= -1";
                return;
            }
            continue;
        }
        // theta has a last value beyond the model's parameters, and GETMODELPAR fills only the
        // first three, so that slot gets a draw with binomial spread around p0. For p0 = 0.1 and m
        // = 40, s = sqrt(0.09 / 40), about 0.047.
        if (modelParameterCount < n) {
            const double p0 = BINTRAN(theta[n - 1], 1);
            const double s = std::sqrt(p0 * (1.0 - p0) / m);
            // Inside (0, 1) about half the draws or more land inside; a p0 of
            // 0 or 1 to double precision has no spread, and every draw is p0.
            double p = ZNORM(p0, s);
            for (int redraws = 0; !(p > 0.0 && p < 1.0); ++redraws) {
                if (redraws == mostZeroFlowRedraws) {
                    status = 1;
                    message = "Bootstrap zero-flow draws failed: probability 0 or 1 at the mode";
                    return;
                }
                p = ZNORM(p0, s);
            }
            // The accepted p is stored through BINTRAN with flag 0, the counterpart of the flag-1
            // call that gave p0 from theta's last value.
            column[n - 1] = BINTRAN(p, 0);
        }
        ++r;
    }

    // Every stored replicate counts toward the means, because a discarded block is overwritten by
    // its redraw.
    std::vector<double> mean(static_cast<std::size_t>(n), 0.0);
    for (int r = 0; r < b; ++r)
        for (int i = 0; i < n; ++i) mean[i] += store[static_cast<std::size_t>(r) * n + i];
    for (int i = 0; i < n; ++i) mean[i] /= b;
    // All ld by ld entries are zeroed; the covariance fills the leading n by n block, column-major
    // with leading dimension ld.
    for (int i = 0; i < ld * ld; ++i) cov[i] = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            double s = 0;
            for (int r = 0; r < b; ++r) {
                const double* c = &store[static_cast<std::size_t>(r) * n];
                s += (c[i] - mean[i]) * (c[j] - mean[j]);
            }
            // Divided by b, not b - 1, and mirrored so both triangles hold it.
            cov[i + j * ld] = s / b;
            cov[j + i * ld] = s / b;
        }
    }
    status = 0;
    message = "OK";
}

}  // namespace BOOTSTRAPCOVMOD
