// SISORT and SISORTINT, the engine's Shell sorts of real keys with their
// companions, and DTEST, the dimension check of the data arrays.
//
// Failures: SISORT past its dimension and DTEST past its limit end the
// program through FATALQUIT.
#pragma once

// Shell sort of keys[0..n-1]; direction 1 largest first, any other value
// smallest first; companionCount (0 to 2) real arrays move with the keys.
void SISORT(double* keys, double* companion1, double* companion2, int companionCount, int n,
            int dimension, int direction);
// The same sort; when carry is non-zero three integer arrays move with the keys.
void SISORTINT(double* keys, int* companion1, int* companion2, int* companion3, int carry, int n,
               int direction);
// Returns when count <= limit; otherwise the fatal stop with exactly text.
void DTEST(int count, int limit, const char* text);
