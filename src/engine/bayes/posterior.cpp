#include "engine/posterior.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/analysis_data.h"
#include "engine/bootstrap_cov.h"
#include "engine/constants.h"
#include "engine/log_posterior.h"
#include "engine/matrix_routines.h"
#include "engine/posterior_state.h"

using NIVRAMODELMOD::ProbabilityModel;

namespace POSTERIORMOD {

bool hasShapeParameter(int model) {
    return model == ProbabilityModel::LogPearson3 || model == ProbabilityModel::Gev ||
           model == ProbabilityModel::GeneralisedPareto;
}

bool choleskyFactor(const double* a, int n, int ldA, double* l) {
    std::fill(l, l + ld * ld, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            double s = a[i + j * ldA];
            for (int m = 0; m < j; ++m) s -= l[i + m * ld] * l[j + m * ld];
            if (i == j) {
                if (!(s > 0)) return false;
                l[i + i * ld] = std::sqrt(s);
            } else {
                l[i + j * ld] = s / l[j + j * ld];
            }
        }
    }
    return true;
}

bool isPositiveDefinite(const double* a, int n, int ldA) {
    double l[ld * ld];
    return choleskyFactor(a, n, ldA, l);
}

}  // namespace POSTERIORMOD

double PARDEL(bool attemptFailed, int k, double theta, double sd) {
    const double factor = 0.1 * std::pow(10.0, -k);
    return attemptFailed ? std::max(std::fabs(factor * theta), POSTERIORMOD::smallestStep)
                         : std::max(std::fabs(factor * sd), 1e-6);
}

namespace {

using POSTERIORMOD::ld;

// Attempt states besides INVRT's own: a variance that cannot move its
// parameter, and one that a difference through the support's wall made.
constexpr int noSpread = -2;
constexpr int wallSpread = -4;
// A standard deviation below this fraction of its parameter leaves every draw
// of the sample (the mode plus at most about 2.5 x 5 standard deviations) at
// the mode's value in the sample file's seven digits (half a unit of the
// seventh, 5e-8): no spread.
constexpr double spreadOfNoDraw = 4e-9;
// A difference that took the wall's 1e10 gives a curvature of about 1e10/h^2,
// so a standard deviation of about 1e-5 h: at most about 1e-7 of its
// parameter, the first attempt's step being 1 % of it. Below this fraction,
// in an attempt whose differences took a point the model did not measure,
// the variance is the wall's. Measured on the examples, fixtures, fuzz seeds
// and edge fits: 7e-12 to 7e-8 for such variances, 4.8e-5 and more for
// attempts that took such a point and still sampled the posterior.
constexpr double spreadOfTheWall = 1e-6;

// f at one displaced point, and whether the model took the point as given:
// outside its support f is the wall's 1e10, and a point SETPAR moves (a skew
// inside the floor of |g| < 1e-5) is evaluated somewhere else.
struct Point {
    double f;
    bool measured;
};

struct Evaluator {
    const double* theta;
    int n;
    double* trial;
    bool failed = false;
    // A difference of this attempt took a point that was not measured: it
    // gives the wall's height or another point's value, not the curvature.
    bool unmeasured = false;

    // f at theta displaced by di in component i and dj in component j (j < 0: one component).
    Point at(int i, double di, int j = -1, double dj = 0) {
        for (int m = 0; m < n; ++m) trial[m] = theta[m];
        trial[i] += di;
        if (j >= 0) trial[j] += dj;
        const double ti = trial[i], tj = j >= 0 ? trial[j] : 0.0;
        double f = 0;
        bool ok = true;
        GET_LIKE(n, trial, f, ok);
        if (!ok) failed = true;
        const bool moved = trial[i] != ti || (j >= 0 && trial[j] != tj);
        const bool measured = f < NIVRACONMOD::infeasibleObjective && !moved;
        for (int m = 0; m < n; ++m) trial[m] = theta[m];
        return {f, measured};
    }

