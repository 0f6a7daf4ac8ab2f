// The run's warnings after sampling: the soft ranges' (the mode's, a range
// that pulls the most probable parameters, and the sample's, a range that
// sets results of the 1-in-100 row) and the sample's own (thin, unsettled
// chains), which read the sampling summary alone.
//
// Sections
//   Soft ranges
//   The sample's own
#include "engine/sampling_warnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/importance_sampling.h"
#include "engine/pareto_tail.h"
#include "engine/probability_models.h"
#include "engine/report_checks.h"
#include "engine/search_setup.h"
#include "engine/tiny_flows.h"

// ------------------------------------------------------------------ soft ranges

namespace {

// The power of 10, at least 1, that moves a value by at least `decades`.
int powerOf10(double decades) {
    return std::max(1, static_cast<int>(std::ceil(decades)));
}

// Every value in flow units moves with the unit, not the flows alone: Back
// Creek times 1e-7 as log-Pearson III, its flows entered 10000 times smaller
// and its censored thresholds not, gives a 1-in-100 flood of 23.59 below its
// own 90 % limits (24.18-27.9), without a warning; all of them, 21.44
// (17.52-27.9), Back Creek's own.
std::string unitAdvice(int power, const char* smallerOrLarger) {
    return "Enter the flows and every other value in flow units (censored and zero thresholds, "
           "anchor flow, prior) in a unit " +
           engine::powerOf10Text(power) + " times " + smallerOrLarger + ".";
}

// A unit 10^power smaller and no less than the help's rule asks of the
// gauged flows: a fit in a unit that only brings the parameter into its range
// can print its quantiles with too few digits (Back Creek times 1e-7 as
// log-Pearson III, told a unit 100 times smaller, printed 0.21 (0.17-0.3)).
std::string smallerUnitAdvice(int power) {
    const auto& data = NIVRAINCMOD::analysisData;
    const int n = data.gaugedCount;
    if (n > 0) power = std::max(power, engine::unitRulePower(data.gauged[n - 1], data.gauged[0]));
    return unitAdvice(power, "smaller");
}

std::string largerUnitAdvice(int power) {
    return unitAdvice(power, "larger");
}

const char* softRangeName(SoftRangeParameter parameter) {
    switch (parameter) {
        case SoftRangeParameter::Mean:
            return "mean of ln flow";
        case SoftRangeParameter::LogSd:
            return "ln of the standard deviation of ln flow";
        case SoftRangeParameter::Skew:
            return "skew of ln flow";
        case SoftRangeParameter::Scale:
            break;
    }
    return "scale a";
}

// What a soft range the fit is pulled by means and what helps: a unit for the
// mean of ln flow and the scale, none for the spread and skew of ln flow.
// startMean is the flows' own mean of ln flow (the starting values').
std::string softRangeWarning(const SoftRangeBreach& b, const char* where, double startMean) {
    using P = SoftRangeParameter;
    const bool below = b.value < b.lo;
    const char* name = softRangeName(b.parameter);
    std::string advice;
    switch (b.parameter) {
        case P::Mean: {
            // Into the range by 1 at least, from the flows' own mean.
            const double shift = below ? b.lo + 1.0 - std::min(b.value, startMean)
                                       : std::max(b.value, startMean) - (b.hi - 1.0);
            const int power = powerOf10(shift / std::log(10.0));
            advice = below ? smallerUnitAdvice(power) : largerUnitAdvice(power);
            break;
        }
        case P::LogSd:
            // Below: flows within about 1 % of their size, such as levels
            // above a far datum, which models without logarithms take.
            advice = below
                         ? "No unit changes it: check the data, or choose the Gumbel or GEV model."
                         : "No unit changes it: check the data.";
            break;
        case P::Skew:
            advice =
                "No unit changes it: check the data, or choose the GEV or generalised "
                "Pareto model.";
            break;
        case P::Scale: {
            const int power = powerOf10(std::log10(below ? b.lo / b.value : b.value / b.hi));
            advice = below ? smallerUnitAdvice(power) : largerUnitAdvice(power);
            break;
        }
    }
    char text[200];
    std::snprintf(
        text, sizeof text,
        "The %s %s, %.4G, is %s %.4G, where a soft range pulls the fit: the results are biased.&",
        where, name, b.value, below ? "below" : "above", below ? b.lo : b.hi);
    return text + advice;
}

}  // namespace

// The starting values are looked at only where the mode lies inside every
// range. One warning, for the range with the largest penalty, keeps the run's
// message whole.
bool warnOfSoftRanges(const MostProbableSearch& search) {
    for (const auto* at : {&search.mostProbable, &search.secondStart}) {
        const std::vector<SoftRangeBreach> breaches = softRangeBreaches(at->data());
        if (breaches.empty()) continue;
        const auto worst = std::max_element(breaches.begin(), breaches.end(),
                                            [](const SoftRangeBreach& a, const SoftRangeBreach& b) {
                                                return a.penalty < b.penalty;
                                            });
        if (!(worst->penalty > kNegligibleSoftRangePenalty)) return false;
        engine_run::addRunWarning(
            softRangeWarning(*worst, at == &search.mostProbable ? "most probable" : "starting",
                             search.secondStart[0]));
        return true;
    }
    return false;
}

