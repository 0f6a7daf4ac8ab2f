// Random search for the program stops that a parameter vector can reach
// through the quantile, probability and root routines of the five models:
// fatal texts (FATALQUIT) and floating-point traps (overflow, division by zero
// and invalid operations trap, as in the program).
//
//   fault_search [--calls N] [--seed S] [--show K] [--values FILE] [--against FILE]
//
// Each call is one of
//   gamdev       GAMDEV(p, a), a from 4e-12 (a skew of 1e6) to 400
//   pgamma       PGAMMA(x, a), x from the smallest double to 1e300 and near a
//   quantile     GET_QUANTILE of a model's vector, with and without zero flows,
//                at a standard return period or any p in (0, 1)
//   cdf          CDFQ of a model's vector at any flow, as the likelihood takes it
//   probability  the expected probability of a flood under a vector: the
//                support test (CHKFLOWFEAS), CDFQ and the zero-flow mixture,
//                checked against [0, 1]
// with the vectors drawn over the whole range SETPAR leaves (its clamps and
// feasibility rules applied; a tenth of the log-Pearson III quantiles at
// vectors that did not pass through it, as the posterior mean). p comes from
// the body and from within 1e-16 of 0 and 1. It prints the calls and the stops
// by kind and text, and the inputs of the first K stops of each. --values
// writes each call's outcome (a byte: 0 value, 1 fatal text, 2 trap) and its
// value's bits; --against reads such a file of another build (same seed and
// count) and counts the calls that gave a value in both but not the same bits,
// and those that stopped there and give a value here.
#include <fenv.h>
#include <setjmp.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/model_support.h"
#include "engine/probability_models.h"
#include "engine/safe_arithmetic.h"
#include "engine/statistical_functions.h"
#include "engine/ui_seam.h"

namespace {

using NIVRAMODELMOD::ProbabilityModel;

constexpr int kTraps = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

struct FatalStop {
    std::string text;
};

[[noreturn]] void throwFatal(std::string_view text) {
    throw FatalStop{std::string(text)};
}

sigjmp_buf trapJump;

void onTrap(int) {
    siglongjmp(trapJump, 1);
}

class Draw {
  public:
    explicit Draw(std::uint64_t seed) : rng_(seed) {}
    double uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(rng_); }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }
    int index(int n) { return std::uniform_int_distribution<>(0, n - 1)(rng_); }
    double magnitude(double loExp, double hiExp) { return std::pow(10.0, uniform(loExp, hiExp)); }
    double sign() { return chance(0.5) ? 1.0 : -1.0; }
    // A typical value with probability 0.6, else one of any size up to 10^hiExp.
    double component(double lo, double hi, double loExp, double hiExp) {
        if (chance(0.6)) return uniform(lo, hi);
        return sign() * magnitude(loExp, hiExp);
    }
    // p in (0, 1): the body, within 1e-16 of 0 and of 1, and the doubles next to 1.
    double probability() {
        switch (index(5)) {
            case 0:
                return uniform(0.0, 1.0);
            case 1:
                return magnitude(-20.0, -0.3);
            case 2:
                return std::min(1.0 - magnitude(-16.5, -0.3), std::nextafter(1.0, 0.0));
            case 3:
                return 1.0 - index(64) * 0x1p-53 - 0x1p-53;
            default:
                return std::nextafter(magnitude(-320.0, -15.0), 1.0);
        }
    }
    double shape() {
        // the gamma shape 4/g^2: from a skew of 1e6 to one of 0.02
        if (chance(0.15)) return uniform(99.0, 101.0);
        if (chance(0.1)) return uniform(1.0, 20.0);
        return 4.0 * std::pow(10.0, -2.0 * uniform(-1.0, 6.0));
    }

  private:
    std::mt19937_64 rng_;
};

struct Vector {
    int model = 0;
    int npar = 0;
    double theta[CONSTANTSMOD::npx] = {};
};

