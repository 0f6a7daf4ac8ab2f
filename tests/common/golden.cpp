/*
 * Reads the run's output and the golden file under the test sources and compares them, or, when
 * NIVRA_UPDATE_GOLDEN is exactly "1", copies the output over the golden file instead.
 */
#include "common/golden.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace testing_support {

// Binary mode keeps line endings as written; a file that cannot be opened reads as an empty
// string.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string testSourcePath(const std::string& relative) {
    return std::string(NIVRA_TEST_SOURCE_DIR) + "/" + relative;
}

namespace {

// getline drops each '\n' and yields no empty last line, so "a\n" and "a" both split to ["a"].
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace

std::string compareWithGolden(const std::string& actualPath, const std::string& goldenPath) {
    const std::string golden = testSourcePath(goldenPath);
    const std::string actual = readWholeFile(actualPath);
    const char* update = std::getenv("NIVRA_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        // A run that wrote nothing is a fault to see, never a new expectation.
        if (actual.empty())
            return "nothing to write for " + goldenPath + ": " + actualPath +
                   " is empty or missing";
        std::ofstream out(golden, std::ios::binary);
        out << actual;
        return out ? "" : "could not write " + golden;
    }
    const std::string expected = readWholeFile(golden);
    if (expected == actual) return "";
    const auto a = splitLines(actual);
    const auto e = splitLines(expected);
    for (std::size_t i = 0; i < std::max(a.size(), e.size()); ++i) {
        const std::string al = i < a.size() ? a[i] : "<end of file>";
        const std::string el = i < e.size() ? e[i] : "<end of file>";
        if (al != el) {
            return "first difference at line " + std::to_string(i + 1) + " of " + goldenPath +
                   "\n expected: [" + el + "]\n   actual: [" + al + "]";
        }
    }
    // Reached when every split line matches but the bytes differ, e.g. "a\n" against "a".
    return "files differ in line endings or trailing bytes: " + goldenPath;
}

}  // namespace testing_support
