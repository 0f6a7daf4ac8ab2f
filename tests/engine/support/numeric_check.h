// One definition of "close enough" for the numerical tables: a value passes
// when |actual - expected| <= absolute + relative |expected|. The ladder below
// names the tolerances in use; a row that needs a wider one says why.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>

namespace testing_support {

struct Tolerance {
    double absolute;
    double relative;
};

// Rounding only: a few units in the last place.
inline constexpr Tolerance kRounding{1e-300, 1e-14};
// Closed forms computed through a few library calls.
inline constexpr Tolerance kClosedForm{1e-13, 1e-12};

inline double toleranceOf(double expected, Tolerance t) {
    return t.absolute + t.relative * std::fabs(expected);
}

}  // namespace testing_support

// Compares with a Tolerance and prints the case's source on failure.
#define EXPECT_WITHIN(actual, expected, tol, source)                                               \
    do {                                                                                           \
        const double actual_ = (actual);                                                           \
        const double expected_ = (expected);                                                       \
        EXPECT_LE(std::fabs(actual_ - expected_), ::testing_support::toleranceOf(expected_, tol))  \
            << std::setprecision(17) << "actual " << actual_ << ", expected " << expected_ << " (" \
            << (source) << ")";                                                                    \
    } while (0)
