// Between the session and the program starter: the twin's interception.
#pragma once

#include <string>
#include <vector>

namespace platform::detail {

// True when the twin takes the start (recorded, not made); run then says
// whether it also lets the start happen.
bool recordProgramStart(const std::vector<std::string>& arguments, const std::string& folder,
                        bool wait);

}  // namespace platform::detail
