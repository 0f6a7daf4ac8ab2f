// AnalysisData: the engine's working copy of one data file, rebuilt by every
// RUNBAYESNIVRA call. Arrays are 0-based here: entry i holds what the data
// file's order and the sort make entry i + 1.
#pragma once

#include <array>
#include <string>

#include "engine/constants.h"

namespace NIVRAINCMOD {

struct AnalysisData {
    std::string title1, title2;       // 70 characters each
    std::string quantityName;         // 200 characters; read, not used
    std::string units;                // 30 characters; read, not used
    int model = 0;                    // ProbabilityModel 1 to 5
    int searchMethod = 0;             // 1 quasi-Newton, 2 shuffled complex evolution
    double zeroFlowThreshold = 0;     // -1e100 for models 3 to 5: no flow counts as zero
    int inferenceMethod = 0;          // 2 LH-moments, anything else Bayesian
    int lhShift = 0;                  // 0 to 4, or -1 for the best shift
    bool logNormalErrorModel = true;  // false only for error-model code 1

    int groupCount = 1;                       // rating-error groups, 1 or 2
    std::array<double, 2> groupCV{};          // at most 10
    std::array<double, 2> ratedLowerBound{};  // non-decreasing

    int valueCount = 0;  // at most nsx
    // Every value of the file, largest first; slots past valueCount hold -1e10.
    std::array<double, CONSTANTSMOD::nsx> value{};
    std::array<int, CONSTANTSMOD::nsx> censorFlag{};
    std::array<int, CONSTANTSMOD::nsx> year{};
    std::array<int, CONSTANTSMOD::nsx> valueGroup{};  // rating-error group as read

    // The values with censor flag 0, in the same order, with year and group.
    int gaugedCount = 0;
    std::array<double, CONSTANTSMOD::nsx> gauged{};
    std::array<int, CONSTANTSMOD::nsx> gaugedYear{};
    std::array<int, CONSTANTSMOD::nsx> gaugedGroup{};  // 1 to groupCount

    int censoredCount = 0;  // at most nhx
    std::array<double, CONSTANTSMOD::nhx> censoredThreshold{};
    std::array<int, CONSTANTSMOD::nhx> yearsAbove{};
    std::array<int, CONSTANTSMOD::nhx> yearsBelow{};
    std::array<int, CONSTANTSMOD::nhx> censoredGroup{};

    int priorModel = 0;
    bool usePrior = false;  // priorModel == model
    // Per model (index model - 1): prior means, and a 7 x 7 matrix whose row k
    // holds the correlations of parameter k with 1..k-1 and, on the diagonal,
    // the prior standard deviation of parameter k. priorMatrix[m][k][j], 0-based.
    std::array<std::array<double, CONSTANTSMOD::npx>, 5> priorMean{};
    std::array<std::array<std::array<double, CONSTANTSMOD::npx>, CONSTANTSMOD::npx>, 5>
        priorMatrix{};

    int zeroCount = 0;  // set by SCANZEROFLOWS
};

extern AnalysisData analysisData;
// Puts analysisData back to its state at start-up.
void resetAnalysisData();

}  // namespace NIVRAINCMOD
