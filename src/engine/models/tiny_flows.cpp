// Gauged flows too small for a fit; see tiny_flows.h.
#include "engine/tiny_flows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

std::string gaugedFlowsFrom(std::string_view lead, double smallest, double largest) {
    char range[80];
    std::snprintf(range, sizeof range, " gauged flows, from %.6E to %.6E,", smallest, largest);
    return std::string(lead) + range;
}

namespace {

constexpr std::string_view kLargerNumbers =
    ", so that they are larger numbers, the largest at least 10 above the smallest.";

}  // namespace

std::string smallerUnit() {
    return " them in a smaller unit" + std::string(kLargerNumbers);
}

std::string powerOf10Text(int power) {
    if (power > 6) return "10^" + std::to_string(power);
    return "1" + std::string(static_cast<std::size_t>(std::max(power, 0)), '0');
}

int unitRulePower(double smallest, double largest) {
    const double spread = largest - smallest;
    if (!(spread > 0)) return 0;
    // A spread of 10^-k itself needs k + 1, not one more for its rounding.
    return std::max(0, static_cast<int>(std::ceil(std::log10(10.0 / spread) - 1e-9)));
}

std::string flowsTooSmallText(std::string_view lead, double smallest, double largest) {
    return gaugedFlowsFrom(lead, smallest, largest) + " are too small to be fitted: enter" +
           smallerUnit();
}

}  // namespace engine
