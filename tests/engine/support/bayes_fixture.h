// Loads a data file of tests/engine/data into the engine's working copy and
// counts its zero flows and sets the zero-flow switch, as the run sequence
// does before the search.
#pragma once

#include <string>

namespace testing_support {

// False (with a test failure) when the file cannot be read.
bool loadBayesFixture(const std::string& name);

// The path of a file of tests/engine/data.
std::string fixturePath(const std::string& name);

}  // namespace testing_support
