// Starting values and the search box; see search_setup.h for the data sheet.
#include "engine/search_setup.h"

#include <array>
#include <cfloat>
#include <cmath>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/probability_models.h"
#include "engine/safe_arithmetic.h"
#include "engine/shell_sorts.h"
#include "engine/statistical_functions.h"
#include "engine/tiny_flows.h"
#include "engine/ui_seam.h"

using NIVRAMODELMOD::ProbabilityModel;

namespace {

// sqrt(6): the Gumbel scale from a standard deviation is sqrt(6) sd/pi.
constexpr double sqrt6 = 2.449489742783178;
constexpr double eulerGamma = 0.5772156649015329;

double smallestGauged() {
    const auto& data = NIVRAINCMOD::analysisData;
    double smallest = DBL_MAX;
    for (int i = 0; i < data.gaugedCount; ++i) smallest = std::fmin(smallest, data.gauged[i]);
    return smallest;
}

// Gauged flows whose largest in size (for the log models, the largest above
// zero) is below what the fit takes; three or more equal flows have their own
// message.
bool tooSmallToFit(bool logModel) {
    const auto& data = NIVRAINCMOD::analysisData;
    const int n = data.gaugedCount;
    if (n < 1) return false;
    // The flows are sorted, the largest first.
    const double largest = data.gauged[0];
    const double smallest = data.gauged[n - 1];
    if (n >= 3 && largest == smallest) return false;
    const double size = logModel ? largest : std::fmax(std::fabs(largest), std::fabs(smallest));
    return size > 0.0 && size < engine::SmallestBayesianFlowSize;
}

}  // namespace

void GETERRORMODEL(int& status, std::string& message) {
    const auto& data = NIVRAINCMOD::analysisData;
    status = 0;
    double largest = data.groupCV[0];
    for (int g = 1; g < data.groupCount; ++g) largest = std::fmax(largest, data.groupCV[g]);
    if (largest > 0.3 && !data.logNormalErrorModel) {
        status = 1;
        message = "Due to high error CV incremental error model must be log-normal";
    }
}

void SCANZEROFLOWS(int& status, std::string&) {
    auto& data = NIVRAINCMOD::analysisData;
    status = 0;
    data.zeroCount = 0;
    for (int i = 0; i < data.gaugedCount; ++i)
        if (data.gauged[i] <= data.zeroFlowThreshold) ++data.zeroCount;
}

void MOMENTS(const double* values, int n, double& mean, double& sd, double& skew, bool logFlag,
             double zeroThreshold) {
    const double tiny = CONSTANTSMOD::constants.tiny;
    auto qualifies = [&](double v) { return !logFlag || v > tiny || v > zeroThreshold; };
    auto entered = [&](double v) { return logFlag ? LOGE(v) : v; };
    int m = 0;
    double sum = 0.0;
    double firstEntered = 0.0;
    bool spread = false;  // two entered values differ
    for (int i = 0; i < n; ++i) {
        if (!qualifies(values[i])) continue;
        const double e = entered(values[i]);
        if (m == 0) firstEntered = e;
        spread = spread || e != firstEntered;
        ++m;
        sum += e;
    }
    if (m < 3) {
        // Too few values for a variance and a skew: the small-sample defaults.
        mean = 3.0;
        sd = 1.0;
        skew = -0.1;
        return;
    }
    mean = sum / m;
    if (!spread) {
        // Equal values: the sums would leave only rounding noise for sd and skew.
        // The caller refuses such a sample.
        sd = 0.0;
        skew = 0.0;
        return;
    }
    double s2 = 0.0;
    double s3 = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!qualifies(values[i])) continue;
        const double d = entered(values[i]) - mean;
        s2 += d * d;
        s3 += d * d * d;
    }
    sd = std::sqrt(s2 / (m - 1));
    // The skew index of the starting values, not the usual coefficient.
    skew = s3 / (sd * sd * sd * m * (m - 1.0) * (m - 2.0));
}

void PWM_GEV(double* vector) {
    const auto& data = NIVRAINCMOD::analysisData;
    const int n = data.gaugedCount;
    static std::array<double, CONSTANTSMOD::nsx> x;
    for (int i = 0; i < n; ++i) x[i] = data.gauged[i];
    SISORT(x.data(), nullptr, nullptr, 0, n, CONSTANTSMOD::nsx, 0);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (int j = 1; j <= n; ++j) {
        const double p = (j - 0.35) / n;
        b0 += x[j - 1];
        b1 += p * x[j - 1];
        b2 += p * p * x[j - 1];
    }
    b0 /= n;
    b1 /= n;
    b2 /= n;
    const double c = (2.0 * b1 - b0) / (3.0 * b2 - b0) - LOGE(2.0) / LOGE(3.0);
    const double k = 7.8590 * c + 2.9554 * c * c;
    double alpha = 0.0;
    double xi = 0.0;
    if (k == 0.0) {
        // The Gumbel limit of both formulas.
        alpha = (2.0 * b1 - b0) / LOGE(2.0);
        xi = b0 - eulerGamma * alpha;
    } else {
        const double g = EXPO(GAMMLN(1.0 + k));
        alpha = (2.0 * b1 - b0) * k / ((1.0 - std::pow(2.0, -k)) * g);
        xi = b0 + (g - 1.0) * alpha / k;
    }
    vector[0] = xi;
    vector[1] = LOGE(alpha);
    vector[2] = k;
}

