// LH-moments and the estimators of the LH-moment fit.
//
// Data sheet
//   LH-moments: Wang (1997), "LH moments for statistical analysis of extreme
//   events", Water Resources Research 33(12); shift 0 gives Hosking's (1990)
//   unbiased sample L-moments. Binomial coefficients are running products in
//   double precision, exact zeros above their top.
//   GEV shape from t3: Wang's (1997) cubic per shift, to about 0.01 in k.
//   Shift choice: Wang (1998) LH-kurtosis test with the variance tables below.
//   Pearson III: Hosking's rational approximation of the shape from t3
//   (Hosking and Wallis, 1997, appendix), to about 1e-5 in the skew.
//   Generalised Pareto: Hosking and Wallis (1987), exact.
//   The three tables hold their printed decimals rounded to single precision.
//   Euler's constant enters every Gumbel form as 0.5772.
//   A GEV of shape at most kLhGumbelShape (0.001) in size is the Gumbel in
//   the estimator, the LH-moments, the quantile and the probability.
//   Quantiles: the models' one body of the quantile formulas in its LhMoments
//   variant (probability_models.h, which lists its own digits): AS 111 for
//   the normal; the gamma quantile by Illinois false position on the
//   incomplete gamma function of the Stirling log-gamma, tolerance 1e-10,
//   Wilson-Hilferty above shape 100.
//   Failures: estimators return status 1 (also for lambda2 <= 0 and a GEV
//   shape whose Gamma(1 + k) passes the range of a double); wrong model codes, the gamma
//   quantile's bracket and step limit and ln Gamma(x <= 0) are fatal.
#include "engine/lh_moments.h"

#include <cmath>
#include <limits>
#include <vector>

#include "engine/constants.h"
#include "engine/lh_numeric.h"
#include "engine/probability_models.h"
#include "engine/ui_seam.h"

using NIVRAMODELMOD::ProbabilityModel;

namespace GEVLHMOMENTS {

namespace {

constexpr double euler = 0.5772;
constexpr double sqrtPi = 1.7724539;

// Wang's GEV shape k = c0 + c1 t3 + c2 t3^2 + c3 t3^3, per shift.
constexpr float shapeTable[5][4] = {
    {0.2849f, -1.8213f, 0.8140f, -0.2835f}, {0.4823f, -2.1494f, 0.7269f, -0.2103f},
    {0.5914f, -2.3351f, 0.6442f, -0.1616f}, {0.6618f, -2.4548f, 0.5733f, -0.1273f},
    {0.7113f, -2.5383f, 0.5142f, -0.1027f},
};
// Var(t4) = A(t3)/n + B(t3)/n^2 of a GEV sample, per shift.
constexpr float varianceA[5][5] = {
    {0.0745f, 0.0555f, 0.0067f, -0.3090f, 0.2240f},
    {0.0579f, -0.0328f, 0.1524f, -0.4102f, 0.2672f},
    {0.0488f, -0.0527f, 0.1620f, -0.3856f, 0.2566f},
    {0.0380f, -0.0309f, 0.0354f, -0.1233f, 0.0878f},
    {0.0241f, 0.0024f, -0.0813f, 0.0733f, -0.0210f},
};
constexpr float varianceB[5][5] = {
    {1.0100f, -0.0282f, -2.9336f, 4.0801f, -1.0874f},
    {1.3403f, -0.8291f, -3.8777f, 9.5371f, -5.7866f},
    {1.8800f, -2.2233f, -2.5825f, 10.4350f, -7.3887f},
    {2.6784f, -4.8418f, 3.5255f, 2.3736f, -3.2076f},
    {3.7793f, -8.3485f, 11.5170f, -7.9095f, 1.9459f},
};

// ln of the largest double: Gamma(x) = exp(LOGGAMMA(x)) is finite below it.
constexpr double largestLogGamma = 709.0;

double gammaFunction(double x) {
    return std::exp(LOGGAMMA(x));
}

void gumbelFromMoments(int h, double l1, double l2, double& tau, double& a) {
    a = l2 / ((h + 2) * 0.5 * (std::log(h + 2.0) - std::log(h + 1.0)));
    tau = l1 - (std::log(h + 1.0) + euler) * a;
}

}  // namespace

void ESTLHMOM(const double* x, int n, int h, LhMoments& lh, int& status, std::string& message) {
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
    std::vector<double> below(h + 4);  // C(i-1, 0..h+3)
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double m = i - 1;
        below[0] = 1.0;
        for (int j = 1; j <= h + 3; ++j) below[j] = below[j - 1] * (m - j + 1) / j;
        const double a = n - i;  // C(n-i, 1..3)
        const double above1 = a;
        const double above2 = above1 * (a - 1) / 2;
        const double above3 = above2 * (a - 2) / 3;
        const double xi = x[i - 1];
        s1 += below[h] * xi;
        s2 += (below[h + 1] - below[h] * above1) * xi;
        s3 += (below[h + 2] - 2 * below[h + 1] * above1 + below[h] * above2) * xi;
        s4 += (below[h + 3] - 3 * below[h + 2] * above1 + 3 * below[h + 1] * above2 -
               below[h] * above3) *
              xi;
    }
    std::vector<double> total(h + 5);  // C(n, 0..h+4)
    total[0] = 1.0;
    for (int j = 1; j <= h + 4; ++j) total[j] = total[j - 1] * (n - j + 1.0) / j;
    lh[0] = s1 / total[h + 1];
    lh[1] = 0.5 * s2 / total[h + 2];
    lh[2] = s3 / 3.0 / total[h + 3];
    lh[3] = 0.25 * s4 / total[h + 4];
}

