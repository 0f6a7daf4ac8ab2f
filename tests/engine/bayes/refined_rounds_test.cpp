// The choice between the refining's two rounds.
#include "engine/refined_rounds.h"

#include <gtest/gtest.h>

namespace {

using engine::detail::KeptRound;
using engine::detail::keptRound;
using engine::detail::RoundOutcome;

// A first round with the far reach of walked-on chains or of a traced ridge
// is pooled with a second of alike size; a pooling whose weights do not hold
// has written over the first round, so the second is kept, never the first.
// Otherwise the larger drawn round is kept, and a pooling is never tried.
TEST(RefinedRounds, ThePooledOrTheLargerRoundIsKept) {
    struct Case {
        const char* what;
        RoundOutcome first, second;
        bool poolHolds;
        KeptRound kept;
        bool pooled;  // pool() was called
    };
    const RoundOutcome farFirst{true, false, true, 900.0};
    const RoundOutcome alike{true, false, false, 1200.0};
    const Case cases[] = {
        {"alike, pooled", farFirst, alike, true, KeptRound::Pooled, true},
        {"alike, the pooling's weights do not hold", farFirst, alike, false, KeptRound::Second,
         true},
        {"twice as large and more: the larger",
         farFirst,
         {true, false, false, 1900.0},
         true,
         KeptRound::Second,
         false},
        {"half as large and less: the first",
         farFirst,
         {true, false, false, 440.0},
         true,
         KeptRound::First,
         false},
        {"no far reach: the larger",
         {true, false, false, 900.0},
         alike,
         true,
         KeptRound::Second,
         false},
        {"no far reach: the first where larger",
         {true, false, false, 1300.0},
         alike,
         true,
         KeptRound::First,
         false},
        {"the first ended by a large weight",
         {true, true, true, 0.0},
         alike,
         true,
         KeptRound::Second,
         false},
        {"the second not drawn",
         farFirst,
         {false, false, false, 1200.0},
         true,
         KeptRound::First,
         false},
        {"the second ended by a large weight",
         farFirst,
         {true, true, false, 1200.0},
         true,
         KeptRound::First,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool called = false;
        const KeptRound kept = keptRound(c.first, c.second, [&] {
            called = true;
            return c.poolHolds;
        });
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(called, c.pooled);
    }
}

}  // namespace
