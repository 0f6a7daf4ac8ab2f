#include "engine/uncmnd.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/support/seam_recorder.h"

namespace {

using testing_support::ScopedEngineSeam;

int evaluations = 0;

void rosenbrock(int, double* x, double& f, bool& ok) {
    ++evaluations;
    f = 100.0 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1.0 - x[0], 2);
    ok = true;
}

void shiftedQuadratic(int n, double* x, double& f, bool& ok) {
    f = 0.0;
    for (int i = 0; i < n; ++i) f += 0.5 * (x[i] - (i + 2.0)) * (x[i] - (i + 2.0));
    ok = true;
}

void failing(int, double*, double& f, bool& ok) {
    f = 0.0;
    ok = false;
}

// A kink at 0.3, steeper to the right: the difference gradient always points
// uphill into the kink, so no line search finds a lower point.
void kink(int, double* x, double& f, bool& ok) {
    const double d = x[0] - 0.3;
    f = d >= 0.0 ? 2.0 * d : -d;
    ok = true;
}

// Unbounded below: every step is of maximum length.
void steepPlane(int, double* x, double& f, bool& ok) {
    f = -2000.0 * x[0];
    ok = true;
}

// Falling to the right up to 0.3, then a wall of 1e300 (the objective of a
// point whose bound penalty is near the largest it can be).
void wall(int, double* x, double& f, bool& ok) {
    f = x[0] <= 0.3 ? -x[0] : 1e300;
    ok = true;
}

// A bowl so steep that its gradient at 1, about 2e300, squared for the step's
// length, passes the range of a double (as a Gumbel location's does when the
// flows lie far closer together than the difference steps).
void steepBowl(int, double* x, double& f, bool& ok) {
    f = 1e300 * x[0] * x[0];
    ok = true;
}

struct MinimiserRun {
    std::array<double, 7> x{};
    std::array<double, 7> xpls{};
    std::array<double, 119> work{};
    double fpls = -7.0;
    int info = -77;
    bool success = false;
    int iterations = -1;
    int status = -5;
    std::string message = "OK";

    void go(int n, UncmndObjective fcn, int itnlim = 400, bool quiet = false) {
        UNCMND(n, x.data(), fcn, xpls.data(), fpls, info, work.data(), 119, success, itnlim,
               iterations, quiet, status, message);
    }
};

TEST(Uncmnd, RosenbrockFromTheClassicalStart) {
    ScopedEngineSeam seam;
    MinimiserRun r;
    r.x = {-1.2, 1.0};
    r.go(2, rosenbrock);
    // Closed form: the minimum of Rosenbrock's function is 0 at (1, 1).
    EXPECT_NEAR(r.xpls[0], 1.0, 1e-5);
    EXPECT_NEAR(r.xpls[1], 1.0, 1e-5);
    EXPECT_LT(r.fpls, 1e-10);
    EXPECT_TRUE(r.info == 1 || r.info == 2) << r.info;
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.message, "OK");
    EXPECT_GT(r.iterations, 10);
    EXPECT_LT(r.iterations, 400);
    ASSERT_EQ(seam.calls().size(), static_cast<std::size_t>(r.iterations));
    // First line: f(-1.2, 1) = 24.2; "Log-pdf" is -f.
    const std::string first = "Iter=   1 Log-pdf= -24.200     Pars= -1.2000      1.0000    ";
    EXPECT_EQ(seam.calls()[0].text, first + std::string(100 - first.size(), ' '));
    EXPECT_EQ(seam.calls()[0].progress, -1);
    EXPECT_EQ(seam.calls()[9].text.substr(0, 9), "Iter=  10");
    // The gradient at the result comes back in the first n work places.
    EXPECT_LT(std::fabs(r.work[0]), 1e-3);
    EXPECT_LT(std::fabs(r.work[1]), 1e-3);
}

TEST(Uncmnd, ProgressLineFormsOfTheGeneralField) {
    ScopedEngineSeam seam;
    MinimiserRun r;
    // Zero, a small value in exponent form and a five-digit value.
    r.x = {0.0, -0.05, 1234.567};
    r.go(3, shiftedQuadratic, 1);
    ASSERT_GE(seam.calls().size(), 1u);
    // f = 0.5 (4 + 4.2025 + 1231.567^2)
    const double f = 0.5 * (4.0 + 2.05 * 2.05 + 1230.567 * 1230.567);
    EXPECT_NEAR(f, 757151.672, 0.001);
    const std::string expected =
        "Iter=   1 Log-pdf=-0.75715E+06 Pars=  0.0000    -0.50000E-01  1234.6    ";
    EXPECT_EQ(seam.calls()[0].text, expected + std::string(100 - expected.size(), ' '));
}

