// Shuffled complex evolution: see sce_search.h for the data sheet. Points are
// numbered from 0 and stored one after another, npx values each; a replaced
// point keeps its number.
#include "engine/sce_search.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/log_posterior.h"
#include "engine/random_numbers.h"
#include "engine/search_setup.h"
#include "engine/ui_seam.h"
#include "shell_sort.h"

namespace NIVRACONMOD {

SceState sceState;

void resetSceState() {
    sceState = SceState{};
}

}  // namespace NIVRACONMOD

namespace {

using CONSTANTSMOD::npx;
using NIVRACONMOD::sceMaxComplexes;
using NIVRACONMOD::sceMaxPerComplex;
using NIVRACONMOD::sceMaxPoints;

// The value of a point not yet evaluated.
constexpr double notEvaluated = -1e100;
// The log-posterior of a parameter set GET_LIKE finds infeasible.
constexpr double infeasibleValue = -NIVRACONMOD::infeasibleObjective;

// Thrown inside the search when a redraw loop has spent the budget, or when
// a sub-complex could not be drawn.
struct BudgetSpent {};

// Draws of one sub-complex member before the search gives up. With the
// search's own selection probabilities a draw finds a member not yet chosen
// at least 3 times in 10, so 1000 misses in a row come about once in 1e154;
// probabilities a caller of CCEEVOLVE gives may leave a member no chance.
constexpr int mostMemberDraws = 1000;

// The objective of one search with its counts. Every evaluation and every
// redraw counts against the budget, evaluated or not; a redraw that finds the
// budget spent ends the search.
struct Counter {
    SceObjective objective;
    int npar;
    int& evaluations;
    int limit;
    int used = 0;

