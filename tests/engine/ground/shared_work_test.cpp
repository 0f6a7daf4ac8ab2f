#include "engine/shared_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/wait_until.h"
#include "engine/support/seam_recorder.h"
#include "engine/ui_seam.h"

namespace {

using engine::detail::shareItems;
using testing_support::ScopedEngineSeam;

// A condition that the threads of a test meet in turn, or false after 10 s.
bool waitFor(const std::function<bool()>& ready) {
    return testing_support::waitUntil(ready, std::chrono::seconds(10));
}

// Every item is done once, by a taker within the count asked for, whatever
// the chunk; one thread or one chunk leaves everything to the caller.
TEST(SharedWork, EveryItemOnceOnTheTakersAskedFor) {
    struct Case {
        int count, chunk, takers;
    };
    for (const Case c :
         {Case{1000, 7, 8}, Case{1000, 250, 3}, Case{5, 1, 2}, Case{100, 100, 8}, Case{40, 3, 1}}) {
        std::vector<std::atomic<int>> done(static_cast<std::size_t>(c.count));
        std::vector<int> taker(static_cast<std::size_t>(c.count), -1);
        const int first = shareItems(c.count, c.chunk, c.takers, [&](int i, int t) {
            ++done[i];
            taker[i] = t;
        });
        EXPECT_EQ(first, -1);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(done[i], 1) << i;
            EXPECT_GE(taker[i], 0);
            EXPECT_LT(taker[i], c.takers);
            if (c.takers == 1 || c.chunk >= c.count) {
                EXPECT_EQ(taker[i], 0);
            }
        }
    }
    EXPECT_EQ(shareItems(0, 1, 8, [](int, int) { FAIL(); }), -1);
}

// A run that shows its progress does every item once as the plain run does;
// the counts it shows come on the calling thread alone, only grow, and end
// with the whole; a held fatal stop is named as before, its count never past
// the whole.
TEST(SharedWork, ProgressIsShownOnTheCallingThreadAndEndsWhole) {
    ScopedEngineSeam seam;
    struct Case {
        int count, chunk, takers, stopAt;
    };
    for (const Case c : {Case{1000, 7, 8, -1}, Case{1000, 250, 3, -1}, Case{5, 1, 2, -1},
                         Case{40, 3, 1, -1}, Case{1000, 16, 4, 300}, Case{1000, 16, 1, 300}}) {
        SCOPED_TRACE(std::to_string(c.count) + " items by " + std::to_string(c.takers));
        std::vector<std::atomic<int>> done(static_cast<std::size_t>(c.count));
        std::vector<int> shown;
        const auto caller = std::this_thread::get_id();
        const int first = shareItems(
            c.count, c.chunk, c.takers,
            [&](int i, int) {
                if (i == c.stopAt) FATALQUIT("f-test/item stops");
                ++done[i];
            },
            [&](int count) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                shown.push_back(count);
            });
        EXPECT_EQ(first, c.stopAt);
        for (int i = 0; i < (c.stopAt < 0 ? c.count : c.stopAt); ++i) EXPECT_EQ(done[i], 1) << i;
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        if (c.stopAt < 0) {
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.back(), c.count);
        } else if (!shown.empty()) {
            EXPECT_LE(shown.back(), c.count);
        }
        EXPECT_TRUE(seam.calls().empty());
    }
}

// The caller, out of items, shows the count while the helpers still work:
// each of the three takers holds one item before any finishes, the first
// helper finishes once the caller has shown its own item done and the second
// once the caller has shown the first helper's. (A count may be shown more
// than once: the next test.)
TEST(SharedWork, ProgressMovesWhileTheCallerWaitsForHelpers) {
    std::atomic<int> started{0};
    std::atomic<int> lastShown{0};
    bool waitedTooLong = false;
    std::vector<int> shown;
    const int first = shareItems(
        3, 1, 3,
        [&](int, int taker) {
            ++started;
            if (!waitFor([&] { return started.load() == 3; })) waitedTooLong = true;
            if (taker > 0 && !waitFor([&] { return lastShown.load() == taker; }))
                waitedTooLong = true;
        },
        [&](int count) {
            shown.push_back(count);
            lastShown = count;
        });
    EXPECT_EQ(first, -1);
    EXPECT_FALSE(waitedTooLong);
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
}

