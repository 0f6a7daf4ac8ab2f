// GET_LIKE, the log-posterior, and the terms of one record; see
// log_posterior.h for the data sheet. The integral over the rating errors'
// multipliers lies in rating_quadrature.cpp.
//
// Sections, in order:
//   the routines of one term: CHKPENALTY, LIKESYS, LIKEHIS;
//   groupTerms, the data terms of one group at one node, shared by both ways
//   of evaluating the node tree;
//   GET_LIKE, OBJFUNC and the uncalled operations.
#include "engine/log_posterior.h"

#include <cmath>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/model_support.h"
#include "engine/probability_models.h"
#include "engine/safe_arithmetic.h"
#include "engine/search_setup.h"
#include "engine/statistical_functions.h"
#include "engine/ui_seam.h"
#include "node_paths.h"

namespace {

// The term of a censored record, yearsAbove above and yearsBelow below a
// threshold whose non-exceedance probability is F.
double recordTerm(int yearsAbove, int yearsBelow, double F) {
    if (F <= 0.0 || F >= 1.0) return -NIVRACONMOD::infeasibleObjective;
    return yearsAbove * LOGE(1.0 - F) + yearsBelow * LOGE(F);
}

// The non-exceedance probability of a flow x above the zero-flow threshold,
// whose own true flow is zero: p0 + (1 - p0)(F(x) - F(zero))/(1 - F(zero)).
double aboveZeroProbability(int model, double x, double zero, double p0, const double* theta,
                            int npar) {
    bool ok = true;
    double fz = 0.0;
    double fx = 0.0;
    CDFQ(model, zero, theta, npar, fz, ok);
    CDFQ(model, x, theta, npar, fx, ok);
    return p0 + (1.0 - p0) * (fx - fz) / (1.0 - fz);
}

}  // namespace

bool CHKPENALTY(double x) {
    const engine::Support support = engine::supportOf(
        modelParameters, NIVRAINCMOD::analysisData.model, engine::SupportMargin::Density);
    return engine::outsideSupport(support, engine::supportVariable(support, x));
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
    // A threshold at or below the zero-flow threshold takes p0, which says
    // nothing of where the distribution's support starts.
    if (!(zeroFlow && x <= zeroThreshold) && CHKPENALTY(x)) {
        infeasible = true;
        return;
    }
    double F = 0.0;
    if (!zeroFlow) {
        CDFQ(model, x, theta, npar, F, ok);
    } else {
        const double p0 = BINTRAN(theta[npar - 1], 1);
        F = x <= zeroThreshold ? p0
                               : aboveZeroProbability(model, x, zeroThreshold, p0, theta, npar);
    }
    term = recordTerm(yearsAbove, yearsBelow, F);
}