    // The log-posterior at x: minus the objective.
    double evaluate(double* x, bool& ok) {
        double f = 0.0;
        ok = true;
        objective(npar, x, f, ok);
        ++evaluations;
        ++used;
        return -f;
    }
    void chargeRedraw() const {
        if (used >= limit) throw BudgetSpent{};
    }
    void drawUnevaluated() { ++used; }
};

// The working arrays of the evolution step.
struct EvolutionWork {
    int* chosen;        // the sub-complex in drawing order, nps entries
    int* complexOrder;  // positions in the complex row, best first, npg entries
    int* ordered;       // the sub-complex best first
    double* subValues;  // and its values
    double* centroid;   // also the contraction point and the point near the best
    double* trial;      // the reflection and its redraws
};

// The evolution step of one complex: npg steps on the members complexRow[0..npg-1]
// of the population (point k at points[k * ld]), with selection probabilities p.
// The one body under the engine's search, SCESEARCH and CCEEVOLVE.
void evolve(Counter& counter, int alpha, int npg, const int* complexRow, const double* p,
            const EvolutionWork& work, double* values, double* points, int ld) {
    const int npar = counter.npar;
    const int nps = npar + 1;
    const auto point = [points, ld](int k) { return points + static_cast<std::ptrdiff_t>(k) * ld; };
    int* const chosen = work.chosen;
    int* const ordered = work.ordered;
    double* const ce = work.centroid;
    double* const r = work.trial;
    for (int j = 0; j < npg; ++j) work.complexOrder[j] = j;
    for (int step = 0; step < npg; ++step) {
        // The sub-complex, drawn with a bias towards the better members.
        for (int m = 0; m < nps; ++m) {
            for (int draws = 1;; ++draws) {
                const double u = UNIRAN();
                int j = npg - 1;
                for (int jj = 0; jj < npg; ++jj) {
                    if (p[jj] >= u) {
                        j = jj;
                        break;
                    }
                }
                const int member = complexRow[work.complexOrder[j]];
                bool taken = false;
                for (int mm = 0; mm < m; ++mm) taken = taken || chosen[mm] == member;
                if (!taken) {
                    chosen[m] = member;
                    break;
                }
                if (draws == mostMemberDraws) throw BudgetSpent{};
            }
        }
        for (int pass = 0; pass < alpha; ++pass) {
            for (int m = 0; m < nps; ++m) {
                ordered[m] = chosen[m];
                work.subValues[m] = values[chosen[m]];
            }
            GASISORT(work.subValues, ordered, nps, npx + 1);
            const int w = ordered[nps - 1];
            double* const worst = point(w);
            for (int i = 0; i < npar; ++i) {
                double sum = 0.0;
                for (int m = 0; m < nps - 1; ++m) sum += point(ordered[m])[i];
                ce[i] = sum / npar;
            }
            // Reflection of the worst point through the centroid.
            for (int i = 0; i < npar; ++i) r[i] = ce[i] + 1.0 * (ce[i] - worst[i]);
            bool ok = true;
            double vr = notEvaluated;
            bool inBox = !GETINFEAS(r, npar);
            if (inBox) vr = counter.evaluate(r, ok);
            while (!inBox || !ok || vr <= infeasibleValue) {
                counter.chargeRedraw();
                for (int i = 0; i < npar; ++i) {
                    double lo = point(complexRow[0])[i];
                    double hi = lo;
                    for (int j = 1; j < npg; ++j) {
                        lo = std::fmin(lo, point(complexRow[j])[i]);
                        hi = std::fmax(hi, point(complexRow[j])[i]);
                    }
                    r[i] = lo + UNIRAN() * (hi - lo);
                }
                inBox = !GETINFEAS(r, npar);
                if (inBox) {
                    vr = counter.evaluate(r, ok);
                } else {
                    counter.drawUnevaluated();
                }
            }
            if (vr > values[w]) {
                std::copy(r, r + ld, worst);
                values[w] = vr;
                continue;
            }
            // Contraction halfway towards the worst point, not box-tested.
            for (int i = 0; i < npar; ++i) ce[i] = (ce[i] + worst[i]) / 2.0;
            const double vce = counter.evaluate(ce, ok);
            if (ok && vce > values[w]) {
                std::copy(ce, ce + ld, worst);
                values[w] = vce;
                continue;
            }
            // A random point near the best of the sub-complex.
            const double* const b = point(ordered[0]);
            const double* const s = point(ordered[1]);
            double vn = 0.0;
            for (;;) {
                for (int i = 0; i < npar; ++i) {
                    const double d = std::fabs(s[i] - b[i]) * 0.25;
                    const double lo = b[i] - d;
                    const double hi = b[i] + d;
                    ce[i] = lo + UNIRAN() * (hi - lo);
                }
                vn = counter.evaluate(ce, ok);
                if (ok && vn > infeasibleValue) break;
                counter.chargeRedraw();
            }
            std::copy(ce, ce + ld, worst);
            values[w] = vn;
        }
        // The complex in order of its members' current values.
        std::array<double, sceMaxPerComplex> complexValues{};
        for (int j = 0; j < npg; ++j) complexValues[j] = values[complexRow[work.complexOrder[j]]];
        GASISORT(complexValues.data(), work.complexOrder, npg, sceMaxPerComplex);
    }
}

// ranking := the point numbers 0..count-1, best first; sorted receives the values.
void rankPopulation(const double* values, int count, int* ranking, double* sorted) {
    for (int k = 0; k < count; ++k) {
        ranking[k] = k;
        sorted[k] = values[k];
    }
    GASISORT(sorted, ranking, count, sceMaxPoints);
}

// Selection probabilities P(1..npg): type 1 equal, type 2 trapezoidal (the
// j-th best with probability 2 (npg + 1 - j) / (npg (npg + 1))).
void selectionProbabilities(int npg, int type, double* p) {
    if (type == 1) {
        for (int j = 1; j <= npg; ++j) p[j - 1] = static_cast<double>(j) / npg;
        return;
    }
    if (type != 2) FATALQUIT("f-sceSearch/Unsupported prob distribution");
    p[0] = 2.0 / (npg + 1);
    for (int j = 2; j <= npg; ++j)
        p[j - 1] = p[j - 2] + 2.0 * (npg + 1 - j) / (static_cast<double>(npg) * (npg + 1));
}

// How a search is run: the engine's stops after kstop + 1 quiet loops, the
// callable SCESEARCH after kstop.
struct SearchRule {
    int ngs;
    int maxn;
    int quietLoopsToStop;
    double pcento;
    int selectionType;
};

// The whole search on a population of npx-long points. Returns the number of
// points ranked: all of them, or those complete when a redraw loop spent the
// budget, or 0 when no evaluation succeeded at all.
int search(Counter& counter, const SearchRule& rule, double* points, double* values, int* ranking,
           int& pointCount) {
    const int npar = counter.npar;
    const int ngs = rule.ngs;
    const int npg = 2 * npar + 1;
    const int npt = ngs * npg;
    if (npar > npx) FATALQUIT("f-sceSearch/npar > npx");
    if (ngs > sceMaxComplexes) FATALQUIT("f-sceSearch/Too many complexes");
    if (npg > sceMaxPerComplex) FATALQUIT("f-sceSearch/mx too small");
    if (npt > sceMaxPoints) FATALQUIT("f-sceSearch/Too many points");
    std::array<double, sceMaxPerComplex> p{};
    selectionProbabilities(npg, rule.selectionType, p.data());
    counter.evaluations = 0;
    counter.used = 0;
    pointCount = 0;

    std::array<double, sceMaxPoints> sorted{};
    std::array<std::array<int, sceMaxPerComplex>, sceMaxComplexes> complexes{};
    std::array<int, npx + 1> chosen{}, ordered{};
    std::array<double, npx + 1> subValues{};
    std::array<int, sceMaxPerComplex> complexOrder{};
    std::array<double, npx> centroid{}, trial{};
    const EvolutionWork work{chosen.data(),    complexOrder.data(), ordered.data(),
                             subValues.data(), centroid.data(),     trial.data()};
    int ranked = 0;
    try {
        for (int k = 0; k < npt; ++k) {
            values[k] = notEvaluated;
            double* const x = points + static_cast<std::ptrdiff_t>(k) * npx;
            for (;;) {
                GETNEWPT(x, npar);
                bool ok = true;
                if (GETINFEAS(x, npar)) {
                    counter.drawUnevaluated();
                } else {
                    values[k] = counter.evaluate(x, ok);
                    if (ok && values[k] > notEvaluated) break;
                    values[k] = notEvaluated;
                }
                counter.chargeRedraw();
            }
            pointCount = k + 1;
        }
        rankPopulation(values, npt, ranking, sorted.data());
        ranked = npt;

        int alpha = 1;
        double previous = notEvaluated;
        int quiet = 0;
        do {
            for (int k = 0; k < ngs; ++k)
                for (int j = 0; j < npg; ++j) complexes[k][j] = ranking[k + j * ngs];
            for (int k = 0; k < ngs; ++k)
                evolve(counter, alpha, npg, complexes[k].data(), p.data(), work, values, points,
                       npx);
            rankPopulation(values, npt, ranking, sorted.data());
            const double vBest = values[ranking[0]];
            if (std::fabs(vBest - previous) <= std::fabs(rule.pcento * previous)) {
                ++quiet;
                alpha = 2;
            } else {
                quiet = 0;
                alpha = 1;
            }
            previous = vBest;
            if (counter.evaluations > rule.maxn) quiet = rule.quietLoopsToStop;
        } while (quiet < rule.quietLoopsToStop);
    } catch (const BudgetSpent&) {
        // A redraw loop spent the budget: the best point so far is the result.
        ranked = pointCount;
        rankPopulation(values, ranked, ranking, sorted.data());
    }
    return ranked;
}

}  // namespace

