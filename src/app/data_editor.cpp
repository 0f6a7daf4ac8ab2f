// The data editor: its frame and the page "General" with the low-outlier
// test and its offer to censor.
#include "app/data_editor.h"

#include "engine/constants.h"

namespace NIVRAGUIMOD {

namespace detail {

void mapCodesToDefaults(FloodDataSet& d) {
    const FloodDataSet defaults;
    if (d.inferenceMethod != 1 && d.inferenceMethod != 2)
        d.inferenceMethod = defaults.inferenceMethod;
    if (d.lhShift < -1 || d.lhShift > 4) d.lhShift = defaults.lhShift;
    if (d.model < 1 || d.model > 5) d.model = defaults.model;
    if (d.errorModel != 0 && d.errorModel != 1) d.errorModel = defaults.errorModel;
}

void resetPrior(FloodDataSet& d, int model) {
    const int m = model - 1;
    const int n = NIVRAMODELMOD::ProbabilityModelTable[static_cast<std::size_t>(m)].parameterCount;
    for (int k = 0; k < n; ++k) {
        d.priorMean[m][k] = 1.0;
        for (int j = 0; j < n; ++j) d.priorMatrix[m][k][j] = 0.0;
        d.priorMatrix[m][k][k] = 1e8;
    }
    // The second parameter of models 1 and 2 is stored as the logarithm of
    // its mean, with its spread and correlations divided by that mean (1 here).
    if (model == 1 || model == 2) d.priorMean[m][1] = 0.0;
}

bool censorLowOutliers(FloodDataSet& d) {
    if (d.nCensored >= CONSTANTSMOD::nhx) return false;
    int j = 0;
    while (j < d.nCensored && d.startYear[j] != -1000) ++j;
    if (j == d.nCensored) ++d.nCensored;
    d.censoredThreshold[j] = d.lowOutlierThreshold;
    d.yearsAbove[j] = 0;
    d.yearsBelow[j] = d.nLowOutliers;
    d.startYear[j] = -1000;
    d.endYear[j] = d.nLowOutliers - 1001;
    for (int i = 0; i < CONSTANTSMOD::nsx; ++i)
        d.censorFlag[i] =
            d.zeroThreshold < d.flow[i] && d.flow[i] < d.lowOutlierThreshold - 0.0001 ? 1 : 0;
    return true;
}

}  // namespace detail

void EDITNIVRADATA() {}

}  // namespace NIVRAGUIMOD