void GETINITIALESTIMATES(int& npar, double* first, double* second, int& status,
                         std::string& message) {
    auto& data = NIVRAINCMOD::analysisData;
    const double pi = CONSTANTSMOD::constants.pi;
    status = 0;
    const int model = data.model;
    if (!NIVRAMODELMOD::isProbabilityModel(model)) FATALQUIT("f-get_init/Unexpected flood model");
    npar = NIVRAMODELMOD::ProbabilityModelTable[model - 1].parameterCount;
    const int n = data.gaugedCount;
    // The generalised Pareto's location lies below the smallest gauged flow:
    // without one it has no upper bound, and the global search drew locations
    // up to the largest double.
    if (model == ProbabilityModel::GeneralisedPareto && n == 0) {
        status = 1;
        message = "The generalised Pareto needs at least one gauged flow";
        return;
    }
    // The log models take the moments of the logs of the flows above zero.
    const bool logModel = NIVRAMODELMOD::isLogModel(model);
    if (tooSmallToFit(logModel)) {
        status = 1;
        message = engine::flowsTooSmallText("The", data.gauged[n - 1], data.gauged[0]);
        return;
    }
    double mean = 3.0, sd = 1.0, skew = -0.1;
    if (n >= 3) {
        MOMENTS(data.gauged.data(), n, mean, sd, skew, logModel, data.zeroFlowThreshold);
        // Equal flows give no scale to start from (and 0/0 for the skew and the
        // probability-weighted moments): no model can be fitted to them.
        if (sd == 0.0) {
            status = 1;
            message = logModel ? "All gauged flows above zero are equal, so no model can be fitted"
                               : "All gauged flows are equal, so no model can be fitted";
            return;
        }
    }
    switch (model) {
        case ProbabilityModel::LogNormal:
            first[0] = mean;
            first[1] = LOGE(sd);
            second[0] = first[0];
            second[1] = first[1];
            break;
        case ProbabilityModel::LogPearson3:
            second[0] = first[0] = mean;
            second[1] = first[1] = LOGE(sd);
            second[2] = skew;
            first[2] = skew >= 0.0 ? 0.05 : -0.05;
            break;
        case ProbabilityModel::Gumbel: {
            const double a = sqrt6 * sd / pi;
            second[0] = first[0] = mean - 0.5772 * a;
            second[1] = first[1] = LOGE(a);
            break;
        }
        case ProbabilityModel::Gev:
            if (n >= 3) {
                const double a = sqrt6 * sd / pi;
                first[0] = mean - 0.5772 * a;
                first[1] = LOGE(a);
                first[2] = skew >= 0.0 ? 0.05 : -0.05;
                PWM_GEV(second);
            } else {
                const double a = sqrt6 / pi;
                second[0] = first[0] = 3.0 - 0.5772 * a;
                second[1] = first[1] = LOGE(a);
                second[2] = first[2] = -0.05;
            }
            break;
        case ProbabilityModel::GeneralisedPareto: {
            GETGPPAR(mean, sd, skew, second);
            const double smallest = smallestGauged();
            if (!(second[2] < smallest)) second[2] = smallest - 0.1;
            for (int i = 0; i < 3; ++i) first[i] = second[i];
            break;
        }
    }
    auto& setup = NIVRACONMOD::searchSetup;
    if (data.zeroCount >= 1) {
        npar += 1;
        const double p0 = static_cast<double>(data.zeroCount) / n;
        const double logit = BINTRAN(p0, 0);
        first[npar - 1] = logit;
        second[npar - 1] = logit;
        setup.zeroFlow = true;
    } else {
        setup.zeroFlow = false;
    }
}

void SETDEFAULTBOUNDS(int npar, const double* v) {
    const auto& data = NIVRAINCMOD::analysisData;
    auto& box = NIVRACONMOD::searchSetup;
    auto set = [&](int i, double lo, double hi) {
        box.lowerBound[i] = lo;
        box.upperBound[i] = hi;
    };
    const double s = EXPO(v[1]);
    switch (data.model) {
        case ProbabilityModel::LogNormal:
        case ProbabilityModel::Gumbel:
            set(0, v[0] - 5.0 * s, v[0] + 5.0 * s);
            set(1, LOGE(s / 10.0), LOGE(10.0 * s));
            break;
        case ProbabilityModel::LogPearson3:
            set(0, v[0] - 10.0 * s, v[0] + 10.0 * s);
            set(1, LOGE(s / 10.0), LOGE(10.0 * s));
            set(2, -5.0, 5.0);
            break;
        case ProbabilityModel::Gev:
            set(0, v[0] - 10.0 * s, v[0] + 10.0 * s);
            set(1, LOGE(s / 10.0), LOGE(10.0 * s));
            set(2, -3.0, 3.0);
            break;
        case ProbabilityModel::GeneralisedPareto:
            set(0, v[0] / 10.0, 10.0 * v[0]);
            set(1, -3.0, 3.0);
            set(2, 0.0, std::fmax(smallestGauged() - 0.001, 0.001));
            break;
        default:
            break;
    }
    box.settings.maxEvaluations = 15000;
    box.settings.stoppingLoops = 2;
    box.settings.relativeTolerance = 1e-8;
    box.settings.complexCount = 3 * npar;
    if (box.zeroFlow) {
        set(npar - 1, std::log(1e-6 / (1.0 - 1e-6)), std::log(0.9999 / (1.0 - 0.9999)));
    }
}