// A vector as the samplers may draw it, and the zero-flow switch and threshold.
Vector drawVector(Draw& d, int model, bool zeroFlows) {
    Vector v;
    v.model = model;
    double* t = v.theta;
    switch (model) {
        case ProbabilityModel::LogNormal:
            t[0] = d.component(-5.0, 15.0, -3.0, 6.5);
            t[1] = d.chance(0.6) ? d.uniform(-5.0, 3.0) : d.uniform(-300.0, 300.0);
            v.npar = 2;
            break;
        case ProbabilityModel::LogPearson3:
            t[0] = d.component(-5.0, 15.0, -3.0, 6.5);
            t[1] = d.chance(0.6) ? d.uniform(-6.0, 3.0) : d.uniform(-360.0, 360.0);
            t[2] = d.component(-5.0, 5.0, -7.0, 6.5);
            v.npar = 3;
            break;
        case ProbabilityModel::Gumbel:
            t[0] = d.component(-100.0, 1e4, -3.0, 300.0);
            t[1] = d.chance(0.6) ? d.uniform(-5.0, 12.0) : d.uniform(-800.0, 800.0);
            v.npar = 2;
            break;
        case ProbabilityModel::Gev:
            t[0] = d.component(-100.0, 1e4, -3.0, 300.0);
            t[1] = d.chance(0.6) ? d.uniform(-5.0, 12.0) : d.uniform(-800.0, 800.0);
            t[2] = d.component(-2.0, 2.0, -15.0, 6.0);
            v.npar = 3;
            break;
        default:
            t[0] = d.chance(0.6) ? d.magnitude(-3.0, 5.0) : d.magnitude(-300.0, 300.0);
            t[1] = d.component(-2.0, 2.0, -15.0, 6.0);
            // a sample's threshold is not negative (CHKPARFEAS), nor then the mean's
            t[2] = d.chance(0.6) ? d.uniform(0.0, 1e3) : d.magnitude(-3.0, 300.0);
            v.npar = 3;
            break;
    }
    if (zeroFlows) t[v.npar++] = d.uniform(-13.8155, 11.5129);  // 1e-6 < p0 < 0.99999
    return v;
}

void setUp(int model, bool zeroFlows, double threshold) {
    auto& data = NIVRAINCMOD::analysisData;
    data.model = model;
    data.zeroCount = zeroFlows ? 1 : 0;
    data.zeroFlowThreshold = zeroFlows ? threshold : (model >= 3 ? -1e100 : 0.0);
}

double drawThreshold(Draw& d) {
    if (d.chance(0.1)) return 0.0;
    return d.chance(0.7) ? d.magnitude(-3.0, 4.0) : d.magnitude(-300.0, 300.0);
}

struct Call {
    std::string kind;
    std::string inputs;  // printed for a stop
    double value = 0;
};

double drawFlood(Draw& d, double threshold) {
    if (d.chance(0.2) && threshold > 0) return threshold * (1.0 + d.magnitude(-16.0, 1.0));
    return d.chance(0.7) ? d.magnitude(-3.0, 6.0) : d.magnitude(-300.0, 300.0);
}

std::string vectorText(const Vector& v, double threshold) {
    char buffer[400];
    int n = std::snprintf(buffer, sizeof buffer, "model %d theta", v.model);
    for (int i = 0; i < v.npar; ++i)
        n += std::snprintf(buffer + n, sizeof buffer - n, " %.17g", v.theta[i]);
    std::snprintf(buffer + n, sizeof buffer - n, " threshold %.17g", threshold);
    return buffer;
}

