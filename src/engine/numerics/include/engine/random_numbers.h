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
//   Jump-ahead: each component is s := a s mod m, so n steps are s := a^n s
//   mod m, with a^n mod m by repeated squaring in 64-bit products (L'Ecuyer
//   and Cote (1991), ACM TOMS 17:98, Sect. 2). A state n steps on is then the
//   state n draws would leave, exactly, and a stretch of the stream can be
//   drawn from its own copy of the state anywhere, in any thread.
//   Failures: none.
#pragma once

#include <cstdint>

// The next value of the stream, in (0, 1).
double UNIRAN();

// A second, single-precision generator (three congruential generators and a
// 97-entry shuffle table) that nothing in the program calls; j is the slot
// used. Its state is its own, never reseeded; a slot outside 1 to 97 ends
// the program through FATALQUIT.
float URAN(int& j);

namespace engine {

struct UniformStreamState {
    std::int32_t s1;
    std::int32_t s2;
};

// The value UNIRAN would give from this state, moving the state on: a stretch
// of the stream drawn from a copy of its state of its own.
inline double nextUniform(UniformStreamState& state) {
    // Schrage's decomposition: m = a q + r with r < q, so a (s mod q) - r (s div q)
    // stays within 32 bits and is congruent to a s mod m.
    std::int32_t k = state.s1 / 53668;
    state.s1 = 40014 * (state.s1 - k * 53668) - k * 12211;
    if (state.s1 < 0) state.s1 += 2147483563;

    k = state.s2 / 52774;
    state.s2 = 40692 * (state.s2 - k * 52774) - k * 3791;
    if (state.s2 < 0) state.s2 += 2147483399;

    std::int32_t z = state.s1 - state.s2;
    if (z <= 0) z += 2147483562;
    // The constant as written: the stream's exact values depend on it.
    return z * 4.65661305739176e-10;
}

// The state count values after this one, without drawing them.
UniformStreamState uniformStreamAhead(UniformStreamState state, std::uint64_t count);

// The seed pair of every engine run.
inline constexpr std::uint32_t kRunSeed1 = 15315353;
inline constexpr std::uint32_t kRunSeed2 = 15315353;

// Sets the stream from a seed pair; out-of-range seeds are folded into range.
void reseedUniformStream(std::uint32_t seed1, std::uint32_t seed2);
UniformStreamState uniformStreamState();
// Puts the stream at a state it has had or will have (from uniformStreamState
// or uniformStreamAhead).
void setUniformStreamState(UniformStreamState state);

}  // namespace engine