bool softRangeSetsResult(double move, double moveError, double resultError, bool cutsRidge) {
    const double size = std::fabs(move);
    return (cutsRidge || size > kSoftRangeMoveErrors * moveError) &&
           size > kSoftRangeMoveErrors * resultError && size > kMaterialSoftRangeMove;
}

std::string softRangeMoveWarning(const POSTERIORMOD::SamplingSummary& sample) {
    using C = POSTERIORMOD::SampledColumn;
    const POSTERIORMOD::SoftRangeEnd end{sample.softRangeParameter, sample.softRangeBelow};
    const bool cutsRidge = std::find(sample.ridgeCutBy.begin(), sample.ridgeCutBy.end(), end) !=
                           sample.ridgeCutBy.end();
    const auto sets = [&](C c) {
        const int i = static_cast<int>(c);
        return softRangeSetsResult(sample.softRangeMove[i], sample.softRangeMoveError[i],
                                   POSTERIORMOD::resultError(sample, c),
                                   cutsRidge && c == C::MeanQuantile);
    };
    const bool lower = sets(C::LowerLimit), upper = sets(C::UpperLimit),
               mean = sets(C::MeanQuantile);
    if (!lower && !upper && !mean) return {};
    // A move of a hundred times the value or more is said as such, so that
    // the text keeps its length whatever the sample holds.
    const auto percent = [&](C c) {
        const double move = sample.softRangeMove[static_cast<int>(c)];
        if (move >= 99.995) return std::string(">+9999%");
        if (move <= -99.995) return std::string("<-9999%");
        char text[32];
        std::snprintf(text, sizeof text, "%+.0f%%", 100.0 * move);
        return std::string(text);
    };
    const auto parameter = static_cast<SoftRangeParameter>(sample.softRangeParameter);
    char head[120];
    std::snprintf(head, sizeof head, "Without the soft range of the %s (%s %.4G), ",
                  softRangeName(parameter), sample.softRangeBelow ? "below" : "above",
                  sample.softRangeEnd);
    std::string limits;
    if (lower && upper)
        limits = "the 1-in-100 limits move " + percent(C::LowerLimit) + " and " +
                 percent(C::UpperLimit);
    else if (lower || upper)
        limits = std::string("the 1-in-100 ") + (lower ? "lower" : "upper") + " limit moves " +
                 percent(lower ? C::LowerLimit : C::UpperLimit);
    std::string atMean;
    if (mean)
        atMean = limits.empty()
                     ? "the 1-in-100 flood at the posterior mean moves " + percent(C::MeanQuantile)
                     : ", the flood at the mean " + percent(C::MeanQuantile);
    // Zero flows leave the mean of ln flow to the flows above the threshold:
    // fewer below it inform it more.
    const bool zeroFlows =
        parameter == SoftRangeParameter::Mean && NIVRACONMOD::searchSetup.zeroFlow;
    const std::string advice = zeroFlows ? "Try an informative prior on it, or a lower zero-flow "
                                           "threshold with fewer flows below it."
                                         : "Try an informative prior on it.";
    constexpr std::size_t longest = 216;
    std::string text = head + limits + atMean + ".&" + advice;
    if (text.size() > longest && !limits.empty()) text = head + limits + ".&" + advice;
    return text;
}

// ------------------------------------------------------------- the sample's own

namespace {

// The most parameter samples the data editor takes.
constexpr double kMostSamples = 999999.0;

// What bounds a posterior that no count of samples settles: a prior on the
// model's shape, as the prior editor names it, where it has one.
std::string priorOrModelAdvice() {
    switch (NIVRAINCMOD::analysisData.model) {
        case NIVRAMODELMOD::ProbabilityModel::LogPearson3:
            return "try an informative prior on the skew, or another flood model.";
        case NIVRAMODELMOD::ProbabilityModel::Gev:
        case NIVRAMODELMOD::ProbabilityModel::GeneralisedPareto:
            return "try an informative prior on the shape k, or another flood model.";
        default:
            return "try an informative prior, or another flood model.";
    }
}

}  // namespace

