// The data editor's rules that need no page: codes a data file may hold that
// the buttons cannot show, the prior reset, and the censoring of low outliers
// (its record created, replaced, refused with 140 records in use).
#include "app/data_editor.h"

#include <gtest/gtest.h>

#include "engine/constants.h"

namespace {

using NIVRAGUIMOD::FloodDataSet;
using namespace NIVRAGUIMOD::detail;

TEST(DataEditor, CodesTheButtonsCannotShowBecomeDefaults) {
    struct Case {
        int inference, shift, model, errorModel;  // as read
        int inferenceAfter, shiftAfter, modelAfter, errorModelAfter;
    };
    const Case cases[] = {
        {2, -1, 4, 1, 2, -1, 4, 1},  // all in range: kept
        {1, 4, 5, 0, 1, 4, 5, 0},
        {0, -2, 0, 2, 1, 0, 2, 0},  // each out of range
        {3, 5, 6, -1, 1, 0, 2, 0},
    };
    for (const Case& c : cases) {
        FloodDataSet d;
        d.inferenceMethod = c.inference;
        d.lhShift = c.shift;
        d.model = c.model;
        d.errorModel = c.errorModel;
        mapCodesToDefaults(d);
        EXPECT_EQ(d.inferenceMethod, c.inferenceAfter) << c.inference;
        EXPECT_EQ(d.lhShift, c.shiftAfter) << c.shift;
        EXPECT_EQ(d.model, c.modelAfter) << c.model;
        EXPECT_EQ(d.errorModel, c.errorModelAfter) << c.errorModel;
    }
}

// Means 1 and standard deviations 1e8 in the stored form: the second mean of
// the log-normal and log-Pearson III models is ln 1 = 0; only the model reset
// changes.
TEST(DataEditor, PriorResetOfOneModel) {
    const double expectedMean[5][3] = {{1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}, {1, 1, 1}};
    for (int model = 1; model <= 5; ++model) {
        FloodDataSet d;
        for (auto& means : d.priorMean) means.fill(7);
        for (auto& matrix : d.priorMatrix)
            for (auto& row : matrix) row.fill(0.5);
        resetPrior(d, model);
        const int n = model == 1 || model == 3 ? 2 : 3;
        for (int m = 1; m <= 5; ++m) {
            for (int k = 0; k < n; ++k) {
                if (m != model) {
                    EXPECT_EQ(d.priorMean[m - 1][k], 7);
                    continue;
                }
                EXPECT_EQ(d.priorMean[m - 1][k], expectedMean[m - 1][k]) << m << " " << k;
                for (int j = 0; j < n; ++j)
                    EXPECT_EQ(d.priorMatrix[m - 1][k][j], j == k ? 1e8 : 0) << m << k << j;
            }
        }
    }
}

// Ten values above a zero threshold of 1, three of them low outliers below a
// threshold of 12.345 (the test sets it 0.001 below the smallest value kept).
FloodDataSet afterTest() {
    FloodDataSet d;
    d.zeroThreshold = 1;
    d.nGauged = 10;
    const double flows[] = {0.5, 1, 3, 5, 12.34495, 12.346, 40, 50, 60, 70};
    for (int i = 0; i < 10; ++i) d.flow[i] = flows[i];
    d.censorFlag.fill(1);
    d.nLowOutliers = 3;
    d.lowOutlierThreshold = 12.345;
    return d;
}

void expectOutlierRecord(const FloodDataSet& d, int j) {
    EXPECT_EQ(d.censoredThreshold[j], 12.345);
    EXPECT_EQ(d.yearsAbove[j], 0);
    EXPECT_EQ(d.yearsBelow[j], 3);
    EXPECT_EQ(d.startYear[j], -1000);
    EXPECT_EQ(d.endYear[j], -998);  // three years from -1000
}

TEST(DataEditor, LowOutliersCensoredInTheirOwnRecord) {
    // Created after the records present.
    FloodDataSet d = afterTest();
    d.nCensored = 2;
    d.startYear[0] = 1900;
    d.startYear[1] = 1950;
    ASSERT_TRUE(censorLowOutliers(d));
    EXPECT_EQ(d.nCensored, 3);
    expectOutlierRecord(d, 2);
    // At or below the zero threshold, and within 0.0001 under the outlier
    // threshold, a value stays in; every slot past the values follows the rule.
    const int flags[] = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(d.censorFlag[i], flags[i]) << i;
    for (int i = 10; i < CONSTANTSMOD::nsx; ++i) ASSERT_EQ(d.censorFlag[i], 0) << i;

    // Run again, the test's own record is replaced rather than a second added.
    d.yearsBelow[2] = 7;
    d.censoredThreshold[2] = 99;
    ASSERT_TRUE(censorLowOutliers(d));
    EXPECT_EQ(d.nCensored, 3);
    expectOutlierRecord(d, 2);

    // With 140 records in use nothing changes, even though one is the test's.
    FloodDataSet full = afterTest();
    full.nCensored = CONSTANTSMOD::nhx;
    full.startYear[5] = -1000;
    const FloodDataSet before = full;
    EXPECT_FALSE(censorLowOutliers(full));
    EXPECT_EQ(full.nCensored, CONSTANTSMOD::nhx);
    EXPECT_EQ(full.censorFlag, before.censorFlag);
    EXPECT_EQ(full.censoredThreshold, before.censoredThreshold);
}

}  // namespace
