// Plotting positions and plot deviates; see plot_positions.h.
#include "engine/plot_positions.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "engine/constants.h"
#include "engine/safe_arithmetic.h"
#include "engine/shell_sorts.h"
#include "engine/statistical_functions.h"
#include "engine/ui_seam.h"

void GETDEVIATEVALUE(int plotType, double p, double& deviate) {
    switch (plotType) {
        case 1:
        case 2: {
            int fault = 0;
            deviate = PPND(p, fault);
            break;
        }
        case 3:
        case 4:
        case 6:
            deviate = -LOGE(-LOGE(p));
            break;
        case 5:
        case 7:
            deviate = -LOGE(1.0 - p);
            break;
        default:
            FATALQUIT("f-getDeviateValue/Wrong plot type");
    }
}

void PLOTPOSDP(double recordLength, double rank, double& p) {
    if (rank < 1.0) FATALQUIT("f-plotPosDP/Rank < 1");
    if (rank > recordLength) FATALQUIT("f-plotPosDP/Rank > n");
    p = (rank - 0.4) / (recordLength + 0.2);
}

void PLOTPOS(int n, int rank, double& p) {
    p = (rank - 0.4) / (n + 1 - 0.8);
}

namespace {

// The record length: the gauged flows and every censored year, summed as
// reals so that two year counts near the integer limit cannot overflow.
double recordLengthOf(int n, int nh, const int* yearsAbove, const int* yearsBelow) {
    double recordLength = n;
    for (int j = 0; j < nh; ++j) recordLength += static_cast<double>(yearsAbove[j]) + yearsBelow[j];
    return recordLength;
}

// The exceedance rank of each gauged flow (x sorted largest first) and of
// each censored threshold, the historical years spread over the gauged ranks.
void exceedanceRanks(int n, int nh, const int* yearsAbove, const int* yearsBelow, const double* x,
                     const double* thresholds, double* flowRanks, double* thresholdRanks) {
    // Number of gauged flows at or above t.
    auto countAtOrAbove = [&](double t) {
        int c = 0;
        for (int i = 0; i < n; ++i)
            if (x[i] >= t) ++c;
        return c;
    };

    for (int i = 1; i <= n; ++i) {
        const double xi = x[i - 1];
        double above = 0.0;
        for (int j = 0; j < nh; ++j)
            if (thresholds[j] >= xi) above += yearsAbove[j];
        double rank = i + above;
        for (int j = 0; j < nh; ++j) {
            if (thresholds[j] < xi && yearsAbove[j] > 0) {
                const int nj = countAtOrAbove(thresholds[j]);
                rank += yearsAbove[j] * (i + above - 1.0) / (nj + above);
            }
        }
        double below = 0.0;
        for (int j = 0; j < nh; ++j)
            if (thresholds[j] <= xi) below += yearsBelow[j];
        for (int j = 0; j < nh; ++j) {
            if (thresholds[j] > xi && yearsBelow[j] > 0) {
                int k = 1;
                while (k <= i && !(x[k - 1] < thresholds[j])) ++k;
                rank += yearsBelow[j] * static_cast<double>(i - k) / (n + below + 1.0 - k);
            }
        }
        flowRanks[i - 1] = rank;
    }

    for (int jj = 0; jj < nh; ++jj) {
        const double t = thresholds[jj];
        double above = 0.0;
        for (int j = 0; j < nh; ++j)
            if (thresholds[j] >= t) above += yearsAbove[j];
        int c = 0;
        for (int i = 0; i < n; ++i)
            if (x[i] > t) ++c;
        double rank = 1.0 + above + c;
        for (int j = 0; j < nh; ++j) {
            if (thresholds[j] < t && yearsAbove[j] > 0) {
                const int nj = countAtOrAbove(thresholds[j]);
                // A record above every gauged flow, with no years above it
                // and above this threshold, leaves no ranks to spread over.
                if (nj + above <= 0.0) continue;
                // Nor does a threshold with nothing ranked above it (no gauged
                // flow, no year above at or above it): it stands at the top of
                // the record, where the spread would push it above rank 1.
                if (c + above < 1.0) continue;
                rank += yearsAbove[j] * (c + above - 1.0) / (nj + above);
            }
        }
        double below = 0.0;
        for (int j = 0; j < nh; ++j)
            if (thresholds[j] <= t) below += yearsBelow[j];
        for (int j = 0; j < nh; ++j) {
            if (thresholds[j] > t && yearsBelow[j] > 0 && c >= 1) {
                int k = 1;
                while (k <= c && !(x[k - 1] < thresholds[j])) ++k;
                if (k > c) continue;
                rank += yearsBelow[j] * static_cast<double>(c - k) / (n + below + 1.0 - k);
            }
        }
        thresholdRanks[jj] = rank;
    }
}

// The ascending rank of an exceedance rank, as PLOTPOSDP takes it.
double ascendingRank(double recordLength, double exceedanceRank) {
    return recordLength + 1.0 - exceedanceRank;
}

}  // namespace

void GETPLOTPOS(int n, int nh, const int* yearsAbove, const int* yearsBelow, const double* flows,
                const double* thresholds, double* flowPositions, double* thresholdPositions,
                int plotType) {
    if (plotType > 7) FATALQUIT("f-getDeviateValue/Wrong plot type");
    const double recordLength = recordLengthOf(n, nh, yearsAbove, yearsBelow);

    static std::array<double, CONSTANTSMOD::nsx> x;
    if (n > CONSTANTSMOD::nsx) FATALQUIT("f-sisort/nlx dim ovflow");
    for (int i = 0; i < n; ++i) x[i] = flows[i];
    SISORT(x.data(), nullptr, nullptr, 0, n, CONSTANTSMOD::nsx, 1);

    // The ranks first, in the positions' places, then each turned into its position.
    exceedanceRanks(n, nh, yearsAbove, yearsBelow, x.data(), thresholds, flowPositions,
                    thresholdPositions);
    auto position = [&](double exceedanceRank) {
        double p = 0.0;
        PLOTPOSDP(recordLength, ascendingRank(recordLength, exceedanceRank), p);
        if (plotType >= 1) GETDEVIATEVALUE(plotType, p, p);
        return p;
    };
    for (int i = 0; i < n; ++i) flowPositions[i] = position(flowPositions[i]);
    for (int j = 0; j < nh; ++j) thresholdPositions[j] = position(thresholdPositions[j]);
}

int censoredRecordWithoutPosition(int n, int nh, const int* yearsAbove, const int* yearsBelow,
                                  const double* flows, const double* thresholds) {
    if (n < 0 || nh <= 0) return 0;
    std::vector<double> x(flows, flows + n);
    std::sort(x.begin(), x.end(), std::greater<>());
    std::vector<double> flowRanks(static_cast<std::size_t>(n)),
        thresholdRanks(static_cast<std::size_t>(nh));
    exceedanceRanks(n, nh, yearsAbove, yearsBelow, x.data(), thresholds, flowRanks.data(),
                    thresholdRanks.data());
    const double recordLength = recordLengthOf(n, nh, yearsAbove, yearsBelow);
    for (int j = 0; j < nh; ++j) {
        const double rank = ascendingRank(recordLength, thresholdRanks[j]);
        if (rank < 1.0 || rank > recordLength) return j + 1;
    }
    return 0;
}
