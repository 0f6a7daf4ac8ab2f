// GET_LIKE, the log-posterior; see log_posterior.h for the data sheet.
//
// The rating-error groups nest: group g's data depend on the multipliers of
// groups 1..g through the offset b of each node combination. The forward pass
// computes every group's data term once per node path, the reverse pass folds
// the quadratures from the last group back to the first.
#include "engine/log_posterior.h"

#include <array>
#include <cmath>
#include <limits>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/probability_models.h"
#include "engine/safe_arithmetic.h"
#include "engine/search_setup.h"
#include "engine/statistical_functions.h"
#include "engine/ui_seam.h"

using NIVRAMODELMOD::ProbabilityModel;

namespace {

constexpr int maxQuad = 11;
constexpr int maxGroups = 2;
constexpr int maxTerms = maxQuad + maxQuad * maxQuad;  // 132
constexpr int maxCombinations = 1 + maxQuad;           // 12
// The normal error model's node interval starts no lower than this
// multiplier: a zero or negative multiplier has no flow and no density.
constexpr double smallestMultiplier = 0.001;
// A CV at or below this (100 times the smallest normal double) is no rating
// error: the group takes the one node 1.
constexpr double negligibleCv = 100 * std::numeric_limits<double>::min();

struct Group {
    int count = 1;
    std::array<double, maxQuad> nodes{};
    double mean = 0, sd = 0, halfWidth = 0;
    int first = 0, last = 0;  // combination range, 0-based
};

// The working tables of one evaluation.
struct Tables {
    std::array<Group, maxGroups> groups;
    std::array<double, maxCombinations> offset{};
    std::array<double, maxTerms> term{};
    std::array<double, maxCombinations> value{};
    std::array<double, maxQuad> nodeValues{};
};

// One set a thread: importance sampling evaluates on several threads at once.
thread_local Tables tables;

}  // namespace

void GETERROR(double cv, double* nodes, int& count, double& mean, double& sd, double& halfWidth,
              bool logNormal) {
    const auto& rules = CONSTANTSMOD::gaussLegendre;
    // A CV whose square vanishes next to 1 (below about 1e-8) changes no flow:
    // its log-normal sd is 0, and the nodes' standardised distances would
    // divide rounding noise by it.
    if (cv <= negligibleCv || 1.0 + cv * cv == 1.0) {
        count = 1;
        nodes[0] = 1.0;
        mean = 1.0;
        sd = 0.0;
        halfWidth = 0.0;
        return;
    }
    double lower = 0.0;
    double upper = 0.0;
    if (!logNormal) {
        mean = 1.0;
        sd = cv;
        lower = std::fmax(1.0 - 3.5 * cv, smallestMultiplier);
        upper = 1.0 + 3.5 * cv;
    } else {
        const double variance = std::log(1.0 + cv * cv);
        sd = std::sqrt(variance);
        mean = -variance / 2.0;
        lower = EXPO(mean - 3.5 * sd);
        upper = EXPO(mean + 3.5 * sd);
    }
    halfWidth = (upper - lower) / 2.0;
    const double mid = (upper + lower) / 2.0;
    if (cv < 1e-7) {
        count = 5;
        for (int i = 0; i < 5; ++i) nodes[i] = mid + halfWidth * rules.x5[i];
    } else {
        count = 11;
        for (int i = 0; i < 11; ++i) nodes[i] = mid + halfWidth * rules.x11[i];
    }
    if (count > maxQuad) FATALQUIT("f-get_like/ne > maxQuad dimension");
}

bool CHKPENALTY(double x) {
    const auto& mp = modelParameters;
    switch (NIVRAINCMOD::analysisData.model) {
        case ProbabilityModel::LogPearson3: {
            const double y = LOGE(x);
            modelParameters.logFlow = y;
            if (mp.gammaRate > 0.0 && y <= mp.gammaLocation + 0.1) return true;
            if (mp.gammaRate < 0.0 && y >= mp.gammaLocation - 0.1) return true;
            return false;
        }
        case ProbabilityModel::Gev:
            if (mp.shape > 0.0 && x >= mp.location + boundOffset(mp.scale, mp.shape) - 0.1)
                return true;
            if (mp.shape < 0.0 && x <= mp.location + boundOffset(mp.scale, mp.shape) + 0.1)
                return true;
            return false;
        case ProbabilityModel::GeneralisedPareto:
            if (x < mp.location) return true;
            if (mp.shape > 0.0 && x - mp.location >= boundOffset(mp.scale, mp.shape) - 0.1)
                return true;
            return false;
        default:
            return false;
    }
}

