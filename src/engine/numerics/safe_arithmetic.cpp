// EXPO, LOGE and BINTRAN: exp, log and the logit and its inverse, bounded by
// the engine's tiny and huge (constants.h) so that no result overflows; and
// logSumExp (StreamingLogSum, its streaming variant, lies in the header).
#include "engine/safe_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/constants.h"
#include "engine/ui_seam.h"

double EXPO(double x) {
    const auto& c = CONSTANTSMOD::constants;
    if (x > c.lnTiny && x < c.lnHuge) return std::exp(x);
    if (x <= c.lnTiny) return 0.0;
    return c.huge;  // x >= ln(huge), and NaN
}

double LOGE(double x) {
    const auto& c = CONSTANTSMOD::constants;
    if (x > c.tiny && x < c.huge) return std::log(x);
    if (x <= c.tiny) return c.lnTiny;
    return c.lnHuge;  // x >= huge, and NaN
}

double BINTRAN(double value, int direction) {
    if (direction == 0) {
        if (value > 0.0 && value < 1.0) return std::log(value / (1.0 - value));
        FATALQUIT("f-bintran/Binomial transformation  on value outside range (0,1)");
    }
    // Inverse logit written so that it cannot overflow: e^v/(1 + e^v) for a
    // large v is inf/inf. Equal to that form wherever it is finite.
    if (value >= 0.0) return 1.0 / (1.0 + std::exp(-value));
    const double e = std::exp(value);
    return e / (1.0 + e);
}

double logSumExp(std::span<const double> terms) {
    double largest = -std::numeric_limits<double>::infinity();
    for (double t : terms) largest = std::max(largest, t);
    double sum = 0;
    for (double t : terms) sum += std::exp(t - largest);
    return largest + std::log(sum);
}
