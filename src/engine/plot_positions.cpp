// Plotting positions and plot deviates; see plot_positions.h.
#include "engine/plot_positions.h"

#include <array>

#include "engine/constants.h"
#include "engine/statistical_functions.h"
#include "engine/ui_seam.h"

// Turns a non-exceedance probability p into the plot's deviate: PPND's deviate for types 1 and 2,
// -ln(-ln p) for types 3, 4 and 6, and -ln(1 - p) for types 5 and 7. Any other type stops the run.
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

// For example, recordLength 10 and rank 1 give p = 0.6 / 10.2 ≈ 0.059, and rank 10 gives 9.6 /
// 10.2 ≈ 0.941.
void PLOTPOSDP(double recordLength, double rank, double& p) {
    if (rank < 1.0) FATALQUIT("f-plotPosDP/Rank < 1");
    if (rank > recordLength) FATALQUIT("f-plotPosDP/Rank > n");
    p = (rank - 0.4) / (recordLength + 0.2);
}

// This is the same formula as PLOTPOSDP, since n + 1 - 0.8 = n + 0.2, but with no checks on rank.
void PLOTPOS(int n, int rank, double& p) {
    p = (rank - 0.4) / (n + 1 - 0.8);
}

void GETPLOTPOS(int n, int nh, const int* yearsAbove, const int* yearsBelow, const double* flows,
                const double* thresholds, double* flowPositions, double* thresholdPositions,
                int plotType) {
    // Types 0 and below pass this check and come out as plotting positions, not deviates, because
    // position calls GETDEVIATEVALUE only for types 1 and up.
    if (plotType > 7) FATALQUIT("f-getDeviateValue/Wrong plot type");
    double recordLength = n;
    // Summed as reals: two year counts near the integer limit must not overflow.
    for (int j = 0; j < nh; ++j) recordLength += static_cast<double>(yearsAbove[j]) + yearsBelow[j];

    // The array is static, so the sorted copy persists between calls, and flows itself is left in
    // its own order.
    static std::array<double, CONSTANTSMOD::nsx> x;
    if (n > CONSTANTSMOD::nsx) FATALQUIT("f-sisort/nlx dim ovflow");
    for (int i = 0; i < n; ++i) x[i] = flows[i];
    // The ranking below treats x[0] as the largest flow, and i as the i-th largest.
    SISORT(x.data(), nullptr, nullptr, 0, n, CONSTANTSMOD::nsx, 1);

    // Number of gauged flows at or above t.
    auto countAtOrAbove = [&](double t) {
        int c = 0;
        for (int i = 0; i < n; ++i)
            if (x[i] >= t) ++c;
        return c;
    };
    // Exceedance rank 1 becomes rank recordLength here. With 10 gauged years and no historic ones,
    // the largest flow gets p ≈ 0.941.
    auto position = [&](double exceedanceRank) {
        double p = 0.0;
        PLOTPOSDP(recordLength, recordLength + 1.0 - exceedanceRank, p);
        if (plotType >= 1) GETDEVIATEVALUE(plotType, p, p);
        return p;
    };

    for (int i = 1; i <= n; ++i) {
        const double xi = x[i - 1];
        double above = 0.0;
        for (int j = 0; j < nh; ++j)
            if (thresholds[j] >= xi) above += yearsAbove[j];
        // The rank starts from the flow's gauged rank plus every historic year above a threshold
        // at or above the flow.
        double rank = i + above;
        for (int j = 0; j < nh; ++j) {
            if (thresholds[j] < xi && yearsAbove[j] > 0) {
                const int nj = countAtOrAbove(thresholds[j]);
                // A lower threshold's years above are spread in proportion to this flow's place, i
                // + above - 1, among the nj gauged flows at or above that threshold plus the years
                // counted so far.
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
        flowPositions[i - 1] = position(rank);
    }

    for (int jj = 0; jj < nh; ++jj) {
        const double t = thresholds[jj];
        double above = 0.0;
        for (int j = 0; j < nh; ++j)
            if (thresholds[j] >= t) above += yearsAbove[j];
        int c = 0;
        for (int i = 0; i < n; ++i)
            if (x[i] > t) ++c;
        // A threshold ranks just after each gauged flow strictly above it and each historic year
        // above a threshold at or above it.
        double rank = 1.0 + above + c;
        for (int j = 0; j < nh; ++j) {
            if (thresholds[j] < t && yearsAbove[j] > 0) {
                const int nj = countAtOrAbove(thresholds[j]);
                // A record above every gauged flow, with no years above it
                // and above this threshold, leaves no ranks to spread over.
                if (nj + above <= 0.0) continue;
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
                // No gauged flow among the top c lies below threshold j, so its years below add
                // nothing.
                if (k > c) continue;
                rank += yearsBelow[j] * static_cast<double>(c - k) / (n + below + 1.0 - k);
            }
        }
        thresholdPositions[jj] = position(rank);
    }
}