void QGAUS(double halfWidth, const double* values, double& result, int count) {
    const auto& rules = CONSTANTSMOD::gaussLegendre;
    const double* w = nullptr;
    if (count == 5) {
        w = rules.w5.data();
    } else if (count == 11) {
        w = rules.w11.data();
    } else {
        FATALQUIT("f-qgaus/Invalid n");
    }
    double sum = 0.0;
    for (int i = 0; i < count; ++i) sum += w[i] * values[i];
    result = halfWidth * sum;
}

void LIKESYS(int model, double x, const double* theta, int npar, double& term, bool& ok,
             bool zeroFlow, double zeroThreshold) {
    ok = true;
    if (!zeroFlow) {
        PDF_Q(model, x, theta, npar, term, ok);
        return;
    }
    const double p0 = BINTRAN(theta[npar - 1], 1);
    if (x <= zeroThreshold) {
        term = LOGE(p0);
        return;
    }
    // The density first: where it cannot be evaluated (a scale of 0) the
    // distribution function would divide by zero.
    double logf = 0.0;
    PDF_Q(model, x, theta, npar, logf, ok);
    if (!ok) return;
    double fz = 0.0;
    CDFQ(model, zeroThreshold, theta, npar, fz, ok);
    term = logf + LOGE((1.0 - p0) / (1.0 - fz));
}

void LIKEHIS(int model, int yearsAbove, int yearsBelow, double x, const double* theta, int npar,
             double& term, bool& ok, bool& infeasible, bool zeroFlow, double zeroThreshold) {
    ok = true;
    if (CHKPENALTY(x)) {
        infeasible = true;
        return;
    }
    double F = 0.0;
    if (!zeroFlow) {
        CDFQ(model, x, theta, npar, F, ok);
    } else {
        const double p0 = BINTRAN(theta[npar - 1], 1);
        if (x <= zeroThreshold) {
            F = p0;
        } else {
            double fz = 0.0;
            double fx = 0.0;
            CDFQ(model, zeroThreshold, theta, npar, fz, ok);
            CDFQ(model, x, theta, npar, fx, ok);
            F = p0 + (1.0 - p0) * (fx - fz) / (1.0 - fz);
        }
    }
    if (F <= 0.0 || F >= 1.0) {
        term = -NIVRACONMOD::infeasibleObjective;
    } else {
        term = yearsAbove * LOGE(1.0 - F) + yearsBelow * LOGE(F);
    }
}

