// What the refining of a thin importance sample (refined_sampling.cpp)
// decides between its two rounds, and where tests may stop its exploration
// chains: public for the tests.
#pragma once

#include <functional>

namespace engine::detail {

// How a round of refining ended: drawn whole, a weight above 1e30, its
// first proposal keeping the far reach of chains that walked on or of a
// traced ridge, and its effective sample size.
struct RoundOutcome {
    bool drawn = false;
    bool weightTooLarge = false;
    bool farReach = false;
    double effectiveSize = 0;
};

// Two rounds are pooled where neither's effective size is more than
// kPooledWithin times the other's.
inline constexpr double kPooledWithin = 2.0;

enum class KeptRound { First, Second, Pooled };

// The sample kept of a first round and a second one drawn because the first
// was too small or ended by a weight above 1e30. Where the first kept a far
// reach, both were drawn and their effective sizes are alike, they are
// pooled by pool(), which writes the pooled sample over the first round's
// and says whether its weights held: where they did not, the second is kept,
// the first being overwritten. Otherwise the second is kept where it was
// drawn and the first ended by a large weight or is the smaller.
KeptRound keptRound(const RoundOutcome& first, const RoundOutcome& second,
                    const std::function<bool()>& pool);

// Called before each step of an exploration chain is evaluated, with the
// chain, the step and the chain's point (n parameters); empty in the
// program. Tests stop the program from it, as an evaluation might.
extern std::function<void(int chain, int step, const double* x, int n)> chainStepProbe;

}  // namespace engine::detail
