#include "engine/search_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/support/seam_recorder.h"

namespace {

using testing_support::ScopedEngineSeam;

const std::vector<double> kGauged = {120.0, 95.0, 80.0,  150.0, 60.0,
                                     72.0,  88.0, 101.0, 66.0,  130.0};

void setGauged(int model, std::vector<double> flows, double zeroThreshold = -1e100) {
    GETCONSTANTS();
    auto& d = NIVRAINCMOD::analysisData;
    d = NIVRAINCMOD::AnalysisData{};
    d.model = model;
    d.zeroFlowThreshold = zeroThreshold;
    std::sort(flows.rbegin(), flows.rend());
    d.gaugedCount = static_cast<int>(flows.size());
    for (std::size_t i = 0; i < flows.size(); ++i) {
        d.gauged[i] = flows[i];
        d.gaugedGroup[i] = 1;
    }
}

struct Start {
    int npar = 0;
    double first[7] = {};
    double second[7] = {};
};

Start estimates() {
    int status = -1;
    std::string message = "OK";
    std::string unused;
    SCANZEROFLOWS(status, unused);
    Start s;
    GETINITIALESTIMATES(s.npar, s.first, s.second, status, message);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(message, "OK");
    return s;
}

TEST(StartingValues, ErrorModelCheck) {
    struct Row {
        std::vector<double> cv;
        bool logNormal;
        int status;
    };
    const Row rows[] = {{{0.2, 0.35}, false, 1},
                        {{0.2, 0.35}, true, 0},
                        {{0.3}, false, 0},
                        {{0.3000001}, false, 1}};
    for (const auto& r : rows) {
        auto& d = NIVRAINCMOD::analysisData;
        d.groupCount = static_cast<int>(r.cv.size());
        for (std::size_t g = 0; g < r.cv.size(); ++g) d.groupCV[g] = r.cv[g];
        d.logNormalErrorModel = r.logNormal;
        int status = -1;
        std::string message = "OK";
        GETERRORMODEL(status, message);
        EXPECT_EQ(status, r.status);
        EXPECT_EQ(message, r.status
                               ? "Due to high error CV incremental error model must be log-normal"
                               : "OK");
    }
}

TEST(StartingValues, MomentsAndTheirSmallSampleDefaults) {
    // tools/reference/starting_values.py (NumPy): mean, sd and skew index.
    double mean = 0, sd = 0, skew = 0;
    MOMENTS(kGauged.data(), 10, mean, sd, skew, false, -1e100);
    EXPECT_NEAR(mean, 96.2, 1e-12);
    EXPECT_NEAR(sd, 29.374213937473193, 1e-12);
    EXPECT_NEAR(skew, 0.00624530717204981, 1e-15);
    MOMENTS(kGauged.data(), 10, mean, sd, skew, true, 0.0);
    EXPECT_NEAR(mean, 4.525468776819235, 1e-13);
    EXPECT_NEAR(sd, 0.3006160740104577, 1e-13);
    EXPECT_NEAR(skew, 0.001865670184735822, 1e-14);
    // Logs of flows with two zero flows: two qualifying values leave no
    // variance divisor; the small-sample defaults stand in.
    const double few[] = {5.0, 0.0, 3.0, 0.0};
    MOMENTS(few, 4, mean, sd, skew, true, 0.0);
    EXPECT_EQ(mean, 3.0);
    EXPECT_EQ(sd, 1.0);
    EXPECT_EQ(skew, -0.1);
}

TEST(StartingValues, PerModel) {
    ScopedEngineSeam seam;
    // Two gauged flows: the small-sample defaults, (3, ln 1).
    setGauged(1, {10.0, 20.0});
    Start s = estimates();
    EXPECT_EQ(s.npar, 2);
    EXPECT_EQ(s.first[0], 3.0);
    EXPECT_EQ(s.first[1], 0.0);
    EXPECT_EQ(s.second[0], 3.0);
    EXPECT_EQ(s.second[1], 0.0);

    // Log-Pearson III, negative skew of the logs (starting_values.py).
    setGauged(2, {100.0, 95.0, 90.0, 85.0, 20.0});
    s = estimates();
    EXPECT_EQ(s.npar, 3);
    EXPECT_NEAR(s.second[0], 4.219448055592641, 1e-13);
    EXPECT_NEAR(s.second[1], std::log(0.6867544734747137), 1e-13);
    EXPECT_NEAR(s.second[2], -0.08771054949677323, 1e-14);
    EXPECT_EQ(s.first[2], -0.05);
    setGauged(2, kGauged);
    EXPECT_EQ(estimates().first[2], 0.05);

    // Gumbel from the moments: a = sqrt(6) sd/pi.
    setGauged(3, kGauged);
    s = estimates();
    const double a = std::sqrt(6.0) * 29.374213937473193 / M_PI;
    EXPECT_NEAR(s.first[0], 96.2 - 0.5772 * a, 1e-12);
    EXPECT_NEAR(s.first[1], std::log(a), 1e-13);

    // GEV: moments for the first vector, probability-weighted moments
    // (starting_values.py, Hosking, Wallis and Wood 1985) for the second.
    setGauged(4, kGauged);
    s = estimates();
    EXPECT_NEAR(s.first[0], 96.2 - 0.5772 * a, 1e-12);
    EXPECT_EQ(s.first[2], 0.05);
    EXPECT_NEAR(s.second[0], 80.61147372958327, 1e-9);
    EXPECT_NEAR(s.second[1], 3.2780289172510217, 1e-10);
    EXPECT_NEAR(s.second[2], -0.010524230063171443, 1e-12);
    setGauged(4, {50.0, 60.0});
    s = estimates();
    const double a2 = std::sqrt(6.0) / M_PI;
    EXPECT_NEAR(s.first[0], 3.0 - 0.5772 * a2, 1e-15);
    EXPECT_EQ(s.second[2], -0.05);

    // Generalised Pareto: a moment location above the smallest flow moves to
    // the smallest flow minus 0.1 in both vectors.
    // Here the moment fit gives the location 1.76 (SciPy brentq on the skew
    // equation) above the smallest flow 1.
    setGauged(5, {1.0, 8.0, 9.0, 9.5, 10.0, 10.0});
    s = estimates();
    EXPECT_EQ(s.second[2], 1.0 - 0.1);
    EXPECT_EQ(s.first[2], 1.0 - 0.1);

    NIVRAINCMOD::analysisData.model = 6;
    int status = 0;
    std::string message;
    EXPECT_FATAL(GETINITIALESTIMATES(s.npar, s.first, s.second, status, message),
                 "f-get_init/Unexpected flood model");
}

TEST(StartingValues, ProbabilityWeightedMomentsAtZeroShape) {
    // These three flows make c, and so k, exactly 0: the Gumbel limit
    // alpha = (2 b1 - b0)/ln 2, xi = b0 - 0.5772157 alpha (starting_values.py).
    setGauged(4, {1.0, 2.0, 3.683616825902814});
    double v[3];
    PWM_GEV(v);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_NEAR(v[0], 1.5457311403299299, 1e-14);
    EXPECT_NEAR(v[1], 0.16702061320600672, 1e-14);
}

TEST(StartingValues, ZeroFlows) {
    ScopedEngineSeam seam;
    // 3 of 30 flows are zero with threshold 0: npar 3, last element
    // ln(0.1/0.9), and the zeros stay out of the moments of the logs.
    std::vector<double> flows;
    for (int i = 1; i <= 27; ++i) flows.push_back(i * 3.0);
    std::vector<double> withZeros = flows;
    withZeros.insert(withZeros.end(), {0.0, 0.0, 0.0});
    setGauged(1, withZeros, 0.0);
    Start s = estimates();
    EXPECT_EQ(NIVRAINCMOD::analysisData.zeroCount, 3);
    EXPECT_TRUE(NIVRACONMOD::searchSetup.zeroFlow);
    EXPECT_EQ(s.npar, 3);
    EXPECT_NEAR(s.first[2], std::log(0.1 / 0.9), 1e-15);
    EXPECT_EQ(s.second[2], s.first[2]);
    std::vector<double> logs;
    for (double q : flows) logs.push_back(std::log(q));
    double mean = 0;
    for (double y : logs) mean += y;
    EXPECT_NEAR(s.first[0], mean / 27.0, 1e-13);

    setGauged(1, {5.0, 7.0, 9.0}, 0.0);
    estimates();
    EXPECT_FALSE(NIVRACONMOD::searchSetup.zeroFlow);

    setGauged(1, {0.0, 0.0, 0.0}, 0.0);
    int status = 0;
    std::string message;
    SCANZEROFLOWS(status, message);
    EXPECT_FATAL(GETINITIALESTIMATES(s.npar, s.first, s.second, status, message),
                 "f-bintran/Binomial transformation  on value outside range (0,1)");
}

// Equal flows give no scale to start from: every model refuses them with one
// message instead of stopping on the 0/0 of the skew (the sums leave rounding
// noise, so 0.1 ten times has a "spread" unless equality is tested).
TEST(StartingValues, EqualFlowsAndAnEmptyParetoSampleAreRefused) {
    ScopedEngineSeam seam;
    const std::string equal = "All gauged flows are equal, so no model can be fitted";
    const std::string equalAboveZero =
        "All gauged flows above zero are equal, so no model can be fitted";
    struct Row {
        int model;
        std::vector<double> flows;
        double zeroThreshold;
        const char* text;
    };
    const std::vector<double> tenths(10, 0.1);
    const Row rows[] = {
        {1, tenths, 0.0, equalAboveZero.c_str()},
        {2, tenths, 0.0, equalAboveZero.c_str()},
        {3, tenths, -1e100, equal.c_str()},
        {4, tenths, -1e100, equal.c_str()},
        {5, tenths, -1e100, equal.c_str()},
        {2, {0.0, 0.0, 7.0, 7.0, 7.0}, 0.0, equalAboveZero.c_str()},  // zero flows aside
    };
    for (const auto& r : rows) {
        setGauged(r.model, r.flows, r.zeroThreshold);
        int status = 0;
        std::string message = "OK";
        SCANZEROFLOWS(status, message);
        Start s;
        GETINITIALESTIMATES(s.npar, s.first, s.second, status, message);
        EXPECT_EQ(status, 1) << r.model;
        EXPECT_EQ(message, r.text) << r.model;
    }
    // A generalised Pareto without gauged flows has no bound for its location.
    setGauged(5, {});
    int status = 0;
    std::string message = "OK";
    Start s;
    GETINITIALESTIMATES(s.npar, s.first, s.second, status, message);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "The generalised Pareto needs at least one gauged flow");
    // Two equal flows take the small-sample defaults as before; one flow apart
    // by the last digit is a spread.
    setGauged(4, {5.0, 5.0});
    estimates();
    setGauged(3, {0.1, 0.1, std::nextafter(0.1, 1.0)});
    estimates();
}