namespace engine::detail {

int thresholdGroup() {
    const auto& data = NIVRAINCMOD::analysisData;
    int holder = 0;
    for (int g = 1; g < data.groupCount; ++g)
        if (data.ratedLowerBound[g] <= data.zeroFlowThreshold) holder = g;
    return holder;
}

Terms groupTerms(const ZeroThresholdReading& reading, int g, const NodePath& path, double logE,
                 int npar, const double* theta, double& sum) {
    const auto& data = NIVRAINCMOD::analysisData;
    const bool zeroFlow = NIVRACONMOD::searchSetup.zeroFlow;
    const int model = data.model;
    const double bound = data.ratedLowerBound[g];
    const double e = path.e[g];
    const double offset = path.offset[g];
    const double zero = data.zeroFlowThreshold;
    // Under a rating error the threshold is a reading: a zero flow is one read
    // at or below it, and the others are normalised at its true flow.
    const bool readZero = zeroFlow && reading.errorPaths;
    const int holder = reading.zeroGroup;
    const bool zeroKnown = !readZero || g >= holder;
    double zeroTrue = zero;
    if (readZero && zeroKnown)
        zeroTrue = (zero - data.ratedLowerBound[holder]) / path.e[holder] + path.offset[holder];
    const double p0 = zeroFlow ? BINTRAN(theta[npar - 1], 1) : 0.0;
    // ln((1 - p0)/(1 - F(zeroTrue))), the same for every flow above the
    // threshold at this node (LIKESYS's term less the density); taken at the
    // first, as its F is an incomplete gamma for log-Pearson III.
    double logAbove = 0.0;
    bool aboveTaken = false;
    bool aboveOk = true;
    const auto normaliser = [&]() {
        if (!aboveTaken) {
            double fz = 0.0;
            CDFQ(model, zeroTrue, theta, npar, fz, aboveOk);
            logAbove = LOGE((1.0 - p0) / (1.0 - fz));
            aboveTaken = true;
        }
        return logAbove;
    };
    // CHKPENALTY's test, its support taken once for the group; the density
    // takes the flow in the support's variable from it (ln x for the
    // log-Pearson III).
    const engine::Support support =
        engine::supportOf(modelParameters, model, engine::SupportMargin::Density);
    sum = 0.0;
    for (int q = 0; q < data.gaugedCount; ++q) {
        if (data.gaugedGroup[q] != g + 1) continue;
        const double x = (data.gauged[q] - bound) / e + offset;
        const bool density = !zeroFlow || (readZero ? data.gauged[q] > zero : x > zero);
        const double v = density ? engine::supportVariable(support, x) : x;
        if (density && engine::outsideSupport(support, v)) return Terms::Infeasible;
        double term = 0.0;
        bool termOk = true;
        if (!zeroFlow) {
            // LIKESYS's term without zero flows.
            logDensityAt(model, x, v, theta, term, termOk);
        } else if (!readZero && x <= zero) {
            term = LOGE(p0);
        } else if (readZero && data.gauged[q] <= zero) {
            // A probability: no change of variable.
            sum += LOGE(p0);
            continue;
        } else {
            // The density first, as LIKESYS takes it.
            logDensityAt(model, x, v, theta, term, termOk);
            if (termOk && zeroKnown) {
                term += normaliser();
                termOk = aboveOk;
            }
        }
        if (!termOk) return Terms::Failed;
        sum = sum + term - logE;
    }
    for (int h = 0; h < data.censoredCount; ++h) {
        if (data.censoredGroup[h] != g + 1) continue;
        const double x = (data.censoredThreshold[h] - bound) / e + offset;
        if (readZero) {
            // Below the threshold as read: F = p0 at every node.
            if (data.censoredThreshold[h] <= zero) {
                sum += recordTerm(data.yearsAbove[h], data.yearsBelow[h], p0);
                continue;
            }
            if (engine::outsideSupport(support, engine::supportVariable(support, x)))
                return Terms::Infeasible;
            if (zeroKnown)
                sum += recordTerm(data.yearsAbove[h], data.yearsBelow[h],
                                  aboveZeroProbability(model, x, zeroTrue, p0, theta, npar));
            continue;
        }
        double term = 0.0;
        bool termOk = true;
        bool recordInfeasible = false;
        LIKEHIS(model, data.yearsAbove[h], data.yearsBelow[h], x, theta, npar, term, termOk,
                recordInfeasible, zeroFlow, zeroTrue);
        if (recordInfeasible) return Terms::Infeasible;
        sum += term;
    }
    if (readZero && g == holder && holder > 0) {
        // The parts of the earlier groups' terms that wait for the threshold's
        // true flow.
        for (int q = 0; q < data.gaugedCount; ++q) {
            if (data.gaugedGroup[q] > holder || data.gauged[q] <= zero) continue;
            sum += normaliser();
            if (!aboveOk) return Terms::Failed;
        }
        for (int h = 0; h < data.censoredCount; ++h) {
            const int k = data.censoredGroup[h] - 1;
            if (k >= holder || data.censoredThreshold[h] <= zero) continue;
            const double x =
                (data.censoredThreshold[h] - data.ratedLowerBound[k]) / path.e[k] + path.offset[k];
            sum += recordTerm(data.yearsAbove[h], data.yearsBelow[h],
                              aboveZeroProbability(model, x, zeroTrue, p0, theta, npar));
        }
    }
    return Terms::Summed;
}

}  // namespace engine::detail

namespace {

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
    evaluateObjective(npar, theta, f, ok, NIVRACONMOD::WindowedSums::Smooth);
}

bool evaluateObjective(int npar, double* theta, double& f, bool& ok,
                       NIVRACONMOD::WindowedSums sums) {
    ok = true;
    NIVRACONMOD::PenaltyFlag = false;
    f = 0.0;
    double penalty = 0.0;
    bool infeasible = false;
    SETPAR(npar, theta, infeasible, penalty);
    auto giveUp = [&]() {
        f = NIVRACONMOD::infeasibleObjective;
        NIVRACONMOD::PenaltyFlag = true;
        return true;
    };
    if (infeasible) return giveUp();

    double logLik = 0.0;
    switch (engine::detail::logLikelihood(npar, theta, logLik, sums)) {
        case engine::detail::Terms::Infeasible:
            return giveUp();
        case engine::detail::Terms::Failed:
            f = 0.0;
            ok = false;
            return false;
        case engine::detail::Terms::Summed:
            break;
    }
    f = logLik + penalty;
    if (NIVRAINCMOD::analysisData.usePrior) f = f - 0.5 * priorQuadratic(theta);
    f = -f;
    return false;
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
