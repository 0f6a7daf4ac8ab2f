// Starting other programs from an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts arguments[0] (looked up on PATH when it has no "/") with the rest as
// its arguments, in folder when it is not empty. With wait the call returns
// when the program has ended; without, the program runs on its own (in its
// own session, not a child to be reaped). False when the program could not be
// started (missing, not executable, folder missing). In the headless twin the
// start is recorded and, unless the twin runs programs, not made.
bool startProgram(const std::vector<std::string>& arguments, const std::string& folder, bool wait);

}  // namespace platform