TEST(Uncmnd, QuadraticWithIdentityHessianInOneStep) {
    ScopedEngineSeam seam;
    MinimiserRun r;
    r.x = {0.0, 0.0, 0.0};
    r.go(3, shiftedQuadratic);
    EXPECT_EQ(r.info, 1);
    EXPECT_EQ(r.iterations, 1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.xpls[i], i + 2.0, 1e-6);
    // The starting-point array holds the last accepted point before the step.
    EXPECT_EQ(r.x[0], 0.0);
}

TEST(Uncmnd, StartAtTheMinimumStopsBeforeIterating) {
    ScopedEngineSeam seam;
    MinimiserRun r;
    // The forward-difference gradient there is h/2 = 1.6e-8, below gradtl.
    r.x = {2.0, 3.0};
    r.go(2, shiftedQuadratic);
    EXPECT_EQ(r.info, 1);
    EXPECT_EQ(r.iterations, 0);
    EXPECT_TRUE(seam.calls().empty());
    EXPECT_EQ(r.xpls[0], 2.0);
    EXPECT_EQ(r.xpls[1], 3.0);
    EXPECT_EQ(r.fpls, 0.0);
}

TEST(Uncmnd, FailedFirstEvaluation) {
    ScopedEngineSeam seam;
    MinimiserRun r;
    r.x = {1.0, 2.0};
    r.go(2, failing);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.iterations, 0);
    EXPECT_EQ(r.info, -77) << "no stopping test was reached";
    EXPECT_EQ(r.fpls, 0.0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.message, "OK");
}

struct WarningCase {
    const char* name;
    UncmndObjective fcn;
    int n;
    std::array<double, 2> start;
    int itnlim;
    int info;
    const char* text;
};

TEST(Uncmnd, WarningsOfTheUnacceptedTerminations) {
    const WarningCase cases[] = {
        {"no lower point",
         kink,
         1,
         {0.3, 0},
         400,
         3,
         "uncmnd warning -- info = 3: Cannot find lower point"},
        {"iteration limit",
         rosenbrock,
         2,
         {-1.2, 1.0},
         5,
         4,
         "uncmnd warning -- info = 4: Too many iterations"},
        {"unbounded",
         steepPlane,
         1,
         {0.0, 0},
         400,
         5,
         "uncmnd warning -- info = 5: Too many large steps - possibly unbounded"},
        {"numbers past the range of a double",
         steepBowl,
         1,
         {1.0, 0},
         400,
         6,
         "uncmnd warning -- info = 6: Numbers out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEngineSeam seam;
        MinimiserRun r;
        r.x = {c.start[0], c.start[1]};
        r.go(c.n, c.fcn, c.itnlim);
        EXPECT_EQ(r.info, c.info);
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.message, c.text);
        // The same run quietly leaves status and message alone.
        MinimiserRun q;
        q.x = {c.start[0], c.start[1]};
        q.go(c.n, c.fcn, c.itnlim, true);
        EXPECT_EQ(q.info, c.info);
        EXPECT_EQ(q.status, 0);
        EXPECT_EQ(q.message, "OK");
    }
}

// A line search without a lower point, and numbers of the search past the
// range of a double (before, the program stopped on the overflow), end it
// with the last accepted point as result, within the first iteration.
TEST(Uncmnd, NoLowerPointReturnsTheLastAcceptedPoint) {
    const struct {
        UncmndObjective fcn;
        double start, f;
        int info;
    } cases[] = {{kink, 0.3, 0.0, 3}, {steepBowl, 1.0, 1e300, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        ScopedEngineSeam seam;
        MinimiserRun r;
        r.x = {c.start};
        r.go(1, c.fcn);
        EXPECT_EQ(r.info, c.info);
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.iterations, 1) << "the central retry stays within the first iteration";
        EXPECT_EQ(r.xpls[0], c.start);
        EXPECT_EQ(r.fpls, c.f);
        EXPECT_EQ(seam.calls().size(), 1u);
    }
}

