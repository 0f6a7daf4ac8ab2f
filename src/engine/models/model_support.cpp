// The support of a probability model; see model_support.h for the data sheet.
#include "engine/model_support.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/constants.h"
#include "engine/safe_arithmetic.h"

using NIVRAMODELMOD::ProbabilityModel;

namespace engine {

Support supportOf(const ModelParameters& mp, int model, SupportMargin margin) {
    const double m =
        margin == SupportMargin::Density ? kDensitySupportMargin : kProbabilitySupportMargin;
    Support s;
    switch (model) {
        case ProbabilityModel::LogPearson3:
            s.ofLogFlow = true;
            if (mp.gammaRate > 0.0) s.lower = {true, mp.gammaLocation + m};
            if (mp.gammaRate < 0.0) s.upper = {true, mp.gammaLocation - m};
            break;
        case ProbabilityModel::Gev:
            if (mp.shape > 0.0) s.upper = {true, mp.location + boundOffset(mp.scale, mp.shape) - m};
            if (mp.shape < 0.0) s.lower = {true, mp.location + boundOffset(mp.scale, mp.shape) + m};
            break;
        case ProbabilityModel::GeneralisedPareto:
            s.lower = {true, mp.location, margin == SupportMargin::Density};
            if (margin == SupportMargin::Density) {
                if (mp.shape > 0.0)
                    s.upper = {true, mp.location + boundOffset(mp.scale, mp.shape) - m};
            } else {
                // Tested at every shape: for k <= 0 the base is at least 1
                // above the location, so no flood meets it.
                s.upper.has = true;
                s.upperOnPowerBase = true;
                s.location = mp.location;
                s.scale = mp.scale;
                s.shape = mp.shape;
            }
            break;
        default:
            break;
    }
    return s;
}

double supportVariable(const Support& support, double x) {
    return support.ofLogFlow ? LOGE(x) : x;
}

bool belowSupport(const Support& support, double v) {
    const SupportBound& b = support.lower;
    return b.has && (b.held ? v < b.at : v <= b.at);
}

bool aboveSupport(const Support& support, double v) {
    const SupportBound& b = support.upper;
    if (!b.has) return false;
    if (support.upperOnPowerBase)
        return 1.0 - support.shape * (v - support.location) / support.scale <=
               kProbabilitySupportMargin;
    return v >= b.at;
}

bool outsideSupport(const Support& support, double v) {
    return belowSupport(support, v) || aboveSupport(support, v);
}

FlowBounds flowBoundsOf(const Support& support) {
    FlowBounds f;
    if (support.lower.has) {
        double v = support.lower.at;
        bool within = true;
        if (support.ofLogFlow) {
            within = v > CONSTANTSMOD::constants.lnTiny;
            if (within) v = EXPO(v);
        }
        f.hasLower = within && std::isfinite(v);
        f.lower = v;
    }
    if (support.upper.has) {
        const double v = support.ofLogFlow ? EXPO(support.upper.at) : support.upper.at;
        f.hasUpper = std::isfinite(v);
        f.upper = v;
    }
    return f;
}

}  // namespace engine

bool CHKFLOWFEAS(const ModelParameters& mp, int model, double flood, double& p) {
    return CHKFLOWFEAS(engine::supportOf(mp, model, engine::SupportMargin::Probability), mp, model,
                       flood, p);
}

bool CHKFLOWFEAS(const engine::Support& support, const ModelParameters& mp, int model,
                 double flood, double& p) {
    const double v = engine::supportVariable(support, flood);
    if (engine::belowSupport(support, v)) {
        p = 0;
        return true;
    }
    // At a scale tiny beside the flood's distance from the location, k times
    // that distance in scales passes the range of a double: the flood is
    // beyond the generalised Pareto's upper bound (k > 0), or so far up the
    // tail that F is 1 in double precision (-1 <= k <= 0); a heavier tail's F
    // is taken through logarithms by cdfUnder.
    if (model == ProbabilityModel::GeneralisedPareto) {
        const double excess = flood - mp.location;
        if (excess / std::numeric_limits<double>::max() >
            mp.scale / std::max(1.0, std::fabs(mp.shape))) {
            if (mp.shape < -1.0) return false;
            p = 1;
            return true;
        }
    }
    if (engine::aboveSupport(support, v)) {
        p = 1;
        return true;
    }
    return false;
}