// Draws one call's inputs and makes it; value holds its result.
void makeCall(Draw& d, Call& call) {
    char text[200];
    const double pick = d.uniform(0.0, 1.0);
    if (pick < 0.20) {
        call.kind = "gamdev";
        const double p = d.probability(), a = d.shape();
        std::snprintf(text, sizeof text, "p %.17g a %.17g", p, a);
        call.inputs = text;
        call.value = GAMDEV(p, a);
        return;
    }
    if (pick < 0.30) {
        call.kind = "pgamma";
        const double a = d.shape();
        const double x = d.chance(0.5) ? a * (1.0 + d.sign() * d.magnitude(-12.0, 1.0))
                                       : std::nextafter(d.magnitude(-320.0, 300.0), 0.0);
        std::snprintf(text, sizeof text, "x %.17g a %.17g", x, a);
        call.inputs = text;
        call.value = x > 0 ? PGAMMA(x, a) : 0.0;
        return;
    }
    const int model = 1 + d.index(5);
    const bool zeroFlows = model <= 2 && d.chance(0.5);
    const double threshold = zeroFlows ? drawThreshold(d) : 0.0;
    setUp(model, zeroFlows, threshold);
    Vector v = drawVector(d, model, zeroFlows);
    // The posterior mean of a sample need not have passed through SETPAR: a
    // log-Pearson III skew may lie inside the floor of 1e-5 (but not its ln s
    // below the feasible region's, about ln tiny).
    const bool throughSetpar =
        zeroFlows || model != ProbabilityModel::LogPearson3 || !d.chance(0.1);
    if (!throughSetpar) {
        v.theta[1] = std::max(v.theta[1], -354.0);
        v.theta[2] = d.sign() * d.magnitude(-20.0, 6.5);
    }
    if (throughSetpar) {
        ModelParameters scratch;
        bool infeasible = false;
        double penalty = 0;
        setModelParameters(scratch, v.theta, infeasible, penalty);
        if (infeasible) {
            call.kind = "infeasible";
            return;
        }
    }
    if (pick < 0.60) {
        call.kind = "quantile";
        const double p =
            d.chance(0.5) ? 1.0 - 1.0 / CONSTANTSMOD::returnPeriods[d.index(24)] : d.probability();
        std::snprintf(text, sizeof text, " p %.17g%s", p, throughSetpar ? "" : " (no SETPAR)");
        call.inputs = vectorText(v, threshold) + text;
        double q = 0;
        GET_QUANTILE(v.npar, v.theta, p, q);
        call.value = q;
        return;
    }
    if (!throughSetpar) {
        call.kind = "infeasible";
        return;
    }
    if (pick < 0.75) {
        call.kind = "cdf";
        const double x = drawFlood(d, threshold);
        std::snprintf(text, sizeof text, " x %.17g", x);
        call.inputs = vectorText(v, threshold) + text;
        ModelParameters mp;
        bool infeasible = false;
        double penalty = 0;
        setModelParameters(mp, v.theta, infeasible, penalty);
        double F = 0;
        cdfUnder(mp, model, x, v.theta, F);
        call.value = F;
        if (!(F >= 0.0 && F <= 1.0)) throw FatalStop{"CDFQ outside [0, 1]"};
        return;
    }
    call.kind = "probability";
    const double flood = drawFlood(d, threshold);
    std::snprintf(text, sizeof text, " flood %.17g", flood);
    call.inputs = vectorText(v, threshold) + text;
    ModelParameters mp;
    bool infeasible = false;
    double penalty = 0;
    setModelParameters(mp, v.theta, infeasible, penalty);
    double p = 0;
    if (!CHKFLOWFEAS(mp, model, flood, p)) {
        if (!zeroFlows) {
            cdfUnder(mp, model, flood, v.theta, p);
        } else {
            const double p0 = BINTRAN(v.theta[v.npar - 1], 1);
            if (flood <= threshold) {
                p = p0;
            } else {
                double fq = 0, fz = 0;
                cdfUnder(mp, model, flood, v.theta, fq);
                cdfUnder(mp, model, threshold, v.theta, fz);
                p = p0 + (1.0 - p0) * (fq - fz) / (1.0 - fz);
            }
        }
    }
    call.value = p;
    if (std::isnan(p)) throw FatalStop{"probability NaN (passes the range check unseen)"};
    if (p < 0 || p > 1) throw FatalStop{"f-getExpLike/Prob out of limits"};
}

