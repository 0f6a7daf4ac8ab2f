// Gauged flows too small for a fit; see tiny_flows.h.
#include "engine/tiny_flows.h"

#include <cstdio>

namespace engine {

std::string gaugedFlowsFrom(std::string_view lead, double smallest, double largest) {
    char range[80];
    std::snprintf(range, sizeof range, " gauged flows, from %.6E to %.6E,", smallest, largest);
    return std::string(lead) + range;
}

std::string flowsTooSmallText(std::string_view lead, double smallest, double largest) {
    return gaugedFlowsFrom(lead, smallest, largest) + " are too small to be fitted: enter" +
           kSmallerUnit;
}

}  // namespace engine
