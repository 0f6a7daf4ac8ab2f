#include "engine/random_numbers.h"

namespace {

// At program start, before any reseed.
engine::UniformStreamState stream{2147483562, 2147483398};

}  // namespace

double UNIRAN() {
    // Schrage's decomposition: m = a q + r with r < q, so a (s mod q) - r (s div q)
    // stays within 32 bits and is congruent to a s mod m.
    std::int32_t k = stream.s1 / 53668;
    stream.s1 = 40014 * (stream.s1 - k * 53668) - k * 12211;
    if (stream.s1 < 0) stream.s1 += 2147483563;

    k = stream.s2 / 52774;
    stream.s2 = 40692 * (stream.s2 - k * 52774) - k * 3791;
    if (stream.s2 < 0) stream.s2 += 2147483399;

    std::int32_t z = stream.s1 - stream.s2;
    if (z <= 0) z += 2147483562;
    // The constant as written: the stream's exact values depend on it.
    return z * 4.65661305739176e-10;
}

namespace engine {

void reseedUniformStream(std::uint32_t seed1, std::uint32_t seed2) {
    // Unsigned arithmetic wraps modulo 2^32, which is what the fold relies on.
    std::uint32_t s1 = seed1;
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

}  // namespace engine