// Flows far smaller than any recorded at a site end the fit before its
// starting values, saying which unit helps: no search fitted flows this small,
// and from about 1e-107 the cube of their spread in the skew underflowed to 0
// (0/0, a floating-point stop). A flow counts by its size; the log models'
// zero flows do not count.
TEST(StartingValues, FlowsTooSmallToFitEndTheFitWithTheUnitThatHelps) {
    ScopedEngineSeam seam;
    const auto tooSmall = [](const char* range) {
        return std::string("The gauged flows, from ") + range +
               ", are too small to be fitted: enter them in a smaller unit, so that they are "
               "larger numbers, the largest at least 10 above the smallest.";
    };
    const std::vector<double> tiny = {3e-120, 1e-120, 2e-120};
    struct Row {
        const char* why;
        int model;
        std::vector<double> flows;
        double zeroThreshold;
        std::string text;  // empty: the fit starts
    };
    const Row rows[] = {
        {"Gumbel", 3, tiny, -1e100, tooSmall("1.000000E-120 to 3.000000E-120")},
        {"GEV", 4, tiny, -1e100, tooSmall("1.000000E-120 to 3.000000E-120")},
        {"generalised Pareto", 5, tiny, -1e100, tooSmall("1.000000E-120 to 3.000000E-120")},
        {"negative flows, by their size",
         3,
         {-3e-120, -1e-120, -2e-120},
         -1e100,
         tooSmall("-3.000000E-120 to -1.000000E-120")},
        {"log-normal, two zero flows aside",
         1,
         {0.0, 0.0, 3e-60, 1e-60, 2e-60},
         0.0,
         tooSmall("0.000000E+00 to 3.000000E-60")},
        {"log-Pearson III, one flow", 2, {5e-200}, 0.0, tooSmall("5.000000E-200 to 5.000000E-200")},
        {"the largest just below the bound",
         3,
         {9.9e-51, 5e-51, 2e-51},
         -1e100,
         tooSmall("2.000000E-51 to 9.900000E-51")},
        {"the largest at the bound", 3, {1e-50, 5e-51, 2e-51}, -1e100, ""},
        {"one flow of 1 among tiny ones", 4, {1.0, 1e-200, 1e-250, 1e-300}, -1e100, ""},
        {"three equal tiny flows",
         3,
         {1e-120, 1e-120, 1e-120},
         -1e100,
         "All gauged flows are equal, so no model can be fitted"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.why);
        setGauged(r.model, r.flows, r.zeroThreshold);
        if (r.text.empty()) {
            estimates();
            continue;
        }
        int status = 0;
        std::string message = "OK";
        SCANZEROFLOWS(status, message);
        Start s;
        GETINITIALESTIMATES(s.npar, s.first, s.second, status, message);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(message, r.text);
    }
}