    void take(std::initializer_list<Point> used) {
        for (const Point& p : used)
            if (!p.measured) unmeasured = true;
    }
};

// The Hessian's diagonal at the steps: the one-sided difference is taken on
// the side on which f rises less. False when an evaluation failed.
bool diagonalCurvature(Evaluator& eval, const double* step, double f0) {
    auto& pa = POSTERIORMOD::posteriorApproximation;
    double* h = pa.curvature.data();
    const int n = eval.n;
    for (int i = 0; i < n; ++i) {
        const double hi = step[i];
        const Point plus = eval.at(i, hi), minus = eval.at(i, -hi);
        if (eval.failed) return false;
        const double fp = plus.f, fm = minus.f;
        const double lo = std::min(fp, fm), up = std::max(fp, fm);
        if (std::fabs(lo - f0) > 0.7 * std::fabs(up - f0)) {
            h[i + i * ld] = (fp + fm - 2.0 * f0) / (hi * hi);
            eval.take({plus, minus});
            pa.OneSidedFlag[i] = 0;
        } else if (std::fabs(fm - f0) > std::fabs(fp - f0)) {
            const Point plus2 = eval.at(i, 2.0 * hi);
            h[i + i * ld] = (f0 + plus2.f - 2.0 * fp) / (hi * hi);
            eval.take({plus, plus2});
            pa.OneSidedFlag[i] = 1;
        } else {
            const Point minus2 = eval.at(i, -2.0 * hi);
            h[i + i * ld] = (f0 + minus2.f - 2.0 * fm) / (hi * hi);
            eval.take({minus, minus2});
            pa.OneSidedFlag[i] = -1;
        }
        if (eval.failed) return false;
    }
    return true;
}

// The Hessian off its diagonal, central where both components were central on
// it, else forward on their sides. False when an evaluation failed.
bool crossCurvature(Evaluator& eval, const double* step) {
    auto& pa = POSTERIORMOD::posteriorApproximation;
    double* h = pa.curvature.data();
    const int n = eval.n;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const double hi = step[i], hj = step[j];
            double hij;
            if (pa.OneSidedFlag[i] == 0 && pa.OneSidedFlag[j] == 0) {
                const Point pp = eval.at(i, hi, j, hj), pm = eval.at(i, hi, j, -hj);
                const Point mm = eval.at(i, -hi, j, -hj), mp = eval.at(i, -hi, j, hj);
                hij = (pp.f + mm.f - pm.f - mp.f) / (4.0 * hi * hj);
                eval.take({pp, pm, mm, mp});
            } else {
                const double a = pa.OneSidedFlag[i] < 0 ? -hi : hi;
                const double b = pa.OneSidedFlag[j] < 0 ? -hj : hj;
                const Point p22 = eval.at(i, 2 * a, j, 2 * b), p21 = eval.at(i, 2 * a, j, b);
                const Point p12 = eval.at(i, a, j, 2 * b), p11 = eval.at(i, a, j, b);
                hij = (p22.f - p12.f - p21.f + p11.f) / (a * b);
                eval.take({p22, p21, p12, p11});
            }
            if (eval.failed) return false;
            h[i + j * ld] = hij;
            h[j + i * ld] = hij;
        }
    }
    return true;
}

// Standard deviations on the curvature matrix's diagonal, correlations of
// Sigma beside them.
void putCorrelations(int n) {
    auto& pa = POSTERIORMOD::posteriorApproximation;
    double* h = pa.curvature.data();
    const double* sigma = pa.covariance.data();
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const double r = sigma[i + j * ld] / (h[i + i * ld] * h[j + j * ld]);
            h[i + j * ld] = r;
            h[j + i * ld] = r;
        }
    }
}

}  // namespace