namespace {

// The quadrature nodes of every rating-error group and the node
// combinations: combination r of group g + 1 is one node choice for every
// earlier group; its offset is the true flow at the group's bound.
void combineNodes(Tables& t) {
    const auto& data = NIVRAINCMOD::analysisData;
    const int groupCount = data.groupCount;
    for (int g = 0; g < groupCount; ++g) {
        auto& gr = t.groups[g];
        GETERROR(data.groupCV[g], gr.nodes.data(), gr.count, gr.mean, gr.sd, gr.halfWidth,
                 data.logNormalErrorModel);
    }
    t.groups[0].first = 0;
    t.groups[0].last = 0;
    t.offset[0] = 0.0;
    for (int g = 0; g + 1 < groupCount; ++g) {
        const auto& gr = t.groups[g];
        auto& next = t.groups[g + 1];
        next.first = gr.last + 1;
        next.last = gr.last + (gr.last - gr.first + 1) * gr.count;
        int index = next.first;
        for (int r = gr.first; r <= gr.last; ++r) {
            for (int i = 0; i < gr.count; ++i) {
                t.offset[index++] =
                    (data.ratedLowerBound[g + 1] - data.ratedLowerBound[g]) / gr.nodes[i] +
                    t.offset[r];
            }
        }
    }
}

// How the forward pass ended: every term summed, a vector outside the model's
// support (the objective gives up), or a density that cannot be evaluated.
enum class Terms { Summed, Infeasible, Failed };

// The forward pass: the data terms of every group at every node path into
// t.term[0..j]; j is left at the last term.
Terms sumDataTerms(Tables& t, int npar, const double* theta, int& j) {
    const auto& data = NIVRAINCMOD::analysisData;
    const bool zeroFlow = NIVRACONMOD::searchSetup.zeroFlow;
    const double zeroThreshold = data.zeroFlowThreshold;
    const int model = data.model;
    j = -1;
    for (int g = 0; g < data.groupCount; ++g) {
        const auto& gr = t.groups[g];
        const double bound = data.ratedLowerBound[g];
        for (int r = gr.first; r <= gr.last; ++r) {
            for (int i = 0; i < gr.count; ++i) {
                const double e = gr.nodes[i];
                const double logE = LOGE(e);
                double sum = 0.0;
                for (int q = 0; q < data.gaugedCount; ++q) {
                    if (data.gaugedGroup[q] != g + 1) continue;
                    const double x = (data.gauged[q] - bound) / e + t.offset[r];
                    if (CHKPENALTY(x)) return Terms::Infeasible;
                    double term = 0.0;
                    bool termOk = true;
                    LIKESYS(model, x, theta, npar, term, termOk, zeroFlow, zeroThreshold);
                    if (!termOk) return Terms::Failed;
                    sum = sum + term - logE;
                }
                for (int h = 0; h < data.censoredCount; ++h) {
                    if (data.censoredGroup[h] != g + 1) continue;
                    const double x = (data.censoredThreshold[h] - bound) / e + t.offset[r];
                    double term = 0.0;
                    bool termOk = true;
                    bool recordInfeasible = false;
                    LIKEHIS(model, data.yearsAbove[h], data.yearsBelow[h], x, theta, npar, term,
                            termOk, recordInfeasible, zeroFlow, zeroThreshold);
                    if (recordInfeasible) return Terms::Infeasible;
                    sum += term;
                }
                t.term[++j] = sum;
            }
        }
    }
    return Terms::Summed;
}

// The reverse pass: the quadratures folded from the last group back, from
// the term at j down; the log-likelihood is left in t.value[0].
void foldQuadratures(Tables& t, int j) {
    const auto& data = NIVRAINCMOD::analysisData;
    const int groupCount = data.groupCount;
    for (int g = groupCount - 1; g >= 0; --g) {
        const auto& gr = t.groups[g];
        const bool last = g == groupCount - 1;
        for (int r = gr.last; r >= gr.first; --r) {
            auto child = [&](int i) {
                return last ? 0.0 : t.value[t.groups[g + 1].first + (r - gr.first) * gr.count + i];
            };
            if (gr.count == 1) {
                t.value[r] = t.term[j] + child(0);
                --j;
                continue;
            }
            const double k = LOGE(CONSTANTSMOD::constants.sqrt2pi * gr.sd);
            double vmax = -NIVRACONMOD::infeasibleObjective;
            for (int i = gr.count - 1; i >= 0; --i) {
                const double e = gr.nodes[i];
                double v = 0.0;
                if (!data.logNormalErrorModel) {
                    const double w = (e - gr.mean) / gr.sd;
                    v = t.term[j] - k + child(i) - w * w / 2.0;
                } else {
                    const double logE = LOGE(e);
                    const double w = (logE - gr.mean) / gr.sd;
                    v = t.term[j] - k + child(i) - logE - w * w / 2.0;
                }
                t.nodeValues[i] = v;
                vmax = std::fmax(vmax, v);
                --j;
            }
            for (int i = 0; i < gr.count; ++i) t.nodeValues[i] = EXPO(t.nodeValues[i] - vmax);
            double integral = 0.0;
            QGAUS(gr.halfWidth, t.nodeValues.data(), integral, gr.count);
            t.value[r] = vmax + LOGE(integral);
        }
    }
}

// The prior's quadratic form (theta - mean)' P (theta - mean) over the
// model's parameters.
double priorQuadratic(const double* theta) {
    const auto& data = NIVRAINCMOD::analysisData;
    const int count = NIVRAMODELMOD::ProbabilityModelTable[data.model - 1].parameterCount;
    const auto& mean = data.priorMean[data.model - 1];
    const auto& p = NIVRACONMOD::inversePriorCovariance;
    double quadratic = 0.0;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < count; ++k)
            quadratic += (theta[i] - mean[i]) * p[i * CONSTANTSMOD::npx + k] * (theta[k] - mean[k]);
    return quadratic;
}

}  // namespace

