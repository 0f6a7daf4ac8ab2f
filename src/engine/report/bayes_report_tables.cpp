// The computations of the Bayesian report's results part: what it shows of
// the run's records, the parameter names, the posterior moments, the quantile
// table with its first-order (delta-method) limits, the expected quantiles
// and probabilities, and the design floods of the Monte Carlo
// expected-probability distribution.
//
// Data sheet
//   First-order limits: the gradient of the quantile by central differences,
//   step max(1e-8, |0.001 x parameter|), and its variance g'Cg under the
//   approximation's covariance; the quantile is taken as log-normal, the 90 %
//   limits at q exp(-/+ 1.645 s), s = sqrt(g'Cg) / q.
//   Design floods: parameter vectors from the multinormal approximation with
//   their normal deviates clamped to 3 standard deviations, a flood kept at a
//   uniform probability above 0.5; the kept floods, ranked, give the flood of
//   each return period from 4 to a fifth of twice their number.
#include "bayes_report_tables.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/matrix_routines.h"
#include "engine/posterior.h"
#include "engine/probability_models.h"
#include "engine/random_numbers.h"
#include "engine/real_sort.h"
#include "engine/safe_arithmetic.h"
#include "engine/search_setup.h"
#include "engine/statistical_functions.h"
#include "engine/ui_seam.h"
#include "engine/verbose_report_format.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"

using NIVRAMODELMOD::ProbabilityModel;

