// Loads a data file of tests/engine/data into the engine's working copy, and
// then, as the run sequence does before the search, echoes it (which leaves
// the inverse prior covariance), sets the error model, counts the zero flows
// and sets the zero-flow switch. Tests of the echo itself pass
// echoPrior = false and run ECHOINPUT themselves.
#pragma once

#include <string>

namespace testing_support {

// False (with a test failure) when the file cannot be read.
bool loadBayesFixture(const std::string& name, bool echoPrior = true);

// The path of a file of tests/engine/data.
std::string fixturePath(const std::string& name);

}  // namespace testing_support
