// The engine's one Shell sort, under SISORT, SISORTINT, GASISORT, RSISORT,
// GEVLHMOMENTS::HEAPSORT and the insertion form of REALSORT.
//
// Data sheet
//   Hibbard's gaps 2^k - 1, from the largest below the count down to 1 (the
//   first is half the smallest power of two above n, minus 1). Each pass is a
//   gapped insertion by exchanges: an entry moves back one gap at a time while
//   it must strictly precede the entry before it, so equal values never pass
//   each other within a pass. The order it leaves ties in is part of results
//   (the companions of SISORTINT, GASISORT and REALSORT follow it), so every
//   caller must keep this exact sequence of exchanges.
//   A key that is not a number compares false both ways and never moves past
//   another entry by itself.
#pragma once

#include <algorithm>
#include <bit>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine::detail {

// The passes the sort makes over n keys, one per gap.
inline int shellSortPasses(int n) {
    return n > 1 ? static_cast<int>(std::bit_width(static_cast<unsigned>(n))) - 1 : 0;
}

// Sorts keys[0..n-1], largest first when descending, else smallest first.
// exchange(a, b) swaps entries a and b (0-based) of the keys and of whatever
// moves with them; afterPass() is called after each pass, on this thread.
template <typename Key, typename Exchange, typename AfterPass>
void shellSort(Key* keys, int n, bool descending, Exchange exchange, AfterPass afterPass) {
    int m = 1;
    while (m <= n) m *= 2;
    for (int gap = m / 2 - 1; gap > 0; gap /= 2) {
        for (int i = gap; i < n; ++i) {
            for (int j = i; j >= gap; j -= gap) {
                const bool outOfOrder =
                    descending ? keys[j] > keys[j - gap] : keys[j - gap] > keys[j];
                if (!outOfOrder) break;
                exchange(j - gap, j);
            }
        }
        afterPass();
    }
}

template <typename Key, typename Exchange>
void shellSort(Key* keys, int n, bool descending, Exchange exchange) {
    shellSort(keys, n, descending, exchange, [] {});
}

// The same sort with nothing moving beside the keys. The sorted keys are then
// all there is to see, and any sort leaves them bit for bit as the exchanges
// do: two numbers that compare equal are the same bits, but for -0 and +0, and
// NaNs stay where they are. Keys with a zero or a NaN keep the exchanges.
template <typename Key>
void shellSort(Key* keys, int n, bool descending) {
    if constexpr (std::is_floating_point_v<Key>) {
        if (std::none_of(keys, keys + n, [](Key k) { return k == Key(0) || k != k; })) {
            if (descending) {
                std::sort(keys, keys + n, std::greater<Key>());
            } else {
                std::sort(keys, keys + n);
            }
            return;
        }
    }
    shellSort(keys, n, descending, [keys](int a, int b) { std::swap(keys[a], keys[b]); });
}

}  // namespace engine::detail