// One call with the traps on: 0 when it gave a value, 1 for a fatal text, 2
// for a trap (whose handler jumps back here; the call's own frames are left
// as they stood, which this tool can afford).
int guardedCall(std::uint64_t callSeed, Call& call, std::string& stopText) {
    // Each call's inputs come from a generator of its own, so that a call
    // that stops leaves the next call's inputs as they were.
    Draw draw(callSeed);
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(kTraps);
    if (sigsetjmp(trapJump, 1) != 0) {
        feclearexcept(FE_ALL_EXCEPT);
        fedisableexcept(kTraps);
        stopText = "floating-point trap";
        return 2;
    }
    int outcome = 0;
    try {
        makeCall(draw, call);
    } catch (const FatalStop& stop) {
        outcome = 1;
        stopText = stop.text;
    }
    fedisableexcept(kTraps);
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    long long calls = 2000000;
    std::uint64_t seed = 58;
    int show = 3;
    const char* valuesFile = nullptr;
    const char* againstFile = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--calls")
            calls = std::atoll(argv[i + 1]);
        else if (option == "--seed")
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (option == "--show")
            show = std::atoi(argv[i + 1]);
        else if (option == "--values")
            valuesFile = argv[i + 1];
        else if (option == "--against")
            againstFile = argv[i + 1];
        else {
            std::fprintf(stderr,
                         "usage: fault_search [--calls N] [--seed S] [--show K] [--values FILE] "
                         "[--against FILE]\n");
            return 2;
        }
    }
    GETCONSTANTS();
    engine_seam::setFatalHandler(throwFatal);
    struct sigaction action {};
    action.sa_handler = onTrap;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
    std::FILE* values = valuesFile ? std::fopen(valuesFile, "wb") : nullptr;
    std::FILE* against = againstFile ? std::fopen(againstFile, "rb") : nullptr;
    if ((valuesFile && !values) || (againstFile && !against)) {
        std::perror("fault_search");
        return 2;
    }
    long long changedValues = 0, rescued = 0, newStops = 0;
    std::map<std::string, long long> made;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> stops;
    std::map<std::pair<std::string, std::string>, long long> stopCounts;
    for (long long i = 0; i < calls; ++i) {
        Call call;
        std::string stopText;
        const unsigned char outcome = static_cast<unsigned char>(
            guardedCall(seed * 1000003ULL + static_cast<std::uint64_t>(i), call, stopText));
        ++made[call.kind];
        if (outcome != 0) {
            const auto key = std::make_pair(call.kind, stopText);
            ++stopCounts[key];
            if (static_cast<int>(stops[key].size()) < show) stops[key].push_back(call.inputs);
            call.value = 0;
        }
        if (values) {
            std::fwrite(&outcome, 1, 1, values);
            std::fwrite(&call.value, sizeof call.value, 1, values);
        }
        if (against) {
            unsigned char before = 0;
            double valueBefore = 0;
            if (std::fread(&before, 1, 1, against) != 1 ||
                std::fread(&valueBefore, sizeof valueBefore, 1, against) != 1) {
                std::fprintf(stderr, "fault_search: %s ends before call %lld\n", againstFile, i);
                return 2;
            }
            if (before == 0 && outcome == 0 &&
                std::memcmp(&valueBefore, &call.value, sizeof valueBefore) != 0) {
                if (++changedValues <= show)
                    std::printf("CHANGED %s: %.17g before, %.17g now\n", call.inputs.c_str(),
                                valueBefore, call.value);
            }
            if (before != 0 && outcome == 0) ++rescued;
            if (before == 0 && outcome != 0) ++newStops;
        }
    }
    if (values) std::fclose(values);
    long long total = 0, stopped = 0;
    for (const auto& [kind, n] : made) {
        std::printf("%-12s %10lld calls\n", kind.c_str(), n);
        if (kind != "infeasible") total += n;
    }
    for (const auto& [key, n] : stopCounts) {
        stopped += n;
        std::printf("STOP %-12s %8lld  %s\n", key.first.c_str(), n, key.second.c_str());
        for (const auto& inputs : stops[key]) std::printf("     %s\n", inputs.c_str());
    }
    std::printf("%lld calls of the routines (%lld vectors infeasible after SETPAR), %lld stops\n",
                total, made["infeasible"], stopped);
    if (against) {
        std::fclose(against);
        std::printf(
            "against %s: %lld values with other bits, %lld stops there give a value here, "
            "%lld values there stop here\n",
            againstFile, changedValues, rescued, newStops);
    }
    return 0;
}
