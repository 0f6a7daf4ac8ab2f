// SISORT and SISORTINT, the engine's Shell sorts of real keys with their
// companions, on the one Shell sort of shell_sort.h; and DTEST, the
// dimension check of the data arrays.
#include "engine/shell_sorts.h"

#include <utility>

#include "engine/constants.h"
#include "engine/ui_seam.h"
#include "shell_sort.h"

void SISORT(double* keys, double* companion1, double* companion2, int companionCount, int n,
            int dimension, int direction) {
    if (n > dimension) FATALQUIT("f-sisort/nlx dim ovflow");
    engine::detail::shellSort(keys, n, direction == 1, [&](int a, int b) {
        std::swap(keys[a], keys[b]);
        if (companionCount >= 1) std::swap(companion1[a], companion1[b]);
        if (companionCount >= 2) std::swap(companion2[a], companion2[b]);
    });
}

void SISORTINT(double* keys, int* companion1, int* companion2, int* companion3, int carry, int n,
               int direction) {
    engine::detail::shellSort(keys, n, direction == 1, [&](int a, int b) {
        std::swap(keys[a], keys[b]);
        if (carry != 0) {
            std::swap(companion1[a], companion1[b]);
            std::swap(companion2[a], companion2[b]);
            std::swap(companion3[a], companion3[b]);
        }
    });
}

void DTEST(int count, int limit, const char* text) {
    if (count > limit) FATALQUIT(text);
}
