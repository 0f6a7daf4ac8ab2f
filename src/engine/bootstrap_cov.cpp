/*
 * Estimates an approximate covariance of a model's parameters by parametric bootstrap.
 * GETAPPROXCOV draws samples from the model through GENQUANTILE, sorts each sample, takes its
 * L-moments with ESTLHMOM at shift 0, and refits the parameters with GETMODELPAR, which uses
 * GETLP3PAR, GETGEVPAR or a closed form. The refitted vectors are stored column by column, and
 * their covariance is written out.
 */
#include "engine/bootstrap_cov.h"

#include <cmath>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/lh_numeric.h"
#include "engine/matrix_routines.h"
#include "engine/random_numbers.h"
#include "engine/statistical_functions.h"
#include "engine/ui_seam.h"

namespace BOOTSTRAPCOVMOD {

namespace {

// Wang's (1997) GEV shape from t3 at shift 0, held as single-precision values.
constexpr double kGevC0 = 0.2849000096321106;
constexpr double kGevC1 = -1.8213000297546387;
constexpr double kGevC2 = 0.8140000104904175;
constexpr double kGevC3 = -0.28349998593330383;
constexpr double kLn2 = 0.6931471805599453;

// Running binomial coefficients C(m, 0..count-1); exact zeros for j > m.
void binomials(double m, int count, double* c) {
    c[0] = 1.0;
    for (int j = 1; j < count; ++j) c[j] = c[j - 1] * (m - j + 1) / j;
}

}  // namespace

// Element i gets weight C(i - 1, h), so later elements count more when h > 0; status 1 reports
// fewer than h + 4 values and status 2 a negative h.
void ESTLHMOM(const double* x, int n, int h, double* lmom, int& status, std::string& message) {
    if (n < h + 4) {
        status = 1;
        message = "Number of samples must be >= h+4";
        return;
    }
    if (h < 0) {
        status = 2;
        message = "Shift h must be >= 0";
        return;
    }
    status = 0;
    message = "OK";
    std::vector<double> cl(static_cast<std::size_t>(h) + 4);
    double cr[4];
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (int i = 1; i <= n; ++i) {
        binomials(i - 1, h + 4, cl.data());
        binomials(n - i, 4, cr);
        const double xi = x[i - 1];
        s1 += cl[h] * xi;
        s2 += (cl[h + 1] - cl[h] * cr[1]) * xi;
        s3 += (cl[h + 2] - 2.0 * cl[h + 1] * cr[1] + cl[h] * cr[2]) * xi;
        s4 += (cl[h + 3] - 3.0 * cl[h + 2] * cr[1] + 3.0 * cl[h + 1] * cr[2] - cl[h] * cr[3]) * xi;
    }
    std::vector<double> cn(static_cast<std::size_t>(h) + 5);
    binomials(n, h + 5, cn.data());
    // Each sum is scaled by C(n, h + k); with h = 0, lmom[0] is the sum over n, the sample mean,
    // since cl[0] is always 1.
    lmom[0] = s1 / cn[h + 1];
    lmom[1] = 0.5 * s2 / cn[h + 2];
    lmom[2] = s3 / 3.0 / cn[h + 3];
    lmom[3] = 0.25 * s4 / cn[h + 4];
}

// The same computations as the LH-moment module's own copies, bit for bit.
void HEAPSORT(double* x, int n) { GEVLHMOMENTS::HEAPSORT(x, n); }

void HEAPSORT1(double* x, int n) { GEVLHMOMENTS::HEAPSORT1(x, n); }

double LOGGAMMA(double x) { return GEVLHMOMENTS::LOGGAMMA(x); }

// Reads the parameters at par[0], par[stride] and par[2 * stride], so a strided column can be
// used; any model other than 2, 4 or 5 ends the run through FATALQUIT.
void GENQUANTILE(const double* par, int model, double p, double& q, int stride) {
    const double p1 = par[0], p2 = par[stride], p3 = par[2 * stride];
    switch (model) {
        case 2: {
            // par[2] acts as a skewness g, so g = 0.5 gives alpha 16; beta takes the sign of g,
            // and a negative beta uses 1 - p.
            const double alpha = 4.0 / (p3 * p3);
            const double sigma = EXPO(p2);
            const double beta = 2.0 / (sigma * p3);
            const double xi = p1 - alpha / beta;
            q = beta > 0 ? xi + GAMDEV(p, alpha) / beta : xi + GAMDEV(1.0 - p, alpha) / beta;
            return;
        }
        case 4: {
            const double a = EXPO(p2);
            const double k = p3;
            // For |k| up to 1e-10 the k = 0 limit form is used, so there is no division by a
            // near-zero k; case 5 does the same.
            q = std::fabs(k) > 1e-10 ? p1 + a * (1.0 - std::pow(-LOGE(p), k)) / k
                                     : p1 - a * LOGE(-LOGE(p));
            return;
        }
        case 5: {
            const double a = p1, k = p2, tau = p3;
            q = std::fabs(k) > 1e-10 ? tau + a * (1.0 - std::pow(1.0 - p, k)) / k
                                     : tau - a * LOGE(1.0 - p);
            return;
        }
        default:
            FATALQUIT("f-genQuantile/Unexpected model");
    }
}

// An l2 <= 0 or an |t3| >= 1 is fatal, and an |t3| up to 1e-6 gives zero skewness directly.
void GETLP3PAR(const double* lmom3, double* par) {
    const double l1 = lmom3[0], l2 = lmom3[1], t3 = lmom3[2];
    if (l2 <= 0 || std::fabs(t3) >= 1.0) FATALQUIT("f-getLP3Par/L-MOMENTS INVALID");
    if (std::fabs(t3) <= 1e-6) {
        par[0] = l1;
        par[1] = 1.7724539 * l2;
        par[2] = 0.0;
        return;
    }
    double alpha;
    if (std::fabs(t3) >= 0.33333333) {
        const double t = 1.0 - std::fabs(t3);
        alpha = t * (0.36067 + t * (-0.59567 + 0.25361 * t)) /
                (1.0 + t * (-2.78861 + t * (2.56096 - 0.77045 * t)));
    } else {
        const double t = 9.424778 * t3 * t3;
        alpha = (1.0 + 0.2906 * t) / (t * (1.0 + t * (0.1882 + 0.0442 * t)));
    }
    par[0] = l1;
    par[1] = 1.7724539 * l2 * std::sqrt(alpha) * std::exp(LOGGAMMA(alpha) - LOGGAMMA(alpha + 0.5));
    // The skewness takes the sign of t3, so alpha 4 gives plus or minus 1.
    par[2] = t3 < 0 ? -2.0 / std::sqrt(alpha) : 2.0 / std::sqrt(alpha);
}

// When k <= -1, ok is false and tau and a are left unset, since LOGGAMMA would then get 1 + k <=
// 0.
void GETGEVPAR(const double* lmom, double& tau, double& a, double& k, bool& ok) {
    const double t3 = lmom[2] / lmom[1];
    k = kGevC0 + kGevC1 * t3 + kGevC2 * t3 * t3 + kGevC3 * t3 * t3 * t3;
    if (std::fabs(k) <= 0.001) {
        a = lmom[1] / kLn2;
        tau = lmom[0] - 0.5772 * a;
        ok = true;
        return;
    }
    if (k <= -1.0) {
        ok = false;
        return;
    }
    const double g = EXPO(LOGGAMMA(1.0 + k));
    a = lmom[1] / ((1.0 - std::pow(2.0, -k)) * g / k);
    tau = lmom[0] - (1.0 - g) * a / k;
    ok = true;
}

// Fills par in the layout GENQUANTILE reads: models 2 and 4 store the scale as its logarithm, and
// model 5 stores a, k, tau; model 2 passes t3, not l3, to GETLP3PAR.
void GETMODELPAR(int model, const double* lmom, double* par, bool& ok) {
    switch (model) {
        case 2: {
            const double lmom3[3] = {lmom[0], lmom[1], lmom[2] / lmom[1]};
            GETLP3PAR(lmom3, par);
            par[1] = LOGE(par[1]);
            ok = true;
            return;
        }
        case 4: {
            double a = 0;
            GETGEVPAR(lmom, par[0], a, par[2], ok);
            if (ok) par[1] = LOGE(a);
            return;
        }
        case 5: {
            const double t3 = lmom[2] / lmom[1];
            const double k = (1.0 - 3.0 * t3) / (1.0 + t3);
            const double a = (1.0 + k) * lmom[1] * (2.0 + k);
            par[0] = a;
            par[1] = k;
            par[2] = lmom[0] - a / (1.0 + k);
            ok = true;
            return;
        }
        default:
            FATALQUIT("f-getModelPar/Unsupported model");
    }
}

// Uses divisor n throughout; for x = 1, 2, 3 the results are 2, sqrt(2/3) and 0.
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

// Writes cov column-major with leading dimension ld, from replicateCount refits, each made from
// gaugedCount drawn values.
void GETAPPROXCOV(const double* theta, int n, int modelParameterCount, int model, int gaugedCount,
                  int replicateCount, double* cov, int ld, int& status, std::string& message) {
    status = 0;
    message = "OK";
    const int m = gaugedCount, b = replicateCount;
    std::vector<double> store(static_cast<std::size_t>(n) * b);
    std::vector<double> sample(static_cast<std::size_t>(m > 0 ? m : 0));
    const char* progressText = "Bootstrapping approximate covariance";
    int progress = 0;
    MESSAGE1(progressText, progress);
    int lastShown = 0;
    // A GEV refit with k <= -1 is discarded and redrawn; a mode that yields
    // nothing else would redraw for ever, so the discards are counted.
    int discarded = 0;

    for (int r = 0; r < b;) {
        // Progress is shown only when the rounded percentage rises; with b = 200 the first
        // replicate shows 1 and the second adds nothing.
        const int pct = static_cast<int>(
            std::lround(100.0f * static_cast<float>(r + 1) / static_cast<float>(b)));
        if (pct > lastShown) {
            lastShown = pct;
            progress = pct;
            MESSAGE1(progressText, progress);
        }
        for (int i = 0; i < m; ++i) GENQUANTILE(theta, model, UNIRAN(), sample[i]);
        HEAPSORT(sample.data(), m);
        double lmom[4];
        int lmStatus = 0;
        std::string lmMessage;
        ESTLHMOM(sample.data(), m, 0, lmom, lmStatus, lmMessage);
        if (lmStatus != 0) {
            status = 1;
            message = "Number of samples must be >= h+4";
            return;
        }
        double* column = &store[static_cast<std::size_t>(r) * n];
        bool ok = false;
        GETMODELPAR(model, lmom, column, ok);
        // r advances only on a good refit, so every stored column is valid; more than b discards
        // end the estimate with status 1.
        if (!ok) {
            if (++discarded > b) {
                status = 1;
                message = "Bootstrap refits failed: GEV shape k <= -1";
                return;
            }
            continue;
        }
        // When theta has an entry beyond the model parameters, that last entry is resampled on its
        // own: BINTRAN turns it into p0, ZNORM(p0, s) is redrawn until it lies strictly inside (0,
        // 1), and the result is mapped back; p0 0.2 and m 100 give s 0.04.
        if (modelParameterCount < n) {
            const double p0 = BINTRAN(theta[n - 1], 1);
            const double s = std::sqrt(p0 * (1.0 - p0) / m);
            double p;
            do {
                p = ZNORM(p0, s);
            } while (!(p > 0.0 && p < 1.0));
            column[n - 1] = BINTRAN(p, 0);
        }
        ++r;
    }

    std::vector<double> mean(static_cast<std::size_t>(n), 0.0);
    for (int r = 0; r < b; ++r)
        for (int i = 0; i < n; ++i) mean[i] += store[static_cast<std::size_t>(r) * n + i];
    for (int i = 0; i < n; ++i) mean[i] /= b;
    // The whole ld by ld block is cleared, so entries past n stay zero; each covariance divides by
    // b and is written into both triangles.
    for (int i = 0; i < ld * ld; ++i) cov[i] = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            double s = 0;
            for (int r = 0; r < b; ++r) {
                const double* c = &store[static_cast<std::size_t>(r) * n];
                s += (c[i] - mean[i]) * (c[j] - mean[j]);
            }
            cov[i + j * ld] = s / b;
            cov[j + i * ld] = s / b;
        }
    }
    status = 0;
    message = "OK";
}

}  // namespace BOOTSTRAPCOVMOD
