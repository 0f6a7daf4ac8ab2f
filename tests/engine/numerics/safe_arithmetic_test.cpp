#include "engine/safe_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/fp_mode.h"
#include "engine/constants.h"
#include "engine/support/numeric_check.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct SumCase {
    const char* name;
    std::vector<double> terms;
    double expected;  // ln sum e^t in 40 digits (mpmath 1.3), rounded to a double
};

const SumCase kSumCases[] = {
    {"two equal terms: ln 2", {0.0, 0.0}, 0.6931471805599453},
    {"three small terms", {1.0, 2.0, 3.0}, 3.40760596444438},
    {"every e^t overflows", {1000.0, 1000.0}, 1000.6931471805599},
    {"every e^t is 0", {-1000.0, -1001.0, -1002.0}, -999.5923940355556},
    {"every e^t below the smallest double", {-745.5, -746.0}, -745.0259230158199},
    {"a term far below the largest adds nothing", {710.0, 0.0}, 710.0},
    {"a term of weight 0", {-inf, 5.0}, 5.0},
};

TEST(LogSumExp, SumsPastTheRangeOfExp) {
    for (const SumCase& c : kSumCases) {
        SCOPED_TRACE(c.name);
        EXPECT_WITHIN(logSumExp(c.terms), c.expected, testing_support::kRounding,
                      "mpmath, 40 digits");
    }
}

// The streaming variant sums the same terms, one at a time, to rounding.
TEST(LogSumExp, StreamingVariantSumsTheSameTerms) {
    for (const SumCase& c : kSumCases) {
        SCOPED_TRACE(c.name);
        // A floor below every finite term (a floor of -inf would take
        // -inf - -inf for a term of weight 0).
        StreamingLogSum sum(-1e300);
        for (double t : c.terms) sum.add(t);
        EXPECT_WITHIN(sum.value(), c.expected, testing_support::kRounding, "mpmath, 40 digits");
    }
    // Its largest term counts as no less than its floor: terms far below it
    // add 0, and the value is the floor plus LOGE's floor, ln 2^-511.
    StreamingLogSum floored(-1e10);
    floored.add(-1e300);
    floored.add(-2e300);
    EXPECT_EQ(floored.value(), -1e10 + CONSTANTSMOD::constants.lnTiny);
    StreamingLogSum above(-1e10);
    above.add(-3.25);
    EXPECT_EQ(above.value(), -3.25);
}

TEST(LogSumExp, EdgesOfItsDomain) {
    // One term is itself exactly.
    EXPECT_EQ(logSumExp(std::vector<double>{-3.25}), -3.25);
    // No terms sum to 0; terms all of weight 0 have no largest to factor out.
    const testing_support::ScopedNoTraps quiet;
    EXPECT_EQ(logSumExp({}), -inf);
    EXPECT_TRUE(std::isnan(logSumExp(std::vector<double>{-inf, -inf})));
    EXPECT_TRUE(std::isnan(logSumExp(std::vector<double>{1.0, std::nan("")})));
}

}  // namespace
