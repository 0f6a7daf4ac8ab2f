#include "engine/random_numbers.h"

#include <gtest/gtest.h>

#include "common/scoped_value.h"
#include "engine/run_paths.h"

namespace {

TEST(UniformStream, FirstValuesAfterTheRunSeed) {
    // L'Ecuyer (1988) with the run seed; the values and the state are exact.
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    EXPECT_EQ(UNIRAN(), 0.16463964013120563);
    EXPECT_EQ(engine::uniformStreamState().s1, 795719487);
    EXPECT_EQ(engine::uniformStreamState().s2, 442158566);
    EXPECT_EQ(UNIRAN(), 0.29234073816284606);
    EXPECT_EQ(UNIRAN(), 0.576085956751976);
}

TEST(UniformStream, EveryEngineCallStartsFromTheRunSeed) {
    engine::reseedUniformStream(1, 2);
    UNIRAN();
    engine_run::reseedRandomStream();
    EXPECT_EQ(engine::uniformStreamState().s1, 15315353);
    EXPECT_EQ(engine::uniformStreamState().s2, 15315353);
    EXPECT_EQ(UNIRAN(), 0.16463964013120563);
}

TEST(UniformStream, AReplicateStartsItsOwnStretchOfTheStream) {
    // Replicate 3 starts 3 x 2^40 values on from the run seed, as that many
    // draws would leave it; replicate 0 is the program's own stream.
    {
        const testing_support::ScopedValue replicate(engine_run::replicate, std::uint64_t{3});
        engine_run::reseedRandomStream();
        const double first = UNIRAN();
        engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
        auto state =
            engine::uniformStreamAhead(engine::uniformStreamState(), std::uint64_t{3} << 40);
        EXPECT_EQ(first, engine::nextUniform(state));
        EXPECT_NE(first, 0.16463964013120563);
    }
    engine_run::reseedRandomStream();
    EXPECT_EQ(UNIRAN(), 0.16463964013120563);
}

TEST(UniformStream, ReseedRepeatsTheStream) {
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    double first[50];
    for (double& u : first) u = UNIRAN();
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    for (double u : first) EXPECT_EQ(UNIRAN(), u);
}

TEST(UniformStream, SeedsAreFoldedIntoRange) {
    struct Case {
        std::uint32_t a, b;
        std::int32_t s1, s2;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, 2147483562, 2147483398, "zero seeds give the start state"},
        {15315353, 15315353, 15315353, 15315353, "inside both ranges: unchanged"},
        {2147483562u, 2147483398u, 2147483562, 2147483398, "the largest seeds in range"},
        {2147483563u, 2147483399u, 1, 1, "one past the range: the difference"},
        {4294967295u, 4294967295u, 171, 499,
         "difference out of range: seed + 172 and + 500 mod 2^32"},
    };
    for (const Case& c : cases) {
        engine::reseedUniformStream(c.a, c.b);
        EXPECT_EQ(engine::uniformStreamState().s1, c.s1) << c.why;
        EXPECT_EQ(engine::uniformStreamState().s2, c.s2) << c.why;
    }
}

TEST(UniformStream, NeverZeroOrOne) {
    // The extreme values follow from z = 1 and z = 2147483562 times the constant.
    EXPECT_EQ(1 * 4.65661305739176e-10, 4.65661305739176e-10);
    EXPECT_EQ(2147483562 * 4.65661305739176e-10, 0.9999999995343367);
    engine::reseedUniformStream(12345, 67890);
    for (int i = 0; i < 200000; ++i) {
        const double u = UNIRAN();
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

// A jump over n values lands where drawing n values lands, and a copy of the
// state gives UNIRAN's values; the modulus less one brings each component
// back to where it was (Fermat: both moduli are prime).
TEST(UniformStream, JumpAheadLandsWhereDrawingLands) {
    const engine::UniformStreamState from{15315353, 442158566};
    engine::UniformStreamState drawn = from;
    std::uint64_t done = 0;
    for (std::uint64_t n : {0u, 1u, 2u, 3u, 10003u, 250000u}) {
        for (; done < n; ++done) engine::nextUniform(drawn);
        const engine::UniformStreamState jumped = engine::uniformStreamAhead(from, n);
        EXPECT_EQ(jumped.s1, drawn.s1) << n;
        EXPECT_EQ(jumped.s2, drawn.s2) << n;
    }
    EXPECT_EQ(engine::uniformStreamAhead(from, 2147483562u).s1, from.s1);
    EXPECT_EQ(engine::uniformStreamAhead(from, 2147483398u).s2, from.s2);

    engine::setUniformStreamState(from);
    engine::UniformStreamState copy = from;
    for (int i = 0; i < 100; ++i) EXPECT_EQ(UNIRAN(), engine::nextUniform(copy));
    EXPECT_EQ(engine::uniformStreamState().s1, copy.s1);
    EXPECT_EQ(engine::uniformStreamState().s2, copy.s2);
}

}  // namespace
