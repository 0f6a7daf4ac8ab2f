// Shuffled complex evolution: see sce_search.h for the data sheet. Points are
// numbered from 0 here; a replaced point keeps its number.
#include "engine/sce_search.h"

#include <cmath>
#include <utility>

#include "engine/log_posterior.h"
#include "engine/random_numbers.h"
#include "engine/search_setup.h"
#include "engine/ui_seam.h"
#include "shell_sort.h"

namespace NIVRACONMOD {

// The one shared search state. Search works on it through a reference, so the points, values,
// ranking and counters a run leaves stay readable here after the run ends.
SceState sceState;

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

// Thrown inside the search when a redraw loop has spent the budget.
struct BudgetSpent {};

// One run of the search: run sizes the population from the settings and fills it, then evolves and
// reshuffles the complexes until the best value stalls or the budget is spent.
class Search {
  public:
    Search(int npar, SceObjective objective)
        : npar_(npar), objective_(objective), st_(NIVRACONMOD::sceState) {}

    bool run(double* best, double& bestObjective, int& evaluations);

  private:
    using Point = std::array<double, npx>;

    // The objective reports a value to minimise, so it is negated here and a larger stored value
    // is better. ok is set first so the objective only has to clear it. Every call counts in both
    // evaluations and budgetUsed_.
    double evaluate(Point& x, bool& ok) {
        double f = 0.0;
        ok = true;
        objective_(npar_, x.data(), f, ok);
        ++st_.evaluations;
        ++budgetUsed_;
        return -f;
    }
    // A redraw: it counts against the budget whether or not it is evaluated.
    void chargeRedraw() {
        // The throw is caught in run, which then ranks only the points completed so far.
        if (budgetUsed_ >= maxn_) throw BudgetSpent{};
    }
    // Counts a draw that failed the box test, so it uses budget without an evaluation.
    void drawUnevaluated() { ++budgetUsed_; }

    void rankPopulation(int count);
    void evolveComplex(int k);

