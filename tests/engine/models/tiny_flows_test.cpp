// The unit the help's rule asks of the gauged flows (the largest at least 10
// above the smallest), and the words that name a unit.
#include "engine/tiny_flows.h"

#include <gtest/gtest.h>

namespace {

TEST(TinyFlows, TheUnitRulesPowerPutsTheLargestFlow10AboveTheSmallest) {
    struct Case {
        const char* name;
        double smallest, largest;
        int power;
    };
    const Case cases[] = {
        {"10 apart already", 5.0, 15.0, 0},
        {"far apart", 0.5, 22400.0, 0},
        {"1 apart: 10 times smaller", 10.0, 11.0, 1},
        {"9.99 apart", 0.01, 10.0, 1},
        // Back Creek times 1e-7: 0.000540 to 0.00224, 0.0017 apart; in a
        // unit 100 times smaller 0.17 apart, 10000 times smaller 17.
        {"Back Creek times 1e-7", 0.000540, 0.00224, 4},
        // Exactly 10^-3 apart: 10^4 gives exactly 10, whatever log10 rounds to.
        {"exactly 0.001 apart", 0.0, 0.001, 4},
        {"1e-50 apart", 1e-50, 2e-50, 51},
        {"equal flows, which no unit changes", 3.0, 3.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::unitRulePower(c.smallest, c.largest), c.power);
    }
}

TEST(TinyFlows, APowerOf10IsNamedInFullUpTo1000000) {
    EXPECT_EQ(engine::powerOf10Text(1), "10");
    EXPECT_EQ(engine::powerOf10Text(4), "10000");
    EXPECT_EQ(engine::powerOf10Text(6), "1000000");
    EXPECT_EQ(engine::powerOf10Text(7), "10^7");
    EXPECT_EQ(engine::smallerUnit(),
              " them in a smaller unit, so that they are larger numbers, the largest at least 10 "
              "above the smallest.");
}

}  // namespace