TEST(StartingValues, SearchBox) {
    ScopedEngineSeam seam;
    auto& box = NIVRACONMOD::searchSetup;
    setGauged(4, kGauged);
    box.zeroFlow = false;
    const double gev[] = {80.0, std::log(20.0), 0.1};
    SETDEFAULTBOUNDS(3, gev);
    EXPECT_NEAR(box.lowerBound[0], 80.0 - 200.0, 1e-12);
    EXPECT_NEAR(box.upperBound[0], 80.0 + 200.0, 1e-12);
    EXPECT_NEAR(box.lowerBound[1], std::log(2.0), 1e-14);
    EXPECT_NEAR(box.upperBound[1], std::log(200.0), 1e-14);
    EXPECT_EQ(box.lowerBound[2], -3.0);
    EXPECT_EQ(box.upperBound[2], 3.0);
    EXPECT_EQ(box.settings.complexCount, 9);
    EXPECT_EQ(box.settings.maxEvaluations, 15000);
    EXPECT_EQ(box.settings.stoppingLoops, 2);
    EXPECT_EQ(box.settings.relativeTolerance, 1e-8);

    // Generalised Pareto with the smallest flow 0.0005: location up to 0.001.
    setGauged(5, {0.0005, 2.0, 3.0});
    const double gp[] = {2.0, 0.1, 0.0};
    SETDEFAULTBOUNDS(3, gp);
    EXPECT_EQ(box.lowerBound[0], 0.2);
    EXPECT_EQ(box.upperBound[0], 20.0);
    EXPECT_EQ(box.upperBound[2], 0.001);

    // The zero-flow element.
    setGauged(1, {0.0, 2.0, 3.0}, 0.0);
    box.zeroFlow = true;
    const double ln[] = {1.0, 0.0, -1.0};
    SETDEFAULTBOUNDS(3, ln);
    EXPECT_EQ(box.lowerBound[0], 1.0 - 5.0);
    EXPECT_NEAR(box.lowerBound[2], -13.815509557963773, 1e-14);
    EXPECT_NEAR(box.upperBound[2], 9.21024036697596, 1e-12);
    box.zeroFlow = false;
}

}  // namespace
