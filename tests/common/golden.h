// Golden-file comparison: the whole expected text of a file the system writes,
// committed beside the tests. On a difference the first differing line is
// shown. With NIVRA_UPDATE_GOLDEN=1 in the environment the expected file is
// rewritten instead (tools/update-golden.sh), for a person to review with git
// diff; an empty or missing output is reported, never written.
#pragma once

#include <string>

namespace testing_support {

std::string readWholeFile(const std::string& path);

// Compares the text of actualPath with the golden file goldenPath (relative to
// tests/). Returns an empty string when equal, else a description of the first
// differing line.
std::string compareWithGolden(const std::string& actualPath, const std::string& goldenPath);

// The absolute path of a file under tests/.
std::string testSourcePath(const std::string& relative);

}  // namespace testing_support

#define EXPECT_MATCHES_GOLDEN(actual, golden) \
    EXPECT_EQ(::testing_support::compareWithGolden((actual), (golden)), "")