    int npar_;
    SceObjective objective_;
    NIVRACONMOD::SceState& st_;
    // run sets these from the settings and npar: npg_ = 2*npar+1, nps_ = npar+1, npt_ = ngs_*npg_.
    // For example, npar 3 and 2 complexes give 7, 4 and 14.
    int ngs_ = 0, npg_ = 0, nps_ = 0, npt_ = 0, maxn_ = 0;
    // Unlike st_.evaluations, this also counts draws rejected by the box test.
    int budgetUsed_ = 0;
    // The number of reflection passes per sub-complex: run sets it to 2 after a quiet loop and to
    // 1 otherwise.
    int alpha_ = 1;
    // Cumulative draw probabilities over a complex's positions, weighted towards position 0 and
    // reaching 1 at npg_-1.
    std::array<double, sceMaxPerComplex> p_{};
    std::array<std::array<int, sceMaxPerComplex>, sceMaxComplexes> complex_{};
    std::array<int, sceMaxPerComplex> complexOrder_{};
    // A scratch copy, so that sorting leaves st_.values in point-number order.
    std::array<double, sceMaxPoints> sorted_{};
};

// Starts ranking as the identity and sorts it along with the copied values. Callers take
// ranking[0] as the best point.
void Search::rankPopulation(int count) {
    for (int k = 0; k < count; ++k) {
        st_.ranking[k] = k;
        sorted_[k] = st_.values[k];
    }
    GASISORT(sorted_.data(), st_.ranking.data(), count, sceMaxPoints);
}

// Makes npg_ steps on complex k. Each step draws nps_ distinct members, improves the worst of them
// alpha_ times, then reorders the complex by its current values.
void Search::evolveComplex(int k) {
    auto& values = st_.values;
    auto& points = st_.points;
    std::array<int, npx + 1> chosen{};
    std::array<int, npx + 1> ordered{};
    std::array<double, npx + 1> subValues{};
    // complex_[k] was filled in ranking order, so the identity starts position 0 at the complex's
    // best member.
    for (int j = 0; j < npg_; ++j) complexOrder_[j] = j;
    for (int step = 0; step < npg_; ++step) {
        // The sub-complex, drawn with a bias towards the better members.
        for (int m = 0; m < nps_; ++m) {
            // Draws repeat until a member not yet in the sub-complex turns up.
            for (;;) {
                const double u = UNIRAN();
                // The fallback to the last position applies when no cumulative probability reaches
                // u.
                int j = npg_ - 1;
                for (int jj = 0; jj < npg_; ++jj) {
                    if (p_[jj] >= u) {
                        j = jj;
                        break;
                    }
                }
                const int point = complex_[k][complexOrder_[j]];
                bool taken = false;
                for (int mm = 0; mm < m; ++mm) taken = taken || chosen[mm] == point;
                if (!taken) {
                    chosen[m] = point;
                    break;
                }
            }
        }
        // Each pass sorts the sub-complex again, because the previous pass may have replaced its
        // worst member.
        for (int pass = 0; pass < alpha_; ++pass) {
            for (int m = 0; m < nps_; ++m) {
                ordered[m] = chosen[m];
                subValues[m] = values[chosen[m]];
            }
            GASISORT(subValues.data(), ordered.data(), nps_, npx + 1);
            const int w = ordered[nps_ - 1];
            Point ce{};
            // The sum runs over nps_-1 = npar_ points, so dividing by npar_ gives their mean.
            for (int i = 0; i < npar_; ++i) {
                double sum = 0.0;
                for (int m = 0; m < nps_ - 1; ++m) sum += points[ordered[m]][i];
                ce[i] = sum / npar_;
            }
            // Reflection of the worst point through the centroid.
            Point r{};
            // r = 2*ce - w, the worst point mirrored through the centroid.
            for (int i = 0; i < npar_; ++i) r[i] = ce[i] + 1.0 * (ce[i] - points[w][i]);
            bool ok = true;
            double vr = notEvaluated;
            bool inBox = !GETINFEAS(r.data(), npar_);
            if (inBox) vr = evaluate(r, ok);
            // While the reflection is outside the box or infeasible, a replacement is drawn
            // uniformly within the per-coordinate min/max of the whole complex. chargeRedraw ends
            // the search once the budget is used.
            while (!inBox || !ok || vr <= infeasibleValue) {
                chargeRedraw();
                for (int i = 0; i < npar_; ++i) {
                    double lo = points[complex_[k][0]][i];
                    double hi = lo;
                    for (int j = 1; j < npg_; ++j) {
                        lo = std::fmin(lo, points[complex_[k][j]][i]);
                        hi = std::fmax(hi, points[complex_[k][j]][i]);
                    }
                    r[i] = lo + UNIRAN() * (hi - lo);
                }
                inBox = !GETINFEAS(r.data(), npar_);
                if (inBox) {
                    vr = evaluate(r, ok);
                } else {
                    drawUnevaluated();
                }
            }
            // A reflection better than the worst point replaces it and ends this pass.
            if (vr > values[w]) {
                points[w] = r;
                values[w] = vr;
                continue;
            }
            // Contraction halfway towards the worst point, not box-tested.
            for (int i = 0; i < npar_; ++i) ce[i] = (ce[i] + points[w][i]) / 2.0;
            const double vce = evaluate(ce, ok);
            // An infeasible contraction or one no better than the worst falls through to the
            // random point.
            if (ok && vce > values[w]) {
                points[w] = ce;
                values[w] = vce;
                continue;
            }
            // A random point near the best of the sub-complex.
            const int b = ordered[0];
            const int s = ordered[1];
            double vn = 0.0;
            for (;;) {
                for (int i = 0; i < npar_; ++i) {
                    const double d = std::fabs(points[s][i] - points[b][i]) * 0.25;
                    const double lo = points[b][i] - d;
                    const double hi = points[b][i] + d;
                    ce[i] = lo + UNIRAN() * (hi - lo);
                }
                vn = evaluate(ce, ok);
                if (ok && vn > infeasibleValue) break;
                chargeRedraw();
            }
            // The random point replaces the worst member even when its value is lower.
            points[w] = ce;
            values[w] = vn;
        }
        // The complex in order of its members' current values.
        std::array<double, sceMaxPerComplex> complexValues{};
        // Re-sorting complexOrder_ makes the next step's biased draw follow the updated values.
        for (int j = 0; j < npg_; ++j) complexValues[j] = values[complex_[k][complexOrder_[j]]];
        GASISORT(complexValues.data(), complexOrder_.data(), npg_, sceMaxPerComplex);
    }
}

// Returns false only when no initial point was completed. Otherwise it writes the best point and
// its objective; evaluations is set in both cases.
bool Search::run(double* best, double& bestObjective, int& evaluations) {
    const auto& settings = NIVRACONMOD::searchSetup.settings;
    ngs_ = settings.complexCount;
    npg_ = 2 * npar_ + 1;
    nps_ = npar_ + 1;
    npt_ = ngs_ * npg_;
    maxn_ = settings.maxEvaluations;
    const int kstop = settings.stoppingLoops;
    const double pcento = settings.relativeTolerance;
    // These capacity checks must pass before any fixed-size array is indexed.
    if (npar_ > npx) FATALQUIT("f-sceSearch/npar > npx");
    if (ngs_ > sceMaxComplexes) FATALQUIT("f-sceSearch/Too many complexes");
    if (npg_ > sceMaxPerComplex) FATALQUIT("f-sceSearch/mx too small");
    if (npt_ > sceMaxPoints) FATALQUIT("f-sceSearch/Too many points");

    // Example for npg_ = 3: p_ is 0.5, 0.8333 and 1.0, so u = 0.6 picks position 1.
    p_[0] = 2.0 / (npg_ + 1);
    for (int j = 2; j <= npg_; ++j)
        p_[j - 1] = p_[j - 2] + 2.0 * (npg_ + 1 - j) / (static_cast<double>(npg_) * (npg_ + 1));
    st_.evaluations = 0;
    st_.pointCount = 0;
    budgetUsed_ = 0;

    // This stays 0 if the budget runs out before the first point is completed.
    int ranked = 0;  // points ranked when the search ends
    try {
        for (int k = 0; k < npt_; ++k) {
            st_.values[k] = notEvaluated;
            auto& x = st_.points[k];
            for (;;) {
                GETNEWPT(x.data(), npar_);
                bool ok = true;
                if (GETINFEAS(x.data(), npar_)) {
                    drawUnevaluated();
                } else {
                    st_.values[k] = evaluate(x, ok);
                    // A value at or below notEvaluated counts as a failed draw.
                    if (ok && st_.values[k] > notEvaluated) break;
                    st_.values[k] = notEvaluated;
                }
                chargeRedraw();
            }
            // pointCount moves only after a success, so a budget stop during a redraw leaves the
            // unfinished point out.
            st_.pointCount = k + 1;
        }
        rankPopulation(npt_);
        ranked = npt_;

        alpha_ = 1;
        double previous = notEvaluated;
        int quiet = 0;
        do {
            for (int k = 0; k < ngs_; ++k)
                for (int j = 0; j < npg_; ++j) complex_[k][j] = st_.ranking[k + j * ngs_];
            for (int k = 0; k < ngs_; ++k) evolveComplex(k);
            rankPopulation(npt_);
            const double vBest = st_.values[st_.ranking[0]];
            // The first loop compares against -1e100, so it is not quiet whenever pcento is below
            // 1.
            if (std::fabs(vBest - previous) <= std::fabs(pcento * previous)) {
                ++quiet;
                alpha_ = 2;
            } else {
                quiet = 0;
                alpha_ = 1;
            }
            previous = vBest;
            // Evaluations beyond maxn_ end the loop at the next check.
            if (st_.evaluations > maxn_) quiet = kstop + 1;
        } while (quiet < kstop + 1);
    } catch (const BudgetSpent&) {
        // A redraw loop spent the budget: the best point so far is the result.
        ranked = st_.pointCount;
        // During evolution pointCount equals npt_, so the whole population is ranked.
        rankPopulation(ranked);
    }
    evaluations = st_.evaluations;
    if (ranked == 0) return false;
    const int b = st_.ranking[0];
    for (int i = 0; i < npar_; ++i) best[i] = st_.points[b][i];
    // The value is negated back to the objective's own sign.
    bestObjective = -st_.values[b];
    return true;
}

}  // namespace