std::string thinSampleWarning(const POSTERIORMOD::SamplingSummary& sample, int nsample,
                              bool countGiven) {
    // The error of a smaller sample than the program's own is measured
    // against the error it would have at 20000 draws.
    const double largest =
        kLargestLimitError * std::sqrt(std::max(1.0, kProgramSampleCount / nsample));
    const double effectiveSize = sample.effectiveSize;
    const bool fewDraws = effectiveSize < std::min(kWarnBelow, kWarnBelowShare * nsample);
    // Above kUnreliableTail the weights' tail shape leaves no error to give,
    // as Pareto smoothed importance sampling reads it.
    const bool tailKnown = sample.tailShape != POSTERIORMOD::kNoTailShape;
    const bool heavyTail = tailKnown && sample.tailShape > kUnreliableTail;
    using C = POSTERIORMOD::SampledColumn;
    const double limitError = std::max(POSTERIORMOD::resultError(sample, C::LowerLimit),
                                       POSTERIORMOD::resultError(sample, C::UpperLimit));
    const double meanError = POSTERIORMOD::resultError(sample, C::MeanQuantile);
    const bool limitsUnsure = limitError > largest;
    const bool meanUnsure = meanError > largest;
    if (!fewDraws && !heavyTail && !limitsUnsure && !meanUnsure) return {};
    char size[32];
    std::snprintf(size, sizeof size, "%.0f", std::floor(effectiveSize));
    std::string text = std::string("The results rest on an effective sample of ") + size +
                       " of the " + std::to_string(nsample) + " importance samples: ";
    const auto percent = [](double error) {
        char text[32];
        std::snprintf(text, sizeof text, "about %.0f%%", std::ceil(100.0 * error));
        return error > 1.0 ? std::string("more than 100%") : std::string(text);
    };
    // Limits unknown by orders of magnitude at the program's count or more
    // are the posterior's reach, not the count's (sampling_warnings.h): the
    // advice is another that works.
    if (nsample >= kProgramSampleCount && limitError > kNoHelpLimitError) {
        char times[32];
        std::snprintf(times, sizeof times, "%g", kNoHelpLimitError);
        return text + "the 1-in-100 limits' Monte Carlo error is over " + times +
               " times their value.&More samples will not settle them: " + priorOrModelAdvice();
    }
    if (fewDraws) {
        text += "too few for the 90% limits, which may be far off.";
    } else if (heavyTail) {
        char shape[32], bound[32];
        std::snprintf(shape, sizeof shape, "%.2f", sample.tailShape);
        std::snprintf(bound, sizeof bound, "%g", kUnreliableTail);
        text += std::string("a few carry most of the weight (tail shape ") + shape + ", above " +
                bound + "), and the results may be far off.";
    } else if (limitsUnsure) {
        text += "the 1-in-100 flood's 90% limits carry a Monte Carlo standard error of " +
                percent(limitError) + ".";
    } else {
        text +=
            "the 1-in-100 flood at the posterior mean carries a Monte Carlo standard error "
            "of " +
            percent(meanError) + ".";
    }
    // What the screens can change: the count of samples, whose error falls as
    // one over the square root of the count. Refitted proposals and a noisy
    // error make the fall uneven: twice the count that the square root asks
    // for, and at least four times as many, removed the warning from the
    // thin samples of tools/thin_sample_fits.py wherever the General page's
    // six digits reach.
    // A heavy tail has no error to scale by, but more samples help it too:
    // the refining's walks run longer and its proposals fit more draws. A GEV
    // of ten tied largest flows by the global search had a tail shape of 1.06
    // at 20000 samples, 0.73 at 80000 and no warning at 200000.
    if (nsample >= kMostSamples)
        return text + "&The data editor takes no more parameter samples: take the " +
               (heavyTail ? "results" : "limits") + " as rough.";
    const double error = std::max(limitsUnsure ? limitError : 0.0, meanUnsure ? meanError : 0.0);
    double times =
        heavyTail ? kHeavyTailSampleFactor : std::max(4.0, 2.0 * std::pow(error / largest, 2));
    if (fewDraws)
        times = std::max(times, 2.0 * std::min(kWarnBelow, kWarnBelowShare * nsample) /
                                    std::max(effectiveSize, 1.0));
    // Two digits, rounded up, in the General page's range.
    double advised = std::min(kMostSamples, times * nsample);
    const double unit = std::pow(10.0, std::floor(std::log10(advised)) - 1.0);
    advised = std::clamp(std::ceil(advised / unit) * unit, kProgramSampleCount, kMostSamples);
    char count[32];
    std::snprintf(count, sizeof count, "%.0f", advised);
    // A batch fit takes the program's own count: only the windows take another.
    return text + "&Fit again with " + count +
           (countGiven ? " parameter samples (Edit data, General page)."
                       : " parameter samples in the program's windows (Edit data).");
}

std::string unsettledChainsWarning(const POSTERIORMOD::SamplingSummary& sample, int nsample,
                                   bool countGiven) {
    if (!sample.chainsUnsettled) return {};
    const std::string text =
        "The sampling did not settle on the posterior's ridge: the 1-in-100 flood at the "
        "posterior mean may be off by more than its sampling error.&";
    // Longer walks follow a ridge further, and their stages grow with the
    // count of samples up to 50000 (kMostSteps): five times the count, and at
    // least 100000.
    if (nsample >= kMostSamples)
        return text + "The data editor takes no more parameter samples: take that flood as rough.";
    double advised = std::clamp(kUnsettledSampleFactor * nsample, 100000.0, kMostSamples);
    const double unit = std::pow(10.0, std::floor(std::log10(advised)) - 1.0);
    advised = std::min(kMostSamples, std::ceil(advised / unit) * unit);
    char count[32];
    std::snprintf(count, sizeof count, "%.0f", advised);
    return text + "Fit again with " + count +
           (countGiven ? " parameter samples (Edit data, General page)."
                       : " parameter samples in the program's windows (Edit data).");
}
