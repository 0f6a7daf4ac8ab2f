#include "engine/gauss_legendre.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>

namespace {

TEST(GaussLegendre, FiveAndElevenPointRules) {
    std::array<double, 5> x5{}, w5{};
    GAULEG(-1.0, 1.0, x5.data(), w5.data(), 5);
    // Abramowitz and Stegun, table 25.4.
    const double nodes5[] = {-0.906179845938664, -0.5384693101056831, 0.0, 0.5384693101056831,
                             0.906179845938664};
    const double weights5[] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                               0.4786286704993665, 0.2369268850561891};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(x5[i], nodes5[i], 1e-15);
        // The Newton iteration stops at a step of 3e-14, which leaves ~1e-14 in the weights.
        EXPECT_NEAR(w5[i], weights5[i], 1e-13);
    }
    std::array<double, 11> x11{}, w11{};
    GAULEG(-1.0, 1.0, x11.data(), w11.data(), 11);
    EXPECT_EQ(x11[5], 0.0);
    EXPECT_NEAR(std::accumulate(w11.begin(), w11.end(), 0.0), 2.0, 1e-13);
    // An 11-point rule integrates x^20 exactly: 2/21.
    double s = 0;
    for (int i = 0; i < 11; ++i) s += w11[i] * std::pow(x11[i], 20);
    EXPECT_NEAR(s, 2.0 / 21.0, 1e-13);
}

}  // namespace