bool SHUFFLEDCOMPLEXSEARCH(int npar, SceObjective objective, double* best, double& bestObjective,
                           int& evaluations) {
    Search search(npar, objective);
    return search.run(best, bestObjective, evaluations);
}

// companion is swapped in step with values. An n above the nlx capacity ends the program through
// FATALQUIT.
void GASISORT(double* values, int* companion, int n, int nlx) {
    if (n > nlx) FATALQUIT("f-gaSisort/nlx dim ovflow");
    engine::detail::shellSort(values, n, true, [&](int a, int b) {
        std::swap(values[a], values[b]);
        std::swap(companion[a], companion[b]);
    });
}

// Each coordinate is lowerBound + UNIRAN()*(upperBound - lowerBound).
void GETNEWPT(double* point, int npar) {
    const auto& box = NIVRACONMOD::searchSetup;
    for (int j = 0; j < npar; ++j)
        point[j] = box.lowerBound[j] + UNIRAN() * (box.upperBound[j] - box.lowerBound[j]);
}

// The bounds themselves count as inside the box.
bool GETINFEAS(const double* point, int npar) {
    const auto& box = NIVRACONMOD::searchSetup;
    for (int j = 0; j < npar; ++j)
        if (point[j] < box.lowerBound[j] || point[j] > box.upperBound[j]) return true;
    return false;
}