void COVARIANCE(const double* theta, int n, const int* parameterCounts, int& status,
                std::string& message) {
    auto& pa = POSTERIORMOD::posteriorApproximation;
    const int model = NIVRAINCMOD::analysisData.model;
    double* h = pa.curvature.data();
    double* sigma = pa.covariance.data();
    status = 0;
    pa.conservative = false;
    for (int i = 0; i < n; ++i) pa.mode[i] = theta[i];

    Evaluator eval{theta, n, pa.trial.data()};
    auto evaluationFailed = [&]() {
        status = 1;
        message = POSTERIORMOD::kHessianEvaluationFailure;
    };
    for (int m = 0; m < n; ++m) pa.trial[m] = theta[m];
    double f0 = 0;
    {
        bool ok = true;
        GET_LIKE(n, pa.trial.data(), f0, ok);
        for (int m = 0; m < n; ++m) pa.trial[m] = theta[m];
        if (!ok) return evaluationFailed();
    }
    const bool hasShape = POSTERIORMOD::hasShapeParameter(model);
    auto fail = [&]() {
        status = 1;
        message = POSTERIORMOD::kApproximationFailure;
    };
    // A mode outside the model's support (the search never left an
    // infeasible start) has no curvature to approximate; the bootstrap would
    // go on to sample around it, and every importance weight would overflow.
    if (f0 >= NIVRACONMOD::infeasibleObjective) return fail();

    double sd[ld] = {};
    int e = -5;
    bool accepted = false;
    for (int k = 1; k <= 5 && !accepted; ++k) {
        const int ePrev = e;
        const bool fromTheta = ePrev != 0;
        double step[ld];
        for (int i = 0; i < n; ++i) step[i] = PARDEL(fromTheta, k, theta[i], sd[i]);

        if (!diagonalCurvature(eval, step, f0) || !crossCurvature(eval, step))
            return evaluationFailed();

        int flags[ld];
        const bool unmeasured = eval.unmeasured;
        eval.unmeasured = false;
        INVRT(h, n, 'y', 0.001, 'n', sigma, e, flags, ld, pa.determinant);
        if (e == 0) {
            for (int i = 0; i < n; ++i) {
                if (sigma[i + i * ld] > 0) {
                    const double sdi = std::sqrt(sigma[i + i * ld]);
                    h[i + i * ld] = sdi;
                    if (sdi < spreadOfNoDraw * std::fabs(theta[i]))
                        e = noSpread;
                    else if (unmeasured && sdi < spreadOfTheWall * std::fabs(theta[i]))
                        e = wallSpread;
                } else {
                    h[i + i * ld] = 0;
                    e = noSpread;
                }
            }
        }
        if (e == 0) {
            for (int i = 0; i < n; ++i) sd[i] = h[i + i * ld];
            if (k == 5 || ePrev == 0) accepted = true;
        } else if (k == 5) {
            if (!hasShape) return fail();
        }
    }

    // An indefinite Sigma would stop importance sampling in its Cholesky
    // factorisation, so only a positive definite one is kept.
    if (!accepted || !POSTERIORMOD::isPositiveDefinite(sigma, n, ld)) {
        if (!hasShape || !POSTERIORMOD::takeConservativeCovariance(theta, n, parameterCounts))
            return fail();
        message = POSTERIORMOD::kBootstrapWarning;
        status = 0;
        return;
    }
    putCorrelations(n);
}

bool POSTERIORMOD::takeConservativeCovariance(const double* theta, int n,
                                              const int* parameterCounts) {
    auto& pa = posteriorApproximation;
    const int model = NIVRAINCMOD::analysisData.model;
    double* h = pa.curvature.data();
    double* sigma = pa.covariance.data();
    std::string bootMessage;
    int bootStatus = 0;
    BOOTSTRAPCOVMOD::GETAPPROXCOV(theta, n, parameterCounts[model - 1], model,
                                  NIVRAINCMOD::analysisData.gaugedCount, 1000, sigma, ld,
                                  bootStatus, bootMessage);
    if (bootStatus != 0 || !isPositiveDefinite(sigma, n, ld)) return false;
    for (int i = 0; i < n; ++i) h[i + i * ld] = std::sqrt(sigma[i + i * ld]);
    putCorrelations(n);
    pa.conservative = true;
    return true;
}
