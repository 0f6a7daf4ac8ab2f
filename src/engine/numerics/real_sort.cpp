// REALSORT, the Shell sort of the 32-bit limit columns.
//
// Data sheet
//   Gaps 2^j - 1 from the largest below the count down to 1; each pass is a
//   gapped insertion that never moves a value past an equal one. The order it
//   leaves equal values in is part of the results: the 32-bit running sums of
//   the companions (the weights) follow it. So any faster form must give the
//   very same permutation, ties included.
//   The ranked form does. A pass with gap h sorts every chain i, i + h,
//   i + 2h, ... stably, and a stable sort of each chain is what one gets by
//   taking all elements in order of rank, ties in order of position (a
//   counting sort), and dealing them out to their chains, each chain filled
//   from its first slot. The ranks come from one radix sort of the values
//   (equal values, -0 and +0 among them, share a rank). Its cost per pass does
//   not depend on the data, where the insertion's mispredicted branches do;
//   chains of at most three are still cheaper by insertion, on the ranks.
//   Measured on the 48 columns of a GEV fit with 20000 samples (ties by the
//   thousand): 1.4 ms a column against 2.4 ms for the insertion form.
//   The ranked form packs rank and element into 16 bits each, so it takes up
//   to 65536 values; larger columns, columns with a NaN and storage that
//   cannot be had go to the insertion form. Its arrays are kept per thread
//   from call to call, for the life of the program.
#include "engine/real_sort.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "shell_sort.h"
#include "workspace.h"