namespace BAYESREPORTMOD::detail {

namespace {

// The standard normal 95% point: the first-order limits are 90% limits.
constexpr double normal95 = 1.645;
constexpr int ld = POSTERIORMOD::ld;

std::array<std::string, 3> parameterNames(int model) {
    std::array<std::string, 3> names{};
    auto set = [&](int i, const char* name) { names[i] = textio::padTo(name, 30); };
    switch (model) {
        case ProbabilityModel::LogNormal:
            set(0, "Mean (loge flow)");
            set(1, "loge [Std dev (loge flow)]");
            break;
        case ProbabilityModel::LogPearson3:
            set(0, "Mean (loge flow)");
            set(1, "loge [Std dev (loge flow)]");
            set(2, "Skew (loge flow)");
            break;
        case ProbabilityModel::Gumbel:
            set(0, "Location u");
            set(1, "loge (Scale a)");
            break;
        case ProbabilityModel::Gev:
            set(0, "Location u");
            set(1, "loge (Scale a)");
            set(2, "Shape k");
            break;
        case ProbabilityModel::GeneralisedPareto:
            set(0, "Scale a");
            set(1, "Shape k");
            set(2, "Thresh");
            break;
        default:
            break;
    }
    return names;
}

ReportRun takeRun() {
    const auto& data = NIVRAINCMOD::analysisData;
    const auto& box = NIVRACONMOD::searchSetup;
    ReportRun run;
    run.verbose = VerboseReportFormat;
    run.title1 = data.title1;
    run.title2 = data.title2;
    run.model = data.model;
    run.modelName = NIVRAMODELMOD::ProbabilityModelTable[data.model - 1].name;
    run.searchMethod = data.searchMethod;
    run.logNormalErrorModel = data.logNormalErrorModel;
    run.lowerBound = box.lowerBound;
    run.upperBound = box.upperBound;
    run.zeroFlowThreshold = data.zeroFlowThreshold;
    run.zeroCount = data.zeroCount;
    run.zeroFlow = box.zeroFlow;
    return run;
}

// The standard deviations and correlations of the weighted sample.
void computePosteriorMoments(int npar, ReportTables& tables) {
    const double* cov = POSTERIORMOD::posteriorApproximation.covariance.data();
    for (int k = 0; k < npar; ++k) {
        tables.posteriorSd[k] = std::sqrt(cov[k + k * ld]);
        for (int j = 0; j < k; ++j) {
            // A parameter the samples did not spread (all the weight on one
            // sample) has no correlation to show: 0.
            const double scale = std::sqrt(cov[k + k * ld] * cov[j + j * ld]);
            tables.correlation[k][j] = scale > 0.0 ? cov[k + j * ld] / scale : 0.0;
        }
    }
}

double quantileAt(int npar, const double* theta, double p) {
    double v[CONSTANTSMOD::npx];
    std::copy(theta, theta + npar, v);
    double q = 0;
    GET_QUANTILE(npar, v, p, q);
    return q;
}

// The relative first-order standard error s of quantile q (> 0) at
// probability p about the most probable parameters.
double relativeStandardError(int npar, const double* mode, double p, double q) {
    const double* cov = POSTERIORMOD::posteriorApproximation.covariance.data();
    double g[CONSTANTSMOD::npx];
    for (int k = 0; k < npar; ++k) {
        const double h = std::max(POSTERIORMOD::smallestStep, std::fabs(0.001 * mode[k]));
        double up[CONSTANTSMOD::npx], down[CONSTANTSMOD::npx];
        std::copy(mode, mode + npar, up);
        std::copy(mode, mode + npar, down);
        up[k] += h;
        down[k] -= h;
        g[k] = (quantileAt(npar, up, p) - quantileAt(npar, down, p)) / (2.0 * h);
    }
    double gcg = 0;
    for (int a = 0; a < npar; ++a)
        for (int b = 0; b < npar; ++b) gcg += g[a] * cov[a + b * ld] * g[b];
    return std::sqrt(gcg) / q;
}

// The quantile of every period at tables.theta; without sampling, with its
// first-order limits, which go into the result columns as well.
void computeQuantileRows(const ReportRequest& r, ReportTables& tables) {
    auto& col = POSTERIORMOD::returnPeriodColumns;
    for (int i = 0; i < POSTERIORMOD::periodCount; ++i) {
        QuantileRow& row = tables.quantileRows[i];
        row.period = CONSTANTSMOD::returnPeriods[i];
        const double p = 1.0 - 1.0 / row.period;
        row.quantile = quantileAt(r.npar, tables.theta.data(), p);
        col.quantile[i] = row.quantile;
        row.shown = row.quantile > 0 && row.period <= r.maxReturnPeriod;
        if (!tables.limitsAvailable) continue;
        if (!r.samplingDone && row.quantile > 0) {
            const double q = row.quantile;
            const double s = relativeStandardError(r.npar, r.mode, p, q);
            col.LowerQuantileLimit[i] = EXPO(LOGE(q) - normal95 * s);
            col.UpperQuantileLimit[i] = EXPO(LOGE(q) + normal95 * s);
            row.standardError = q * s;
        }
        row.lower = col.LowerQuantileLimit[i];
        row.upper = col.UpperQuantileLimit[i];
        row.meanLog10 = col.MeanLog10Quantile[i];
        row.sdLog10 = col.SdLog10Quantile[i];
    }
}

// The expected quantiles (when asked for) and probabilities of every period
// above 1.00001, the probabilities only of floods within the largest period
// asked.
void computeExpectedRows(const ReportRequest& r, ReportTables& tables) {
    const auto& col = POSTERIORMOD::returnPeriodColumns;
    const auto& periods = CONSTANTSMOD::returnPeriods;
    // A probability of 1 has no finite return period; it prints as 1e10, for
    // the flood and for either limit alike.
    const auto returnPeriodOf = [](double probability) {
        return probability < 1.0 ? 1.0 / (1.0 - probability) : 1e10;
    };
    for (int i = 0; i < POSTERIORMOD::periodCount; ++i) {
        if (!(periods[i] > 1.00001)) continue;
        if (r.expectedQuantileSwitch) {
            const double eq = col.ExpectedQuantile[i], err = col.ExpectedQuantileError[i];
            tables.expectedQuantiles.push_back({periods[i], eq, err, err / eq});
        }
        if (periods[i] <= r.maxReturnPeriod && col.designFlood[i] >= 0) {
            const double pr = col.ExpectedProbability[i];
            tables.expectedProbabilities.push_back({col.designFlood[i], pr, returnPeriodOf(pr),
                                                    returnPeriodOf(col.ProbabilityLimits[0][i]),
                                                    returnPeriodOf(col.ProbabilityLimits[1][i])});
        }
    }
}

// The floods of the Monte Carlo expected-probability distribution, ranked;
// none when the status line's Cancel was clicked.
std::optional<std::vector<float>> drawDesignFloods(int npar, const double* mode, int sampleCount) {
    if (npar > ld) FATALQUIT("f-norm_gen/npx dimension overflow");
    double* curvature = POSTERIORMOD::posteriorApproximation.curvature.data();
    double sd[ld], factor[ld * ld];
    for (int k = 0; k < npar; ++k) {
        sd[k] = curvature[k + k * ld];
        curvature[k + k * ld] = 1.0;
    }
    CHOLESKY(curvature, npar, factor, ld);
    const char* text = "/Computing expected prob distribution";
    int progress = engine_seam::progressNewBar;
    MESSAGE1(text, progress);
    bool cancelled = progress == engine_seam::progressCancelled;
    const int n = sampleCount;
    // Below 40 floods every stored flood is shown.
    const int pace = std::max(1, n / 40);
    std::vector<float> floods;
    floods.reserve(static_cast<std::size_t>(std::max(n, 0)));
    while (!cancelled && static_cast<int>(floods.size()) < n) {
        double z[ld], theta[ld];
        for (int k = 0; k < npar; ++k) {
            int fault = 0;
            z[k] = PPND(UNIRAN(), fault);
            if (fault != 0) FATALQUIT("f-znorm/fault in normal deviate");
        }
        for (int k = 0; k < npar; ++k) {
            double v = 0;
            for (int j = 0; j <= k; ++j) v += factor[k + j * ld] * z[j];
            theta[k] = mode[k] + sd[k] * std::clamp(v, -3.0, 3.0);
        }
        const double u = UNIRAN();
        if (!(u > 0.5)) continue;
        double q = 0;
        GET_QUANTILE(npar, theta, u, q);
        floods.push_back(static_cast<float>(q));
        const int stored = static_cast<int>(floods.size());
        if (stored % pace == 0) {
            progress = static_cast<int>(std::lround(100.0 * stored / n));
            MESSAGE1(text, progress);
            cancelled = progress == engine_seam::progressCancelled;
        }
    }
    if (cancelled) return std::nullopt;
    REALSORT(floods.data(), nullptr, 0, static_cast<int>(floods.size()), 1);
    return floods;
}

// Sampling level 4 (the run sequence never asks for it): the design flood of
// each period the ranked floods reach, into the table and the result columns.
void computeDesignFloods(const ReportRequest& r, ReportTables& tables) {
    auto& col = POSTERIORMOD::returnPeriodColumns;
    const auto& periods = CONSTANTSMOD::returnPeriods;
    col.designFlood.fill(-1.0);
    if (const auto floods = drawDesignFloods(r.npar, r.mode, r.sampleCount)) {
        tables.designFloodsDrawn = true;
        const int t = 2 * static_cast<int>(floods->size());
        for (int i = 0; i < POSTERIORMOD::periodCount; ++i) {
            const double y = periods[i];
            if (!(y >= 4 && y <= t / 5)) continue;
            const long rank = std::lround((t + 1) / y);
            col.designFlood[i] = (*floods)[static_cast<std::size_t>(rank - 1)];
            tables.designFloods.push_back({y, col.designFlood[i]});
        }
    }
    for (int i = 0; i < POSTERIORMOD::periodCount; ++i)
        col.ExpectedProbability[i] = 1.0 - 1.0 / periods[i];
}

}  // namespace

ReportTables computeReportTables(const ReportRequest& r, bool& hessianFlag, int& errorStatus,
                                 std::string& message) {
    ReportTables tables;
    tables.run = takeRun();
    const int model = tables.run.model;
    tables.parameterNames = parameterNames(model);
    if (tables.run.verbose && model == ProbabilityModel::LogPearson3 &&
        std::fabs(r.mode[2]) > 2.0) {
        tables.skewWarning = true;
        message =
            "WARNING&The absolute value of skew exceeds 2&It is suggested not using the LP III&"
            "Try GEV or generalised Pareto instead";
        errorStatus = -1;
    }
    tables.hessianComputed = hessianFlag;
    hessianFlag = hessianFlag && r.inversionStatus == 0;
    tables.limitsAvailable = hessianFlag;
    if (tables.hessianComputed && r.inversionStatus == 0 && !r.skip && r.samplingDone)
        computePosteriorMoments(r.npar, tables);
    const double* theta = r.samplingDone ? r.posteriorMean : r.mode;
    std::copy(theta, theta + r.npar, tables.theta.begin());
    computeQuantileRows(r, tables);
    // The expected-probability table shows the quantiles at the posterior mean.
    if (!r.skip && (r.samplingLevel == 1 || r.samplingLevel == 2)) {
        auto& col = POSTERIORMOD::returnPeriodColumns;
        for (int i = 0; i < POSTERIORMOD::periodCount; ++i)
            if (CONSTANTSMOD::returnPeriods[i] > 1.00001)
                col.designFlood[i] = col.QuantileAtPosteriorMean[i];
        computeExpectedRows(r, tables);
    }
    if (r.samplingLevel == 4) computeDesignFloods(r, tables);
    return tables;
}

}  // namespace BAYESREPORTMOD::detail