// Started 1e-7 before the wall, the line search shrinks its step by tenths
// towards 1e-8: its cubic fit divides the wall's height by the squared step,
// past the range of a double. Without a fit there it shrinks on and finds the
// lower point before the wall.
TEST(Uncmnd, LineSearchShrinksBeforeAWallOf1e300) {
    ScopedEngineSeam seam;
    MinimiserRun r;
    r.x = {0.3 - 1e-7};
    r.go(1, wall, 3, true);
    EXPECT_LE(r.xpls[0], 0.3);
    EXPECT_GT(r.xpls[0], 0.3 - 1e-7);
    EXPECT_EQ(r.fpls, -r.xpls[0]);
}

TEST(Uncmnd, IterationLimitReturnsTheLastTrial) {
    ScopedEngineSeam seam;
    MinimiserRun r;
    r.x = {-1.2, 1.0};
    r.go(2, rosenbrock, 3);
    EXPECT_EQ(r.info, 4);
    EXPECT_EQ(r.iterations, 3);
    // The starting array holds the point accepted before the third step.
    EXPECT_NE(r.x[0], r.xpls[0]);
    double f = 0;
    bool ok = true;
    rosenbrock(2, r.xpls.data(), f, ok);
    EXPECT_EQ(f, r.fpls);
}

// A plane of slope s through the origin, started at 0: the forward difference
// returns s exactly and the relative gradient at the start is s itself.
double planeSlope = 0.0;
void plane(int, double* x, double& f, bool& ok) {
    f = planeSlope * x[0];
    ok = true;
}

TEST(Uncmnd, GradientToleranceIsTheCubeRootOfTheMachinePrecision) {
    // gradtl = (2e-16)^(1/3) = 5.848035476425732090e-06 exactly, which rounds
    // to the double 5.848035476425733e-06 (Python decimal, 40 digits). A slope
    // at that value stops before the first iteration; one a double above it
    // iterates (pow(2e-16, 1.0/3.0) would give 5.848035476425736e-06 and stop).
    struct Case {
        double slope;
        int iterations;
        int info;
    };
    for (const Case c : {Case{5.848035476425733e-06, 0, 1}, Case{5.848035476425734e-06, 1, 4}}) {
        ScopedEngineSeam seam;
        planeSlope = c.slope;
        MinimiserRun r;
        r.x = {0.0};
        r.go(1, plane, 1, true);
        EXPECT_EQ(r.iterations, c.iterations) << c.slope;
        EXPECT_EQ(r.info, c.info) << c.slope;
    }
}

TEST(Uncmnd, TooSmallWorkSpace) {
    MinimiserRun r;
    r.x = {1.0, 1.0};
    testing::internal::CaptureStdout();
    UNCMND(2, r.x.data(), rosenbrock, r.xpls.data(), r.fpls, r.info, r.work.data(), 23, r.success,
           400, r.iterations, false, r.status, r.message);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.info, -1);
    EXPECT_EQ(out, "uncmnd error (info=-1) -- insufficient workspace, lw =    23\n");
}

// The package's error writers: the message (its first count characters) and
// the values on standard output, then the fatal stop with the message for a
// level of magnitude 2 or more.
TEST(Uncmnd, ErrorWritersAndTheirStop) {
    ScopedEngineSeam seam;
    const std::string message = "optdrd: step tolerance too small";
    struct Case {
        bool withValues;
        int count, level, integers, reals;
        const char* output;
        bool stops;
    } cases[] = {
        {false, 32, 1, 0, 0, "optdrd: step tolerance too small\n", false},
        {false, 6, 0, 0, 0, "optdrd\n", false},
        {false, 99, -1, 0, 0, "optdrd: step tolerance too small\n", false},
        {false, 32, 2, 0, 0, "optdrd: step tolerance too small\n", true},
        {false, 6, -2, 0, 0, "optdrd\n", true},
        {true, 6, 1, 0, 0, "optdrd\n", false},
        {true, 6, 1, 1, 0, "optdrd\n      in above message, i1 =         12\n", false},
        {true, 6, 0, 2, 2,
         "optdrd\n      in above message, i1 =         12   i2 =         -3\n"
         "      in above message, r1 =   0.2500000000000E+01   r2 =  -0.1000000000000E-09\n",
         false},
        {true, 6, 3, 0, 1, "optdrd\n      in above message, r1 =   0.2500000000000E+01\n", true},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        const auto write = [&] {
            if (c.withValues) {
                XERRWV(message, c.count, 7, c.level, c.integers, 12, -3, c.reals, 2.5, -1e-10);
            } else {
                XERROR(message, c.count, 7, c.level);
            }
        };
        if (c.stops) {
            EXPECT_FATAL(write(), message.substr(0, c.count));
        } else {
            write();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.level;
    }
}

}  // namespace