// While the caller waits for a helper's long item it keeps asking to show,
// though no count moves, so that work with a finer count of its own (a sort's
// passes) moves its bar then too: the helper's item ends only once the caller
// has shown its own item's count three times. Asked only when the count
// moves, the caller shows it twice and the helper waits out its deadline.
TEST(SharedWork, TheCallerAsksToShowWhileAHelpersItemRuns) {
    std::atomic<int> started{0}, shownOne{0};
    bool waitedTooLong = false;
    std::vector<int> shown;
    const int first = shareItems(
        2, 1, 2,
        [&](int, int taker) {
            ++started;
            if (!waitFor([&] { return started.load() == 2; })) waitedTooLong = true;
            if (taker > 0 && !waitFor([&] { return shownOne.load() >= 3; })) waitedTooLong = true;
        },
        [&](int count) {
            shown.push_back(count);
            if (count == 1) ++shownOne;
        });
    EXPECT_EQ(first, -1);
    EXPECT_FALSE(waitedTooLong);
    EXPECT_GE(shownOne.load(), 3);
    EXPECT_EQ(shown.back(), 2);
}

// A fatal stop met inside shared work, on any thread, reaches neither the
// status line nor the fatal stop: the run names the first item that met one,
// every item before it is done, and the caller's own stop works as before.
TEST(SharedWork, FatalStopsAreHeldAndTheFirstIsNamed) {
    ScopedEngineSeam seam;
    for (int takers : {1, 2, 3, 8}) {
        std::vector<std::atomic<int>> done(1000);
        const int first = shareItems(1000, 16, takers, [&](int i, int) {
            if (i == 700 || i == 300 || i == 301) FATALQUIT("f-test/item stops");
            ++done[i];
        });
        EXPECT_EQ(first, 300) << takers;
        for (int i = 0; i < 300; ++i) EXPECT_EQ(done[i], 1) << i;
        EXPECT_TRUE(seam.calls().empty());
        EXPECT_FATAL(FATALQUIT("f-test/caller stops"), "f-test/caller stops");
    }
}

// Helpers compute in the caller's floating-point mode: its rounding and its
// traps, whatever mode they had before.
TEST(SharedWork, HelpersTakeOnTheCallersFloatingPointMode) {
    const int traps = fegetexcept();
    for (int rounding : {FE_UPWARD, FE_TONEAREST}) {
        std::fesetround(rounding);
        std::vector<int> seenRounding(64, -1), seenTraps(64, -1);
        shareItems(64, 1, 8, [&](int i, int) {
            seenRounding[i] = std::fegetround();
            seenTraps[i] = fegetexcept();
        });
        std::fesetround(FE_TONEAREST);
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(seenRounding[i], rounding) << i;
            EXPECT_EQ(seenTraps[i], traps) << i;
        }
    }
}

// Shared work asked for inside shared work is done where it is asked for, and
// runs asked for by several threads at once take turns.
TEST(SharedWork, WorkInsideWorkAndRunsFromSeveralThreads) {
    std::vector<std::atomic<int>> done(8 * 16);
    EXPECT_EQ(shareItems(8, 1, 8,
                         [&](int outer, int) {
                             const auto self = std::this_thread::get_id();
                             shareItems(16, 1, 8, [&](int inner, int taker) {
                                 EXPECT_EQ(taker, 0);
                                 EXPECT_EQ(std::this_thread::get_id(), self);
                                 ++done[outer * 16 + inner];
                             });
                         }),
              -1);
    for (const auto& d : done) EXPECT_EQ(d, 1);
    // The run outside shows its progress; one inside it shows none.
    int shownOutside = 0;
    shareItems(
        8, 1, 8,
        [&](int, int) {
            shareItems(
                16, 1, 8, [](int, int) {}, [](int) { ADD_FAILURE() << "shown from inside"; });
        },
        [&](int) { ++shownOutside; });
    EXPECT_GT(shownOutside, 0);

    std::vector<std::atomic<int>> counted(4);
    {
        std::vector<std::jthread> callers;
        for (int c = 0; c < 4; ++c)
            callers.emplace_back([&, c] {
                for (int run = 0; run < 50; ++run)
                    shareItems(100, 3, 4, [&](int, int) { ++counted[c]; });
            });
    }
    for (const auto& c : counted) EXPECT_EQ(c, 50 * 100);
}

// Any other exception ends the run on the calling thread, after the helpers
// have left it.
TEST(SharedWork, OtherExceptionsReachTheCaller) {
    for (int takers : {1, 8}) {
        EXPECT_THROW(shareItems(64, 1, takers,
                                [](int i, int) {
                                    if (i == 40) throw std::runtime_error("item 40");
                                }),
                     std::runtime_error);
        // The pool serves the next run as before.
        std::atomic<int> count{0};
        EXPECT_EQ(shareItems(64, 1, takers, [&](int, int) { ++count; }), -1);
        EXPECT_EQ(count, 64);
    }
}

}  // namespace
