// Between the session and the rest of the platform: the twin's interception
// of program starts, and whether its pixels are kept.
#pragma once

#include <string>
#include <vector>

namespace platform::detail {

// True when the twin takes the start (recorded, not made); run then says
// whether it also lets the start happen.
bool recordProgramStart(const std::vector<std::string>& arguments, const std::string& folder,
                        bool wait);

// False for a twin whose pixels nobody reads (startHeadless without pixels):
// text then needs no font.
bool twinKeepsPixels();

}  // namespace platform::detail