void GETP3PAR(const std::array<double, 3>& lmom, LhParameters& params, int& status) {
    const double l1 = lmom[0], l2 = lmom[1], t3 = lmom[2];
    status = 1;
    if (l2 <= 0.0 || std::fabs(t3) >= 1.0) return;
    status = 0;
    if (std::fabs(t3) <= 1e-6) {
        params = {l1, sqrtPi * l2, 0.0};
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
    const double sigma = sqrtPi * l2 * std::sqrt(alpha) * std::exp(-logGammaHalfStep(alpha));
    const double skew = t3 < 0.0 ? -2.0 / std::sqrt(alpha) : 2.0 / std::sqrt(alpha);
    params = {l1, sigma, skew};
}

void GETGEVPAR(int h, const LhMoments& lh, double& tau, double& a, double& k, int& status) {
    // Without spread at the top (the h + 2 largest values equal) there is no
    // LH skewness: no GEV.
    if (!(lh[1] > 0.0)) {
        status = 1;
        return;
    }
    const double t3 = lh[2] / lh[1];
    const float* c = shapeTable[h];
    k = static_cast<double>(c[0]) + static_cast<double>(c[1]) * t3 +
        static_cast<double>(c[2]) * t3 * t3 + static_cast<double>(c[3]) * t3 * t3 * t3;
    if (std::fabs(k) <= engine::detail::kLhGumbelShape) {
        status = 0;
        gumbelFromMoments(h, lh[0], lh[1], tau, a);
        return;
    }
    if (1.0 + k <= 0.0) {
        status = 1;
        return;
    }
    // A shape this large (an LH skewness far beyond -1, from flows nearly
    // equal at the top) takes Gamma(1 + k) past the range of a double, or
    // makes (h + 1)^-k and (h + 2)^-k equal: no GEV.
    if (LOGGAMMA(1.0 + k) > largestLogGamma) {
        status = 1;
        return;
    }
    const double g = gammaFunction(1.0 + k);
    const double u1 = std::pow(h + 1.0, -k);
    const double u2 = std::pow(h + 2.0, -k);
    const double perScale = (h + 2) * g * (u1 - u2) / (2.0 * k);
    if (perScale == 0.0) {
        status = 1;
        return;
    }
    status = 0;
    a = lh[1] / perScale;
    tau = lh[0] - (1.0 - g * u1) * a / k;
}

void GETMODELPAR(int model, int h, const LhMoments& lh, LhParameters& params, int& status) {
    status = 0;
    switch (model) {
        case ProbabilityModel::LogNormal:
            GETP3PAR({lh[0], lh[1], 0.0}, params, status);
            return;
        case ProbabilityModel::LogPearson3:
            // The Pearson III estimator refuses a lambda2 that is not
            // positive; the ratio is not taken then.
            GETP3PAR({lh[0], lh[1], lh[1] > 0.0 ? lh[2] / lh[1] : 0.0}, params, status);
            return;
        case ProbabilityModel::Gumbel:
            gumbelFromMoments(h, lh[0], lh[1], params[0], params[1]);
            return;
        case ProbabilityModel::Gev:
            GETGEVPAR(h, lh, params[0], params[1], params[2], status);
            return;
        case ProbabilityModel::GeneralisedPareto: {
            // No generalised Pareto has lambda2 <= 0 or t3 outside (-1, 1):
            // t3 = 1 (every flow but the largest equal) gives k = -1, where
            // the scale (1 + k) lambda2 (2 + k) is 0 and tau divides it by 0.
            const double t3 = lh[1] > 0.0 ? lh[2] / lh[1] : -1.0;
            if (t3 <= -1.0 || t3 >= 1.0) {
                status = 1;
                return;
            }
            const double k = (1.0 - 3.0 * t3) / (1.0 + t3);
            const double a = (1.0 + k) * lh[1] * (2.0 + k);
            params = {lh[0] - a / (1.0 + k), a, k};
            return;
        }
        default:
            FATALQUIT("f-getModelPar/Unexpected model");
    }
}

void GETGEVLH(int h, double tau, double a, double k, LhMoments& lh) {
    const double h2 = h + 2.0, h3 = h + 3.0, h4 = h + 4.0, h5 = h + 5.0, h6 = h + 6.0;
    if (std::fabs(k) <= engine::detail::kLhGumbelShape) {
        const double L1 = std::log(h + 1.0), L2 = std::log(h2), L3 = std::log(h3),
                     L4 = std::log(h4);
        lh[0] = tau + a * (L1 + euler);
        lh[1] = 0.5 * a * h2 * (L2 - L1);
        lh[2] = h3 * a * (h4 * L3 - 2.0 * h3 * L2 + h2 * L1) / 6.0;
        lh[3] = h4 * a * ((h6 * L4 - 3.0 * h4 * L3) * h5 + (3.0 * h4 * L2 - h2 * L1) * h3) / 24.0;
        return;
    }
    const double g = gammaFunction(1.0 + k);
    const double u1 = std::pow(h + 1.0, -k), u2 = std::pow(h2, -k), u3 = std::pow(h3, -k),
                 u4 = std::pow(h4, -k);
    lh[0] = tau + (1.0 - g * u1) * a / k;
    lh[1] = h2 * a * g * (u1 - u2) / (2.0 * k);
    lh[2] = h3 * a * g * (-h4 * u3 + 2.0 * h3 * u2 - h2 * u1) / (6.0 * k);
    lh[3] =
        h4 * a * g * (3.0 * h4 * (h5 * u3 - h3 * u2) - h6 * h5 * u4 + h3 * h2 * u1) / (24.0 * k);
}

namespace detail {

// One step of the shift scan: moments, parameters and the kurtosis statistic
// of shift h. False when the shift cannot be fitted (status and message say
// why where the moments or the estimator do), its statistic not a number.
bool scanShift(const double* x, int n, int h, int& status, std::string& message) {
    state.scanZ[h] = std::numeric_limits<double>::quiet_NaN();
    ESTLHMOM(x, n, h, state.scanMoments[h], status, message);
    if (status != 0) return false;
    // LH moments of shift h weigh the h + 2 largest of every h + 2 flows: with
    // n - h or more equal to the largest they have no spread, whatever
    // rounding leaves of lambda2.
    int equal = 0;
    while (equal < n && x[n - 1 - equal] == x[n - 1]) ++equal;
    if (equal >= n - h) {
        status = 1;
        return false;
    }
    const LhMoments& lh = state.scanMoments[h];
    LhParameters& p = state.scanParameters[h];
    GETGEVPAR(h, lh, p[0], p[1], p[2], status);
    if (status != 0) return false;
    const double t3 = lh[2] / lh[1];
    const double t4 = lh[3] / lh[1];
    GETGEVLH(h, p[0], p[1], p[2], state.modelMoments);
    const double tau4 = state.modelMoments[3] / state.modelMoments[1];
    double a = 0.0, b = 0.0, power = 1.0;
    for (int j = 0; j < 5; ++j) {
        a += static_cast<double>(varianceA[h][j]) * power;
        b += static_cast<double>(varianceB[h][j]) * power;
        power *= t3;
    }
    const double variance = a / n + b / (static_cast<double>(n) * n);
    // A variance that is not positive gives no statistic: it never displaces
    // another shift.
    if (variance > 0.0) state.scanZ[h] = (t4 - tau4) / std::sqrt(variance);
    return true;
}

int chooseShift(const std::array<double, 5>& z, const std::array<bool, 5>& fitted) {
    int best = -1;
    for (int h = 0; h < 5; ++h) {
        if (!fitted[h]) continue;
        if (best < 0) {
            best = h;
            continue;
        }
        if (std::isnan(z[h]) || std::isnan(z[best])) continue;
        if (std::fabs(z[h]) < std::fabs(z[best])) best = h;
    }
    return best;
}

}  // namespace detail

void BESTSHIFTFORGEV(const double* x, int n, LhParameters& params, std::array<double, 5>& z,
                     int& hbest, int& status, std::string& message) {
    message = "Scan for optimal shift OK";
    std::array<bool, 5> fitted{};
    for (int h = 0; h < 5; ++h) {
        fitted[h] = detail::scanShift(x, n, h, status, message);
        // Too few flows for a shift: the scan needs 8.
        if (!fitted[h] && n < h + 4) return;
    }
    z = state.scanZ;
    hbest = detail::chooseShift(z, fitted);
    if (hbest < 0) {
        status = 1;
        return;
    }
    params = state.scanParameters[hbest];
    status = 0;
}

double GAMDEV(double p, double shape) {
    return engine::detail::gammaQuantile<engine::detail::LhGammaArithmetic>(p, shape);
}

double GETQUANTILE(int model, const LhParameters& params, double p) {
    using engine::detail::QuantileVariant;
    double q = 0.0;
    if (!engine::detail::lhMomentsQuantileAt(
            engine::detail::quantileParameters(model, params.data(), 1, QuantileVariant::LhMoments),
            p, q))
        FATALQUIT("f-getQuantile/Unexpected model");
    return q;
}

void GETMODELLMOM(int model, const LhParameters& params, int h, LhMoments& lh) {
    switch (model) {
        case ProbabilityModel::LogNormal:
            lh = {params[0], params[1] * 0.5641895835477563, 0.0, 0.0};
            return;
        case ProbabilityModel::LogPearson3: {
            std::array<double, 4> ratios{};
            LMRPE3(params.data(), ratios.data(), 3);
            lh = {ratios[0], ratios[1], ratios[2] * ratios[1], 0.0};
            return;
        }
        case ProbabilityModel::Gumbel:
            GETGEVLH(h, params[0], params[1], 0.0, lh);
            return;
        case ProbabilityModel::Gev:
            GETGEVLH(h, params[0], params[1], params[2], lh);
            return;
        case ProbabilityModel::GeneralisedPareto: {
            const double k = params[2];
            const double l2 = params[1] / ((1.0 + k) * (2.0 + k));
            lh = {params[0] + params[1] / (1.0 + k), l2, l2 * (1.0 - k) / (3.0 + k),
                  l2 * (1.0 - k) * (2.0 - k) / ((3.0 + k) * (4.0 + k))};
            return;
        }
        default:
            FATALQUIT("f-getModelLMom/Unexpected model");
    }
}

void GETPROB(int model, const LhParameters& params, double x, double& F, int& status,
             std::string& message) {
    status = 0;
    message = "OK";
    const double tau = params[0], a = params[1], k = params[2];
    switch (model) {
        case ProbabilityModel::Gumbel:
            F = std::exp(-std::exp(-(x - tau) / a));
            return;
        case ProbabilityModel::Gev:
            if (std::fabs(k) <= engine::detail::kLhGumbelShape) {
                F = std::exp(-std::exp(-(x - tau) / a));
                return;
            }
            if (k > 0.0 && x > tau + a / k) {
                status = 1;
                message = "Quantile exceeds GEV upper bound";
                return;
            }
            if (k < 0.0 && x < tau + a / k) {
                status = 2;
                message = "Quantile below GEV lower bound";
                return;
            }
            F = std::exp(-std::pow(1.0 - k * (x - tau) / a, 1.0 / k));
            return;
        case ProbabilityModel::GeneralisedPareto:
            if (std::fabs(k) < 1e-10) {
                F = 1.0 - std::exp(-(x - tau) / a);
                return;
            }
            // Beyond the upper end of a bounded distribution every flow is
            // certain not to be exceeded.
            if (k > 0.0 && x > tau + a / k) {
                F = 1.0;
                return;
            }
            F = 1.0 - std::pow(1.0 - k * (x - tau) / a, 1.0 / k);
            return;
        default:
            FATALQUIT("f-getprob/Unexpected model");
    }
}

void QUIT(std::string_view message) {
    FATALQUIT(message);
}

}  // namespace GEVLHMOMENTS
