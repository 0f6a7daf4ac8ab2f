/*
 * Keeps one uniform stream, a pair of residues modulo 2147483563 and 2147483399, which UNIRAN
 * hands to nextUniform. reseedUniformStream, uniformStreamState and setUniformStreamState replace
 * or copy that pair, and uniformStreamAhead jumps a copy forward. URAN is a separate generator
 * with its own static state and table.
 */
#include "engine/random_numbers.h"

#include "engine/ui_seam.h"

namespace {

// At program start, before any reseed.
engine::UniformStreamState stream{2147483562, 2147483398};

}  // namespace

double UNIRAN() {
    return engine::nextUniform(stream);
}

namespace engine {

void reseedUniformStream(std::uint32_t seed1, std::uint32_t seed2) {
    // Unsigned arithmetic wraps modulo 2^32, which is what the fold relies on.
    std::uint32_t s1 = seed1;
    // Seeds are folded down by 2147483562 once, or twice when once is not enough; adding 172 wraps
    // modulo 2^32 to subtracting 2·2147483562. For example, 4294967295 becomes 171 and 0 becomes
    // 2147483562. The second seed folds the same way with 2147483398 and 500.
    if (seed1 == 0) {
        s1 = 2147483562u;
    } else if (seed1 > 2147483562u) {
        s1 = seed1 - 2147483562u <= 2147483562u ? seed1 - 2147483562u : seed1 + 172u;
    }
    std::uint32_t s2 = seed2;
    if (seed2 == 0) {
        s2 = 2147483398u;
    } else if (seed2 > 2147483398u) {
        s2 = seed2 - 2147483398u <= 2147483398u ? seed2 - 2147483398u : seed2 + 500u;
    }
    stream.s1 = static_cast<std::int32_t>(s1);
    stream.s2 = static_cast<std::int32_t>(s2);
}

UniformStreamState uniformStreamState() {
    return stream;
}

void setUniformStreamState(UniformStreamState state) {
    stream = state;
}

namespace {

// a^n s mod m; every product of two residues below 2^31 fits in 64 bits.
std::int32_t multiplyAhead(std::int32_t s, std::uint64_t a, std::uint64_t m, std::uint64_t n) {
    std::uint64_t factor = 1;
    for (a %= m; n > 0; n >>= 1) {
        if (n & 1) factor = factor * a % m;
        a = a * a % m;
    }
    return static_cast<std::int32_t>(factor * static_cast<std::uint64_t>(s) % m);
}

}  // namespace

// Raises each multiplier to count by squaring, so a jump of 2^40 steps costs about 40 squarings.
UniformStreamState uniformStreamAhead(UniformStreamState state, std::uint64_t count) {
    return {multiplyAhead(state.s1, 40014, 2147483563, count),
            multiplyAhead(state.s2, 40692, 2147483399, count)};
}

}  // namespace engine

// Uses three linear congruential generators. The first two form a value in [0,1), and the third
// picks one of 97 slots, whose stored value is returned and then replaced. j receives that slot
// number, 1 to 97, and the first call fills the table.
float URAN(int& j) {
    constexpr int m1 = 259200, ia1 = 7141, ic1 = 54773;
    constexpr int m2 = 134456, ia2 = 8121, ic2 = 28411;
    constexpr int m3 = 243000, ia3 = 4561, ic3 = 51349;
    static int ix1 = 21579, ix2 = 55966, ix3 = 21579;
    static float table[97];
    static bool filled = false;
    // Low-order bits of the first generator are poor; the second supplies them.
    const auto value = [] {
        return static_cast<float>((ix1 + ix2 / static_cast<double>(m2)) / m1);
    };
    if (!filled) {
        for (float& slot : table) {
            ix1 = (ia1 * ix1 + ic1) % m1;
            ix2 = (ia2 * ix2 + ic2) % m2;
            slot = value();
        }
        filled = true;
    }
    ix1 = (ia1 * ix1 + ic1) % m1;
    ix2 = (ia2 * ix2 + ic2) % m2;
    ix3 = (ia3 * ix3 + ic3) % m3;
    j = 1 + (97 * ix3) / m3;
    if (j > 97 || j < 1) FATALQUIT("f-uran/j not in interval [1,97]");
    const float result = table[j - 1];
    table[j - 1] = value();
    return result;
}
