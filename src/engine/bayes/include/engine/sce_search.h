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
//   spends it ends the search with its best point so far, and so do 1000
//   draws in a row that find no new sub-complex member (probabilities or a
//   complex that leave a member no chance).
//   The callable pair SCESEARCH and CCEEVOLVE runs the same search and the
//   same evolution step on the caller's arrays, with the engine's objective
//   GET_LIKE and box. It differs in four ways: the leading dimension must be
//   npx; the selection probabilities are equal (type 1) or the engine's
//   trapezoidal ones (type 2); it stops when the quiet count reaches kstop,
//   not kstop + 1; and it returns the number of the best point, with an abort
//   flag that is always false. Its maxn bounds the redraw loops as the
//   engine's budget does.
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
    // Point k at points[k * npx .. k * npx + npar - 1].
    std::array<double, CONSTANTSMOD::npx * sceMaxPoints> points{};
    std::array<double, sceMaxPoints> values{};  // log-posterior; -1e100 not evaluated
    std::array<int, sceMaxPoints> ranking{};    // 0-based point numbers, best first
    int pointCount = 0;
    int evaluations = 0;
};

extern SceState sceState;
// Puts sceState back to its state at start-up.
void resetSceState();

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

// The search on the caller's points (point k at points[k * npx]) and values,
// npx being the leading dimension, which must be CONSTANTSMOD::npx; npar, ngs
// complexes of 2 npar + 1 points each. best is the number of the best point
// (0-based; -1 when no evaluation at all succeeded), evaluations the count of
// GET_LIKE calls; abort is always false. selectionType 1 equal, 2 trapezoidal.
// Stops after kstop loops in a row without relative change pcento, or at the
// end of the loop that passes maxn evaluations.
void SCESEARCH(int kstop, int ngs, int npar, double* points, double* values, int& best, bool& abort,
               int& evaluations, int maxn, double pcento, int selectionType, int npx);

// One complex's npg evolution steps on the members complexRow[0..npg-1] of
// the population (point k at points[k * npx]) with selection probabilities
// p[0..npg-1]: chosen, complexOrder, ordered and subValues are its working
// arrays (npar + 1, npg, npar + 1, npar + 1 entries), centroid and trial two
// points of npx entries; evaluations goes on counting the GET_LIKE calls. npt
// and rowLength are not used; a redraw loop that finds maxn evaluations spent
// ends the step early, as do 1000 draws in a row that find no new sub-complex
// member; abort is always false.
void CCEEVOLVE(int alpha, int npar, int npg, const int* complexRow, const double* p, int* chosen,
               int* complexOrder, int* ordered, double* subValues, double* values, double* points,
               double* centroid, int& evaluations, int npt, int rowLength, int npx, double* trial,
               int maxn, bool& abort);

// Descending Shell sort of values[0..n-1] carrying companion.
void GASISORT(double* values, int* companion, int n, int nlx);
// A point drawn uniformly in the search box.
void GETNEWPT(double* point, int npar);
// True when some component lies outside the search box.
bool GETINFEAS(const double* point, int npar);
