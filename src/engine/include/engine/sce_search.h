// Shuffled complex evolution (Duan, Sorooshian and Gupta 1992, Water
// Resources Research 28:1015): the global search of the Bayesian fit, which
// maximises the log-posterior over the search box.
//
// Data sheet
//   Complexes 3 npar of 2 npar + 1 points, sub-complexes of npar + 1 points
//   chosen with trapezoidal probabilities; reflection, contraction, then a
//   random point near the best. Stops after kstop + 1 loops in a row whose
//   best value changes by at most pcento relatively, or when the evaluation
//   budget is spent. Every uniform number comes from UNIRAN in a fixed order,
//   so a reseeded search repeats itself.
//   Every redraw (of the initial population, after a rejected reflection, of
//   the point near the best) counts against the budget; a redraw loop that
//   spends it ends the search with its best point so far.
//   Dimension faults: "f-sceSearch/..." through FATALQUIT.
#pragma once

#include <array>

#include "engine/constants.h"

namespace NIVRACONMOD {

inline constexpr int sceMaxComplexes = 14;
inline constexpr int sceMaxPerComplex = 15;
inline constexpr int sceMaxPoints = 420;

// The population and ranking the last search left.
struct SceState {
    std::array<std::array<double, CONSTANTSMOD::npx>, sceMaxPoints> points{};
    std::array<double, sceMaxPoints> values{};  // log-posterior; -1e100 not evaluated
    std::array<int, sceMaxPoints> ranking{};    // 0-based point numbers, best first
    int pointCount = 0;
    int evaluations = 0;
};

extern SceState sceState;

}  // namespace NIVRACONMOD

// The objective of the search: GET_LIKE's arguments (n, x, f, ok).
using SceObjective = void (*)(int n, double* x, double& f, bool& ok);

// The search of GETMLE with the settings and box of NIVRACONMOD::searchSetup:
// the best point, its objective (minus the log-posterior) and the number of
// evaluations. Returns false only when no evaluation at all succeeded (every
// one reported ok false before the budget was spent). The engine passes
// GET_LIKE as the objective.
bool SHUFFLEDCOMPLEXSEARCH(int npar, SceObjective objective, double* best, double& bestObjective,
                           int& evaluations);

// Descending Shell sort of values[0..n-1] carrying companion.
void GASISORT(double* values, int* companion, int n, int nlx);
// A point drawn uniformly in the search box.
void GETNEWPT(double* point, int npar);
// True when some component lies outside the search box.
bool GETINFEAS(const double* point, int npar);