bool SHUFFLEDCOMPLEXSEARCH(int npar, SceObjective objective, double* best, double& bestObjective,
                           int& evaluations) {
    auto& st = NIVRACONMOD::sceState;
    const auto& settings = NIVRACONMOD::searchSetup.settings;
    Counter counter{objective, npar, st.evaluations, settings.maxEvaluations};
    const SearchRule rule{settings.complexCount, settings.maxEvaluations,
                          settings.stoppingLoops + 1, settings.relativeTolerance, 2};
    const int ranked =
        search(counter, rule, st.points.data(), st.values.data(), st.ranking.data(), st.pointCount);
    evaluations = st.evaluations;
    if (ranked == 0) return false;
    const double* const b = st.points.data() + st.ranking[0] * npx;
    std::copy(b, b + npar, best);
    bestObjective = -st.values[st.ranking[0]];
    return true;
}

void SCESEARCH(int kstop, int ngs, int npar, double* points, double* values, int& best, bool& abort,
               int& evaluations, int maxn, double pcento, int selectionType, int leadingDimension) {
    if (leadingDimension != npx) FATALQUIT("f-sceSearch/npx dimension mismatch");
    abort = false;
    Counter counter{GET_LIKE, npar, evaluations, maxn};
    const SearchRule rule{ngs, maxn, kstop, pcento, selectionType};
    std::array<int, sceMaxPoints> ranking{};
    int pointCount = 0;
    const int ranked = search(counter, rule, points, values, ranking.data(), pointCount);
    best = ranked > 0 ? ranking[0] : -1;
}

void CCEEVOLVE(int alpha, int npar, int npg, const int* complexRow, const double* p, int* chosen,
               int* complexOrder, int* ordered, double* subValues, double* values, double* points,
               double* centroid, int& evaluations, int /*npt*/, int /*rowLength*/,
               int leadingDimension, double* trial, int maxn, bool& abort) {
    abort = false;
    Counter counter{GET_LIKE, npar, evaluations, maxn, evaluations};
    const EvolutionWork work{chosen, complexOrder, ordered, subValues, centroid, trial};
    try {
        evolve(counter, alpha, npg, complexRow, p, work, values, points, leadingDimension);
    } catch (const BudgetSpent&) {
        // A redraw found the budget spent: the complex stays as far as it got.
    }
}

void GASISORT(double* values, int* companion, int n, int nlx) {
    if (n > nlx) FATALQUIT("f-gaSisort/nlx dim ovflow");
    engine::detail::shellSort(values, n, true, [&](int a, int b) {
        std::swap(values[a], values[b]);
        std::swap(companion[a], companion[b]);
    });
}

void GETNEWPT(double* point, int npar) {
    const auto& box = NIVRACONMOD::searchSetup;
    for (int j = 0; j < npar; ++j)
        point[j] = box.lowerBound[j] + UNIRAN() * (box.upperBound[j] - box.lowerBound[j]);
}

bool GETINFEAS(const double* point, int npar) {
    const auto& box = NIVRACONMOD::searchSetup;
    for (int j = 0; j < npar; ++j)
        if (point[j] < box.lowerBound[j] || point[j] > box.upperBound[j]) return true;
    return false;
}