void GET_LIKE(int npar, double* theta, double& f, bool& ok) {
    ok = true;
    NIVRACONMOD::PenaltyFlag = false;
    f = 0.0;
    double penalty = 0.0;
    bool infeasible = false;
    SETPAR(npar, theta, infeasible, penalty);
    auto giveUp = [&]() {
        f = NIVRACONMOD::infeasibleObjective;
        NIVRACONMOD::PenaltyFlag = true;
    };
    if (infeasible) return giveUp();

    combineNodes(tables);
    int j = -1;
    switch (sumDataTerms(tables, npar, theta, j)) {
        case Terms::Infeasible:
            return giveUp();
        case Terms::Failed:
            f = 0.0;
            ok = false;
            return;
        case Terms::Summed:
            break;
    }
    foldQuadratures(tables, j);
    f = tables.value[0] + penalty;
    if (NIVRAINCMOD::analysisData.usePrior) f = f - 0.5 * priorQuadratic(theta);
    f = -f;
}

void OBJFUNC(int npar, double* theta, double& f, bool& ok) {
    GET_LIKE(npar, theta, f, ok);
}

void BOXCOX(double lambda, double x, double& y, bool& fail) {
    fail = x <= 1e-20;
    if (fail) return;
    y = std::fabs(lambda) < 1e-20 ? std::log(x) : (std::pow(x, lambda) - 1.0) / lambda;
}

void GET_PLAM(double m, double s, double lambda, double& p, double& logP) {
    if (lambda > 1e-20) {
        p = MULTIPLEGRUBBSBECKTESTMOD::CDFNORM((-1.0 / lambda - m) / s, true);
    } else if (lambda < -1e-20) {
        p = MULTIPLEGRUBBSBECKTESTMOD::CDFNORM((-1.0 / lambda - m) / s, false);
    } else {
        p = 1.0;
    }
    logP = LOGE(p);
}

namespace {

// BARRIERFUNCTION's own state: k counts its calls, k0 is k at the first
// activation (0: not yet active).
struct BarrierState {
    int k = 0;
    int k0 = 0;
};
BarrierState barrier;

}  // namespace

void BARRIERFUNCTION(double& x, double bound, double delta, double& penalty, bool& moved,
                     bool& penalised) {
    if (delta == 0.0) FATALQUIT("f-barrierFunction/Zero delta on constraint");
    ++barrier.k;
    const bool lower = delta > 0.0;
    if (lower ? x >= bound + delta : x <= bound + delta) return;
    if (barrier.k0 == 0) barrier.k0 = barrier.k;
    // x moves to bound + delta or to the bound moved in by 1e-5 of itself,
    // whichever is nearer the bound. The relative point is taken on the inside
    // for a bound of either sign; a bound of 0 has none, and a delta too small
    // to move the bound does not count: at the bound itself the penalty would
    // divide by zero.
    const double byDelta = bound + delta;
    const double relative = (lower == (bound > 0.0)) ? 1.00001 * bound : 0.99999 * bound;
    const bool relativeNearer = lower ? relative < byDelta : relative > byDelta;
    x = relative != bound && (byDelta == bound || relativeNearer) ? relative : byDelta;
    penalty -= std::pow(4.0, barrier.k0 - barrier.k - 1) / ((x - bound) * (x - bound));
    moved = true;
    penalised = true;
}

void resetBarrierFunction() {
    barrier = BarrierState{};
}