namespace {

using AfterPass = std::function<void()>;

// The engine's Shell sort itself, for what the ranked form does not take.
void insertionPasses(float* values, float* companion, bool moveCompanion, int count,
                     bool descending, const AfterPass& afterPass) {
    engine::detail::shellSort(
        values, count, descending,
        [&](int a, int b) {
            std::swap(values[a], values[b]);
            if (moveCompanion) std::swap(companion[a], companion[b]);
        },
        [&] {
            if (afterPass) afterPass();
        });
}

std::uint32_t bitsOf(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

float floatOf(std::uint32_t u) {
    float v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// An unsigned key in the order of the output: ascending keys for the values
// in the sort's direction, one key for -0 and +0.
std::uint32_t orderKey(float v, bool descending) {
    if (v == 0.0f) v = 0.0f;
    std::uint32_t u = bitsOf(v);
    u = (u >> 31) != 0 ? ~u : (u | 0x80000000u);
    return descending ? ~u : u;
}

constexpr int rankedLimit = 65536;

// The ranked form's arrays, kept by each thread between calls: ranking is
// called for every limit column of a fit, and fresh arrays each time cost more
// in filling and page faults than the passes themselves.
struct RankedWorkspace {
    engine::detail::Workspace<std::uint64_t> sorted, spare;
    engine::detail::Workspace<std::uint32_t> arrangement, next;
    engine::detail::Workspace<int> runStart, cursor, chainSlot;
};

// The calling thread's workspace, kept in one list for the life of the
// program and reached through a plain pointer of the thread's own: a
// thread_local with a destructor has the C library note it on first use,
// which ends the program ("failed to register TLS destructor") where memory
// has run out, instead of the bad_alloc that sends the sort to its insertion
// form.
RankedWorkspace& threadsWorkspace() {
    thread_local RankedWorkspace* own = nullptr;
    if (own == nullptr) {
        static std::mutex listed;
        static std::vector<std::unique_ptr<RankedWorkspace>> all;
        const std::lock_guard lock(listed);
        all.push_back(std::make_unique<RankedWorkspace>());
        own = all.back().get();
    }
    return *own;
}

void rankedPasses(float* values, float* companion, bool moveCompanion, int count, bool descending,
                  const AfterPass& afterPass) {
    const std::size_t n = static_cast<std::size_t>(count);
    RankedWorkspace& w = threadsWorkspace();
    // Key and element, radix-sorted by key in three 11-bit digits.
    auto& sorted = w.sorted;
    auto& spare = w.spare;
    sorted.resize(n);
    spare.resize(n);
    std::array<std::array<int, 2048>, 3> histogram{};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t key = orderKey(values[i], descending);
        sorted[i] = static_cast<std::uint64_t>(key) << 32 | i;
        ++histogram[0][key & 2047];
        ++histogram[1][key >> 11 & 2047];
        ++histogram[2][key >> 22];
    }
    for (int digit = 0; digit < 3; ++digit) {
        auto& slots = histogram[digit];
        int sum = 0;
        bool oneBucket = false;
        for (int& slot : slots) {
            const int size = slot;
            if (size == count) oneBucket = true;
            slot = sum;
            sum += size;
        }
        if (oneBucket) continue;
        const int shift = 32 + 11 * digit;
        for (std::uint64_t y : sorted) spare[slots[y >> shift & 2047]++] = y;
        sorted.swap(spare);
    }

    // The arrangement: rank << 16 | element, and where each rank's run starts.
    auto& arrangement = w.arrangement;
    auto& next = w.next;
    auto& runStart = w.runStart;
    arrangement.resize(n);
    next.resize(n);
    runStart.clear();
    runStart.reserve(n);
    for (std::size_t t = 0; t < n; ++t) {
        if (t == 0 || (sorted[t] >> 32) != (sorted[t - 1] >> 32))
            runStart.push_back(static_cast<int>(t));
        const std::uint32_t element = static_cast<std::uint32_t>(sorted[t]);
        arrangement[element] = static_cast<std::uint32_t>(runStart.size() - 1) << 16 | element;
    }
    // The originals, to be put back in the final order.
    auto& original = sorted;
    for (std::size_t i = 0; i < n; ++i)
        original[i] = static_cast<std::uint64_t>(moveCompanion ? bitsOf(companion[i]) : 0) << 32 |
                      bitsOf(values[i]);

    auto& byRank = spare;  // chain << 32 | rank << 16 | element
    auto& cursor = w.cursor;
    auto& chainSlot = w.chainSlot;
    cursor.resize(runStart.size());
    chainSlot.resize(n / 3 + 1);  // the longest gap dealt out is below n / 3
    int m = 1;
    while (m <= count) m *= 2;
    // afterPass after every pass, those that end early included.
    const auto passDone = [&] {
        if (afterPass) afterPass();
    };
    for (int gap = m / 2 - 1; gap > 0; gap /= 2, passDone()) {
        if (gap >= count) continue;
        if (3 * gap >= count) {
            // Insertion on the ranks: equal ranks are equal values.
            std::uint32_t* a = arrangement.data();
            for (int i = gap; i < count; ++i) {
                const std::uint32_t x = a[i];
                const std::uint32_t xRankTop = x | 0xFFFFu;
                int j = i;
                for (; j >= gap && a[j - gap] > xRankTop; j -= gap) a[j] = a[j - gap];
                a[j] = x;
            }
            continue;
        }
        // By rank, ties in order of position, noting each element's chain.
        std::copy(runStart.begin(), runStart.end(), cursor.begin());
        int chain = 0;
        for (std::size_t pos = 0; pos < n; ++pos) {
            const std::uint32_t x = arrangement[pos];
            byRank[cursor[x >> 16]++] = static_cast<std::uint64_t>(chain) << 32 | x;
            if (++chain == gap) chain = 0;
        }
        // Dealt out to the chains.
        if (gap == 1) {
            for (std::size_t t = 0; t < n; ++t) next[t] = static_cast<std::uint32_t>(byRank[t]);
        } else {
            for (int c = 0; c < gap; ++c) chainSlot[c] = c;
            for (std::uint64_t y : byRank) {
                int& slot = chainSlot[y >> 32];
                next[slot] = static_cast<std::uint32_t>(y);
                slot += gap;
            }
        }
        arrangement.swap(next);
    }

    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t y = original[arrangement[i] & 0xFFFFu];
        values[i] = floatOf(static_cast<std::uint32_t>(y));
        if (moveCompanion) companion[i] = floatOf(static_cast<std::uint32_t>(y >> 32));
    }
}

}  // namespace

void REALSORT(float* values, float* companion, int carry, int count, int direction,
              const AfterPass& afterPass) {
    const bool descending = direction == 1;
    const bool moveCompanion = carry == 1;
    bool ranked = count > 1 && count <= rankedLimit;
    for (int i = 0; ranked && i < count; ++i) ranked = !std::isnan(values[i]);
    if (ranked) {
        try {
            rankedPasses(values, companion, moveCompanion, count, descending, afterPass);
            return;
        } catch (const std::bad_alloc&) {
            // Nothing has moved yet when storage runs out.
        }
    }
    insertionPasses(values, companion, moveCompanion, count, descending, afterPass);
}

int realSortPasses(int count) {
    return engine::detail::shellSortPasses(count);
}
