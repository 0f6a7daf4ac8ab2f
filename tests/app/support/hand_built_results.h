// A small result set built by hand, as the read-back leaves it after a
// Bayesian GEV fit of five flows: the quantile with its limits at four return
// periods and the expected-probability curve at three. Shared by the
// probability plot's tests and its display demonstration.
#pragma once

#include "app/data_file.h"
#include "app/result_curves.h"

namespace probability_plot_testing {

inline void buildHandResults() {
    auto& d = NIVRAGUIMOD::floodDataSet;
    d.model = 4;
    d.inferenceMethod = 1;
    d.maxPlotAep = 100;
    d.nGauged = 5;
    for (int k = 0; k < 5; ++k) {
        d.flow[k] = 100.0 * (k + 1);
        d.censorFlag[k] = 0;
    }
    auto& c = NIVRAGUIMOD::resultCurves;
    c.curvePoints = {5, 4, 4, 4, 3};
    for (int k = 0; k < 5; ++k) {
        c.curveX[0][k] = 5.2 / (4.6 - k);  // (n + 0.2) / (n - k + 0.6)
        c.curveY[0][k] = 100.0 * (k + 1);
    }
    const double periods[4] = {1.01, 2, 10, 100};
    const double quantiles[4] = {80, 250, 460, 800}, lower[4] = {60, 210, 380, 600},
                 upper[4] = {95, 290, 560, 1100};
    for (int k = 0; k < 4; ++k) {
        for (int i = 1; i < 4; ++i) c.curveX[i][k] = periods[k];
        c.curveY[1][k] = quantiles[k];
        c.curveY[2][k] = lower[k];
        c.curveY[3][k] = upper[k];
    }
    const double expectedPeriods[3] = {2, 9.5, 80}, floods[3] = {250, 460, 800};
    for (int k = 0; k < 3; ++k) {
        c.curveX[4][k] = expectedPeriods[k];
        c.curveY[4][k] = floods[k];
    }
}

}  // namespace probability_plot_testing
