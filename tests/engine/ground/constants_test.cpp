/*
 * Checks the guarded exponential and logarithm that clamp to the bounds GETCONSTANTS sets, the
 * logit pair BINTRAN, the model table and return periods, and the shell sorts with their companion
 * arrays and dimension checks.
 */
#include "engine/constants.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/fp_mode.h"
#include "engine/safe_arithmetic.h"
#include "engine/shell_sorts.h"
#include "engine/support/seam_recorder.h"

namespace {

using testing_support::ScopedEngineSeam;

TEST(Constants, SafeExponentialAndLogarithm) {
    GETCONSTANTS();
    const auto& c = CONSTANTSMOD::constants;
    // EXPO returns exactly 0 at lnTiny and below, yet the plain exponential just above it; large
    // arguments clamp to huge.
    EXPECT_EQ(EXPO(c.lnTiny), 0.0);
    EXPECT_EQ(EXPO(c.lnTiny + 1e-9), std::exp(c.lnTiny + 1e-9));
    EXPECT_EQ(EXPO(1000.0), c.huge);
    EXPECT_EQ(EXPO(-1000.0), 0.0);
    // LOGE of zero, a negative value or tiny itself gives lnTiny; a value past huge, such as
    // 1e300, gives lnHuge.
    EXPECT_EQ(LOGE(0.0), c.lnTiny);
    EXPECT_EQ(LOGE(-5.0), c.lnTiny);
    EXPECT_EQ(LOGE(1e300), c.lnHuge);
    EXPECT_EQ(LOGE(c.tiny), c.lnTiny);
    EXPECT_EQ(LOGE(std::exp(1.0)), 1.0);
    // Closed forms: tiny = 2^-511, huge = (2 - 2^-52) 2^511.
    EXPECT_EQ(c.tiny, std::ldexp(1.0, -511));
    EXPECT_EQ(c.huge, std::ldexp(2.0 - std::ldexp(1.0, -52), 511));
    EXPECT_NEAR(c.lnTiny, std::log(c.tiny), 1e-12);
    EXPECT_NEAR(c.lnHuge, std::log(c.huge), 1e-12);
}

TEST(Constants, SafeArithmeticOnNaN) {
    // With floating-point traps held off for this scope, a NaN argument makes both functions
    // return their upper bounds.
    testing_support::ScopedNoTraps noTraps;
    GETCONSTANTS();
    EXPECT_EQ(EXPO(std::nan("")), CONSTANTSMOD::constants.huge);
    EXPECT_EQ(LOGE(std::nan("")), CONSTANTSMOD::constants.lnHuge);
}

TEST(Constants, Logit) {
    ScopedEngineSeam seam;
    // A second argument of 0 maps a probability to its log-odds and 1 maps back, so log(0.25/0.75)
    // returns 0.25; going forward, the ends 0 and 1 stop the run.
    EXPECT_EQ(BINTRAN(0.5, 0), 0.0);
    EXPECT_EQ(BINTRAN(0.0, 1), 0.5);
    EXPECT_NEAR(BINTRAN(std::log(0.25 / 0.75), 1), 0.25, 1e-15);
    EXPECT_EQ(BINTRAN(800.0, 1), 1.0) << "no overflow for a large argument";
    EXPECT_EQ(BINTRAN(-800.0, 1), 0.0);
    EXPECT_FATAL(BINTRAN(0.0, 0),
                 "f-bintran/Binomial transformation  on value outside range (0,1)");
    EXPECT_FATAL(BINTRAN(1.0, 0),
                 "f-bintran/Binomial transformation  on value outside range (0,1)");
}

TEST(Constants, ModelTableAndReturnPeriods) {
    GETCONSTANTS();
    const auto& t = NIVRAMODELMOD::ProbabilityModelTable;
    EXPECT_EQ(t[0].name, "2-parameter Log Normal        ");
    const int counts[] = {2, 3, 2, 3, 3};
    for (int m = 0; m < 5; ++m) EXPECT_EQ(t[m].parameterCount, counts[m]);
    EXPECT_EQ(CONSTANTSMOD::returnPeriods.front(), 1.01);
    EXPECT_EQ(CONSTANTSMOD::returnPeriods.back(), 1000000.0);
}

TEST(Constants, ShellSorts) {
    ScopedEngineSeam seam;
    double k[] = {3, 1, 2};
    double c1[] = {30, 10, 20};
    // With the last argument 1 the keys sort descending, 3 1 2 to 3 2 1, and the first companion
    // array moves with them; 0 sorts ascending.
    SISORT(k, c1, nullptr, 1, 3, 3, 1);
    EXPECT_EQ(k[0] * 100 + k[1] * 10 + k[2], 321);
    EXPECT_EQ(c1[0], 30);
    EXPECT_EQ(c1[2], 10);
    SISORT(k, c1, nullptr, 1, 3, 3, 0);
    EXPECT_EQ(k[0] * 100 + k[1] * 10 + k[2], 123);
    double one[] = {5};
    // A one-element range and an empty one leave the array as it is.
    SISORT(one, nullptr, nullptr, 0, 1, 1, 1);
    SISORT(one, nullptr, nullptr, 0, 0, 1, 1);
    EXPECT_EQ(one[0], 5);
    EXPECT_FATAL(SISORT(k, nullptr, nullptr, 0, 3, 2, 1), "f-sisort/nlx dim ovflow");

    // Equal keys are never exchanged: the companions of equal flows keep order.
    double keys[] = {1, 5, 5, 2, 5};
    int year[] = {1, 2, 3, 4, 5}, f[] = {0, 0, 0, 0, 0}, g[] = {0, 0, 0, 0, 0};
    SISORTINT(keys, year, f, g, 1, 5, 1);
    EXPECT_EQ(keys[0], 5);
    EXPECT_EQ(keys[4], 1);
    // The key 1, first with year 1, ends last, and the key 2 from year 4 takes the fourth place.
    EXPECT_EQ(year[4], 1);
    EXPECT_EQ(year[3], 4);

    // DTEST passes a value equal to its limit and stops with the given text once the value exceeds
    // it.
    DTEST(1100, 1100, "Increase dimension nsx");
    EXPECT_FATAL(DTEST(1101, 1100, "Increase dimension nsx"), "Increase dimension nsx");
}

}  // namespace
