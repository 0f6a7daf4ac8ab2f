// What the tests of the log-posterior and of its rating-error quadrature
// share: their flow series, a data set written into the engine's
// AnalysisData as the reader leaves it, and GET_LIKE at a vector.
#pragma once

#include <cmath>
#include <vector>

namespace testing_support {

inline const std::vector<double> kGauged = {120.0, 95.0, 80.0,  150.0, 60.0,
                                            72.0,  88.0, 101.0, 66.0,  130.0};
inline const std::vector<double> kLogNormalWithZeros = {0.0,  0.2, 0.5,  3.0,  12.0,
                                                        25.0, 7.0, 40.0, 18.0, 9.0};

// 40 flows of sd 0.05 in ln q about 100: tools/reference/get_like.py NARROW.
inline const std::vector<double> kNarrow = {
    95.09,  108.34, 110.09, 99.919, 95.425, 97.089, 99.527, 94.699, 111.43, 101.27,
    105.21, 102.79, 105.67, 100.21, 96.619, 106.81, 97.438, 95.757, 105.5,  95.319,
    94.691, 108.14, 102.78, 97.847, 97.342, 93.312, 105.85, 101.43, 104.95, 106.48,
    97.44,  106.61, 102.13, 102.83, 92.496, 103.48, 98.553, 97.257, 100.24, 97.624};

// The mean of ln q of kNarrow.
inline double narrowMeanLog() {
    double meanLog = 0.0;
    for (double q : kNarrow) meanLog += std::log(q) / static_cast<double>(kNarrow.size());
    return meanLog;
}

// A censored record: its threshold, the years above and below it, and its
// rating-error group (1-based).
struct Record {
    double threshold;
    int above;
    int below;
    int group = 1;
};

// A data set as the reader leaves it: flows largest first; the rating-error
// group of each flow from the lower bounds. No prior, the standard rules.
void setData(int model, std::vector<double> flows, const std::vector<Record>& records,
             std::vector<double> cv = {0.0}, std::vector<double> lowerBound = {0.0},
             bool logNormalError = true, double zeroThreshold = -1e100);

// GET_LIKE at theta; okOut, where given, takes its ok.
double objective(std::vector<double> theta, bool* okOut = nullptr);

}  // namespace testing_support
