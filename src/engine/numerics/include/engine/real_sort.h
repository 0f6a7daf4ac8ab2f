// REALSORT, the Shell sort of the 32-bit limit columns (real_sort.cpp, whose
// data sheet says why its order of equal values is part of the results).
#pragma once

#include <functional>

// Shell sort of count 32-bit values; with carry 1 the companion moves with
// them; direction 1 descending, else ascending. Equal values never swap.
// afterPass, when given, is called after each of its realSortPasses(count)
// passes on the sorting thread, for a bar to follow a long sort.
void REALSORT(float* values, float* companion, int carry, int count, int direction,
              const std::function<void()>& afterPass = nullptr);
int realSortPasses(int count);
