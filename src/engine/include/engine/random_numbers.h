// The program's one uniform random stream: L'Ecuyer's combined multiplicative
// congruential generator behind UNIRAN.
//
// Data sheet
//   L'Ecuyer (1988), Communications of the ACM 31:742, with Schrage's
//   decomposition so that no product leaves 32 bits. Moduli 2147483563 and
//   2147483399, multipliers 40014 and 40692. The result is z times the double
//   4.65661305739176e-10 (just below 1/2147483563), so it lies in
//   [4.65661305739176e-10, 0.9999999995343367]: never 0 or 1.
//   State: one process-wide pair, (2147483562, 2147483398) at start. Every fit
//   reseeds it with (15315353, 15315353) so that a fit is repeatable.
//   Failures: none.
#pragma once

#include <cstdint>

// The next value of the stream, in (0, 1).
double UNIRAN();

namespace engine {

struct UniformStreamState {
    std::int32_t s1;
    std::int32_t s2;
};

// The seed pair of every engine run.
inline constexpr std::uint32_t kRunSeed1 = 15315353;
inline constexpr std::uint32_t kRunSeed2 = 15315353;

// Sets the stream from a seed pair; out-of-range seeds are folded into range.
void reseedUniformStream(std::uint32_t seed1, std::uint32_t seed2);
UniformStreamState uniformStreamState();

}  // namespace engine
