// The run's warnings after sampling, read from a sampling summary made by
// hand: a soft range that sets results of the 1-in-100 row, a sample too
// thin for its results, chains that did not settle on a ridge.
#include "engine/sampling_warnings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "common/help_words.h"
#include "common/scoped_value.h"
#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/importance_sampling.h"
#include "engine/posterior_state.h"
#include "engine/probability_models.h"
#include "engine/report_checks.h"
#include "engine/search_setup.h"

// A soft range sets a result of the 1-in-100 row where taking its penalties
// out of the weights moves the result by more than twice the move's paired
// error, by more than twice the result's own Monte Carlo error and by more
// than 1 % of its value (all relative to the result): each row on one side of
// one bound, the others well clear of theirs; the sign of the move does not
// matter, and a move without an error is no move.
TEST(SamplingWarnings, ASoftRangeSetsAResultItMovesBeyondItsErrors) {
    constexpr double none = std::numeric_limits<double>::infinity();
    struct Case {
        const char* why;
        double move, moveError, resultError;
        bool sets;
    };
    const Case cases[] = {
        {"every bound passed", 0.05, 0.01, 0.01, true},
        {"just beyond twice its paired error", 0.05, 0.0249, 0.01, true},
        {"just within twice its paired error", 0.05, 0.0251, 0.01, false},
        {"just beyond twice the result's error", 0.05, 0.01, 0.0249, true},
        {"just within twice the result's error", 0.05, 0.01, 0.0251, false},
        {"just above 1 %", 0.0101, 0.001, 0.001, true},
        {"just below 1 %", 0.0099, 0.001, 0.001, false},
        {"a fall beyond every bound", -0.05, 0.01, 0.01, true},
        {"a fall within twice its paired error", -0.05, 0.0251, 0.01, false},
        {"a fall just below 1 %", -0.0099, 0.001, 0.001, false},
        {"no paired error", 0.5, none, 0.01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(softRangeSetsResult(c.move, c.moveError, c.resultError), c.sets);
    }
}

// The warning of results a soft range sets names the range's parameter and
// end and how far the results it sets move without it, the limits first and
// the flood at the posterior mean last, then the advice: a lower zero-flow
// threshold among it only for the mean of ln flow with zero flows modelled.
// Short enough for the run's message to hold it and the note of more
// warnings (216 of its 256 characters): where every result moves far, the
// flood at the posterior mean is left out, and a move of a hundred times the
// value or more is said as ">+9999%". A result's error is the larger of its
// two estimates, twice over for weights of tail shape above 0.5.
TEST(SamplingWarnings, ASoftRangeThatSetsResultsWarnsOfThem) {
    using P = SoftRangeParameter;
    struct Case {
        const char* why;
        P parameter;
        bool below, zeroFlows;
        double end;
        std::array<double, 3> move;  // the flood at the mean, lower and upper limit
        std::array<double, 3> moveError;
        double meanError, limitError, tailShape;
        const char* text;
    };
    const Case cases[] = {
        {"all three", P::Mean, true, true, -5.0, {-0.16, -0.25, -0.41}, {0.005, 0.01, 0.02},
         0.003, 0.013, 0.1,
         "Without the soft range of the mean of ln flow (below -5), the 1-in-100 limits move -25% "
         "and -41%, the flood at the mean -16%.&Try an informative prior on it, or a lower "
         "zero-flow threshold with fewer flows below it."},
        {"all three far", P::Mean, true, true, -5.0, {12.7, 1.2, 11.7}, {3.0, 0.2, 2.0}, 0.03,
         0.05, 0.1,
         "Without the soft range of the mean of ln flow (below -5), the 1-in-100 limits move "
         "+120% and +1170%.&Try an informative prior on it, or a lower zero-flow threshold with "
         "fewer flows below it."},
        {"the upper limit; the lower within its paired error", P::Skew, false, true, 5.0,
         {0.0, 0.05, 0.62}, {0.0, 0.03, 0.1}, 0.01, 0.02, 0.1,
         "Without the soft range of the skew of ln flow (above 5), the 1-in-100 upper limit moves "
         "+62%.&Try an informative prior on it."},
        {"the lower limit; the upper within its own error", P::Scale, false, false, 1e10,
         {0.0, -0.034, 0.024}, {0.0, 0.005, 0.005}, 0.001, 0.0126, 0.1,
         "Without the soft range of the scale a (above 1E+10), the 1-in-100 lower limit moves "
         "-3%.&Try an informative prior on it."},
        {"the flood at the mean alone", P::LogSd, false, true, 5.0, {-0.076, 0.009, 0.02},
         {0.014, 0.001, 0.02}, 0.01, 0.01, 0.1,
         "Without the soft range of the ln of the standard deviation of ln flow (above 5), the "
         "1-in-100 flood at the posterior mean moves -8%.&Try an informative prior on it."},
        {"the mean of ln flow without zero flows", P::Mean, true, false, -5.0,
         {-0.02, -0.03, 0.0}, {0.001, 0.001, 0.0}, 0.001, 0.001, 0.1,
         "Without the soft range of the mean of ln flow (below -5), the 1-in-100 lower limit "
         "moves -3%, the flood at the mean -2%.&Try an informative prior on it."},
        {"a hundred times the value and more", P::LogSd, false, false, 5.0, {150.0, 0.0, 0.0},
         {20.0, 0.0, 0.0}, 0.01, 0.01, 0.1,
         "Without the soft range of the ln of the standard deviation of ln flow (above 5), the "
         "1-in-100 flood at the posterior mean moves >+9999%.&Try an informative prior on it."},
        {"within its errors, or immaterial", P::Mean, true, true, -5.0, {0.05, 0.009, 0.05},
         {0.03, 0.001, 0.001}, 0.01, 0.03, 0.1, ""},
        {"within its errors taken twice over for a heavy tail", P::Mean, true, true, -5.0,
         {0.0, 0.05, 0.0}, {0.0, 0.001, 0.0}, 0.001, 0.02, 0.6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        POSTERIORMOD::SamplingSummary sample;
        sample.softRangeParameter = static_cast<int>(c.parameter);
        sample.softRangeBelow = c.below;
        sample.softRangeEnd = c.end;
        sample.softRangeMove = c.move;
        sample.softRangeMoveError = c.moveError;
        sample.meanQuantileError = c.meanError;
        sample.limitError = c.limitError;
        sample.tailShape = c.tailShape;
        const testing_support::ScopedValue<bool> zeroFlow(NIVRACONMOD::searchSetup.zeroFlow,
                                                          c.zeroFlows);
        const std::string text = softRangeMoveWarning(sample);
        EXPECT_EQ(text, c.text);
        EXPECT_LE(text.size(), 216u);
    }
}

// The warning of a thin sample: what it rests on, and the count of samples
// to fit again with: at least four times as many, and twice what the fall of
// the error as one over the square root of the count asks for to bring it to
// 4 % (its error at 20000 draws for fewer), in two digits rounded up, within
// the General page's 20000 to 999999, which a caller that gave no count (a
// batch fit) is told the program's windows take. The rule is the code's; the
// counts are worked by hand.
TEST(SamplingWarnings, AThinSampleWarnsWithTheCountThatHelps) {
    const std::string lead = "The results rest on an effective sample of ";
    const std::string error =
        "the 1-in-100 flood's 90% limits carry a Monte Carlo standard error of ";
    const std::string fewDraws = "too few for the 90% limits, which may be far off.";
    const auto fitAgain = [](const char* count) {
        return std::string("&Fit again with ") + count +
               " parameter samples (Edit data, General page).";
    };
    const auto inTheWindows = [](const char* count) {
        return std::string("&Fit again with ") + count +
               " parameter samples in the program's windows (Edit data).";
    };
    struct Case {
        const char* name;
        double effectiveSize;
        int nsample;
        double limitError;
        std::string text;
        bool countGiven = true;
    };
    const Case cases[] = {
        {"a sound sample", 5000.0, 20000, 0.04, ""},
        // bayes_gp by the global search at 20000 draws: 2 (0.04658/0.04)^2 =
        // 2.7 times, less than four.
        {"4.7 %", 3346.8, 20000, 0.04658,
         lead + "3346 of the 20000 importance samples: " + error + "about 5%." + fitAgain("80000")},
        // 2 (0.10781/0.04)^2 20000 = 290576.
        {"10.8 %", 9018.5, 20000, 0.10781,
         lead + "9018 of the 20000 importance samples: " + error + "about 11%." +
             fitAgain("300000")},
        // 2 (0.088/0.04)^2 80000 = 774400.
        {"8.8 % of 80000 draws", 20000.0, 80000, 0.088,
         lead + "20000 of the 80000 importance samples: " + error + "about 9%." +
             fitAgain("780000")},
        // 2 (0.3/0.04)^2 20000 = 2250000: the most the page takes.
        {"30 %", 3000.0, 20000, 0.3,
         lead + "3000 of the 20000 importance samples: " + error + "about 30%." +
             fitAgain("999999")},
        // 2 * 100 / 20 = 10 times.
        {"20 effective draws", 20.0, 20000, 0.05,
         lead + "20 of the 20000 importance samples: " + fewDraws + fitAgain("200000")},
        // Against 0.04 sqrt(20000/300) = 0.3266: 2 (0.5/0.3266)^2 300 = 1406,
        // below the page's least.
        {"300 draws", 200.0, 300, 0.5,
         lead + "200 of the 300 importance samples: " + error + "about 50%." + fitAgain("20000")},
        {"more than 100 %", 3000.0, 20000, 1.5,
         lead + "3000 of the 20000 importance samples: " + error + "more than 100%." +
             fitAgain("999999")},
        {"999999 draws", 30000.0, 999999, 0.05,
         lead + "30000 of the 999999 importance samples: " + error + "about 5%." +
             "&The data editor takes no more parameter samples: take the limits as rough."},
        {"10.8 % in a batch fit", 9018.5, 20000, 0.10781,
         lead + "9018 of the 20000 importance samples: " + error + "about 11%." +
             inTheWindows("300000"),
         false},
        {"more than 100 % in a batch fit", 3000.0, 20000, 1.5,
         lead + "3000 of the 20000 importance samples: " + error + "more than 100%." +
             inTheWindows("999999"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        POSTERIORMOD::SamplingSummary sample;
        sample.effectiveSize = c.effectiveSize;
        sample.limitError = c.limitError;
        const std::string text = thinSampleWarning(sample, c.nsample, c.countGiven);
        EXPECT_EQ(text, c.text);
    }
}

// The run's message holds 256 characters: the longest warning of each kind,
// with the widest numbers, fits whole, the count given or not.
TEST(SamplingWarnings, EveryThinSampleWarningFitsTheRunsMessage) {
    struct Case {
        const char* name;
        double effectiveSize, tailShape, limitError, meanError;
        const char* count;  // advised
    };
    const Case cases[] = {
        {"too few", 99.9, 0.0, 0.5, 0.5, "999999"},
        // Ten times the samples, whatever the errors, which no longer hold.
        {"a heavy tail", 19999.0, 12.34, 0.5, 0.5, "200000"},
        {"limits", 19999.0, 0.0, 1.5, 0.0, "999999"},
        {"the flood at the posterior mean", 19999.0, 0.0, 0.0, 1.5, "999999"},
    };
    for (const Case& c : cases) {
        for (const bool countGiven : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (countGiven ? "" : ", no count given"));
            POSTERIORMOD::SamplingSummary sample;
            sample.effectiveSize = c.effectiveSize;
            sample.tailShape = c.tailShape;
            sample.limitError = c.limitError;
            sample.meanQuantileError = c.meanError;
            const std::string text = thinSampleWarning(sample, 20000, countGiven);
            EXPECT_NE(text.find(std::string("&Fit again with ") + c.count), std::string::npos)
                << text;
            EXPECT_LE(text.size(), engine_run::kRunMessageLength) << text;
        }
    }
}

// Limits whose Monte Carlo error is above 100 times their value in a sample
// of 20000 draws or more are not settled by more samples: the warning names
// the error and advises an informative prior on the model's shape, or
// another model, in a batch fit too. Below the bound, or in a smaller
// sample, the count that helps is advised as before. The rows from fits of
// tools/thin_sample_advice.py carry the sample's own numbers (the error
// taken twice over for a tail shape above 0.5).
TEST(SamplingWarnings, LimitsThatMoreSamplesWillNotSettleAdviseAPriorOrAnotherModel) {
    const auto lead = [](const char* size, int nsample) {
        return std::string("The results rest on an effective sample of ") + size + " of the " +
               std::to_string(nsample) + " importance samples: ";
    };
    const std::string unknown =
        "the 1-in-100 limits' Monte Carlo error is over 100 times their value.&More samples will "
        "not settle them: ";
    const std::string shapeK = "try an informative prior on the shape k, or another flood model.";
    const std::string fitAgain = " parameter samples (Edit data, General page).";
    const std::string mostSamples =
        "the 1-in-100 flood's 90% limits carry a Monte Carlo standard error of more than "
        "100%.&Fit again with 999999" +
        fitAgain;
    using M = NIVRAMODELMOD::ProbabilityModel;
    struct Case {
        const char* why;
        int model;
        double effectiveSize, tailShape, limitError;
        int nsample;
        bool countGiven;
        std::string text;
    };
    const Case cases[] = {
        // Orestimba's flows times 1000 as a GEV by the global search: 200000
        // samples left 19 effective ones, 999999 failed; an informative prior
        // on the shape k fitted it without a warning.
        {"orestimba_gev_x1000.nvd", M::Gev, 75.47, 0.807, 5065.55, 20000, true,
         lead("75", 20000) + unknown + shapeK},
        {"the same in a batch fit", M::Gev, 75.47, 0.807, 5065.55, 20000, false,
         lead("75", 20000) + unknown + shapeK},
        // orestimba_two_groups.nvd as a GEV by the global search: 270000 and
        // 999999 samples still warned (17 %); a prior on the shape k did not.
        {"orestimba_two_groups.nvd", M::Gev, 15.03, 2.536, 1.285e8, 20000, true,
         lead("15", 20000) + unknown + shapeK},
        // Orestimba's flows times 0.1 as a GEV by the global search: an error
        // of 0.987; 200000 samples left 8 %, 999999 no warning.
        {"times 0.1", M::Gev, 292.6, 0.76, 0.4935, 20000, true,
         lead("292", 20000) +
             "a few carry most of the weight (tail shape 0.76, above 0.7), and the "
             "results may be far off.&Fit again with 200000" +
             fitAgain},
        {"just above the bound", M::LogPearson3, 5000.0, 0.0, 100.01, 20000, true,
         lead("5000", 20000) + unknown +
             "try an informative prior on the skew, or another flood model."},
        {"just below the bound", M::LogPearson3, 5000.0, 0.0, 99.99, 20000, true,
         lead("5000", 20000) + mostSamples},
        // bayes_gp.nvd at 300 draws; at 20000 its error is 4 %.
        {"300 samples", M::GeneralisedPareto, 58.8, 0.155, 2.82e8, 300, true,
         lead("58", 300) + mostSamples},
        {"the most the page takes", M::GeneralisedPareto, 10.0, 2.5, 1e6, 999999, true,
         lead("10", 999999) + unknown + shapeK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const testing_support::ScopedValue<int> model(NIVRAINCMOD::analysisData.model, c.model);
        POSTERIORMOD::SamplingSummary sample;
        sample.effectiveSize = c.effectiveSize;
        sample.tailShape = c.tailShape;
        sample.limitError = c.limitError;
        EXPECT_EQ(thinSampleWarning(sample, c.nsample, c.countGiven), c.text);
    }
    // Whole in the run's message, with the widest numbers and every model.
    for (int m = M::LogNormal; m <= M::GeneralisedPareto; ++m) {
        const testing_support::ScopedValue<int> model(NIVRAINCMOD::analysisData.model, m);
        POSTERIORMOD::SamplingSummary sample;
        sample.effectiveSize = 999998.0;
        sample.limitError = 1e300;
        EXPECT_LE(thinSampleWarning(sample, 999999, true).size(), engine_run::kRunMessageLength);
    }
    // The help quotes it.
    EXPECT_NE(
        testing_support::helpWords().find(
            "\"the 1-in-100 limits' Monte Carlo error is over 100 times their value.\" and "
            "\"More samples will not settle them: try an informative prior on the shape k, or "
            "another flood model.\""),
        std::string::npos);
}

// Each error the warning takes is the larger of the delta method's estimate
// and the jackknife's at its 90 % lower confidence bound: the jackknife's
// variance rests on nine degrees of freedom, so it counts divided by
// sqrt(chi^2_9(0.90) / 9) = sqrt(14.684 / 9) = 1.2773 (the chi-square 90 %
// point of 9 degrees of freedom, Abramowitz and Stegun table 26.8). Against
// the 4 % bound: a jackknife's 5.10 % warns no more, 5.12 % does; either
// column of the row, each limit apart; the delta method's as it is.
TEST(SamplingWarnings, TheJackknifesErrorCountsBeyondItsOwnNoise) {
    using C = POSTERIORMOD::SampledColumn;
    struct Case {
        const char* why;
        double limitError, meanError;  // the delta method's
        C column;
        double jackknife;
        bool warns;
    };
    const Case cases[] = {
        {"the upper limit's just within", 0.03, 0.01, C::UpperLimit, 0.0510, false},
        {"the upper limit's just beyond", 0.03, 0.01, C::UpperLimit, 0.0512, true},
        {"the lower limit's just within", 0.03, 0.01, C::LowerLimit, 0.0510, false},
        {"the lower limit's just beyond", 0.03, 0.01, C::LowerLimit, 0.0512, true},
        {"the flood at the mean's just within", 0.01, 0.03, C::MeanQuantile, 0.0510, false},
        {"the flood at the mean's just beyond", 0.01, 0.03, C::MeanQuantile, 0.0512, true},
        {"the delta method's limits beyond, the jackknife's small", 0.0401, 0.01, C::UpperLimit,
         0.001, true},
        {"the delta method's flood beyond, the jackknife's small", 0.01, 0.0401, C::MeanQuantile,
         0.001, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        POSTERIORMOD::SamplingSummary sample;
        sample.effectiveSize = 5000.0;
        sample.limitError = c.limitError;
        sample.meanQuantileError = c.meanError;
        sample.columnError[static_cast<int>(c.column)] = c.jackknife;
        const double expected = std::max(c.column == C::MeanQuantile ? c.meanError : c.limitError,
                                         c.jackknife / 1.2773);
        EXPECT_NEAR(POSTERIORMOD::resultError(sample, c.column), expected, 1e-4);
        EXPECT_EQ(thinSampleWarning(sample, 20000, true).empty(), !c.warns);
    }
}

// Weights whose tail shape is above 0.7 warn whatever their errors, with ten
// times the samples to fit again with (no error to scale by); between 0.5 and
// 0.7 (an infinite variance) the errors count twice over. A 1-in-100 flood at
// the posterior mean less sure than its limits warns as the limits do.
TEST(SamplingWarnings, AHeavyTailOrAnUnsureMeanWarns) {
    const std::string lead = "The results rest on an effective sample of 2500 of the 20000 "
                             "importance samples: ";
    struct Case {
        double tailShape, limitError, meanError;
        std::string text;
    };
    const Case cases[] = {
        {0.5, 0.04, 0.04, ""},
        {0.7, 0.02, 0.02, ""},
        {0.71, 0.01, 0.01,
         lead + "a few carry most of the weight (tail shape 0.71, above 0.7), and the results may "
                "be far off.&Fit again with 200000 parameter samples (Edit data, General page)."},
        // 2 x 2.5 % = 5 %: 2 (0.05/0.04)^2 20000 = 62500, less than four times.
        {0.6, 0.025, 0.01,
         lead + "the 1-in-100 flood's 90% limits carry a Monte Carlo standard error of about 5%."
                "&Fit again with 80000 parameter samples (Edit data, General page)."},
        // 2 (0.075/0.04)^2 20000 = 140625.
        {0.3, 0.01, 0.075,
         lead + "the 1-in-100 flood at the posterior mean carries a Monte Carlo standard error of "
                "about 8%.&Fit again with 150000 parameter samples (Edit data, General page)."},
        // The limits' error named, the larger one counted.
        {0.3, 0.05, 0.075,
         lead + "the 1-in-100 flood's 90% limits carry a Monte Carlo standard error of about 5%."
                "&Fit again with 150000 parameter samples (Edit data, General page)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tailShape);
        POSTERIORMOD::SamplingSummary sample;
        sample.effectiveSize = 2500.0;
        sample.tailShape = c.tailShape;
        sample.limitError = c.limitError;
        sample.meanQuantileError = c.meanError;
        const std::string text = thinSampleWarning(sample, 20000, true);
        EXPECT_EQ(text, c.text);
    }
    // At the most the data editor takes.
    POSTERIORMOD::SamplingSummary sample;
    sample.effectiveSize = 2500.0;
    sample.tailShape = 0.9;
    EXPECT_EQ(thinSampleWarning(sample, 999999, true),
              "The results rest on an effective sample of 2500 of the 999999 importance samples: "
              "a few carry most of the weight (tail shape 0.90, above 0.7), and the results may "
              "be far off.&The data editor takes no more parameter samples: take the results as "
              "rough.");
    // Chains that walked on along a ridge and did not settle: more samples
    // advised, five times and at least 100000, in two digits; none past
    // 999999. Every text within the alert's 216 characters.
    struct Unsettled {
        int nsample;
        bool countGiven;
        const char* advice;
    };
    const std::string unsettledLead =
        "The sampling did not settle on the posterior's ridge: the 1-in-100 flood at the "
        "posterior mean may be off by more than its sampling error.&";
    const Unsettled unsettled[] = {
        {2000, true, "Fit again with 100000 parameter samples (Edit data, General page)."},
        {20000, false,
         "Fit again with 100000 parameter samples in the program's windows (Edit data)."},
        {123456, true, "Fit again with 620000 parameter samples (Edit data, General page)."},
        {250000, true, "Fit again with 999999 parameter samples (Edit data, General page)."},
        {999999, true,
         "The data editor takes no more parameter samples: take that flood as rough."},
    };
    POSTERIORMOD::SamplingSummary settled;
    EXPECT_EQ(unsettledChainsWarning(settled, 20000, true), "");
    for (const Unsettled& c : unsettled) {
        SCOPED_TRACE(c.nsample);
        POSTERIORMOD::SamplingSummary walked;
        walked.chainsUnsettled = true;
        const std::string text =
            unsettledChainsWarning(walked, c.nsample, c.countGiven);
        EXPECT_EQ(text, unsettledLead + c.advice);
        EXPECT_LE(text.size(), 216u);
    }
    // The help quotes it and says that more samples help.
    const std::string help = testing_support::helpWords();
    EXPECT_NE(help.find("\"a few carry most of the weight (tail shape K, above 0.7), and the "
                        "results may be far off\": no Monte Carlo error can be given, and M is ten "
                        "times the samples used. More samples help here too,"),
              std::string::npos);
    EXPECT_NE(help.find("\"The sampling did not settle on the posterior's ridge: the 1-in-100 "
                        "flood at the posterior mean may be off by more than its sampling "
                        "error.\""),
              std::string::npos);
}
