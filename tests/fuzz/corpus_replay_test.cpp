// Every committed input that once exposed a fault (corpus/TARGET/), run
// through its fuzz target again under the program's floating-point traps:
// each must end in a result or in one of the program's messages, so CI guards
// the findings without fuzzing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "textio/host_path.h"

namespace {

namespace fs = std::filesystem;

fs::path corpusOf(const fuzzing::Target& target) {
    return fs::path(NIVRA_TEST_SOURCE_DIR) / "fuzz" / "corpus" / target.name;
}

// The targets with findings kept: a target without any has nothing to replay.
// The list is taken as the test program lists its tests, so a new folder of
// findings counts from the next build of fuzz_tests.
std::vector<fuzzing::Target> targetsWithFindings() {
    std::vector<fuzzing::Target> kept;
    for (const fuzzing::Target& target : fuzzing::targets())
        if (fs::is_directory(corpusOf(target))) kept.push_back(target);
    return kept;
}

class FuzzCorpus : public ::testing::TestWithParam<fuzzing::Target> {};

TEST_P(FuzzCorpus, EveryInputEndsInAResultOrAMessage) {
    const fs::path folder = corpusOf(GetParam());
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    for (const auto& path : inputs) {
        // Named before the run: a trap ends the whole test program.
        std::fprintf(stderr, "replaying %s\n", path.c_str());
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const fuzzing::Outcome outcome = fuzzing::runTarget(GetParam(), text.str());
        if (outcome.stopped || outcome.status != 0) {
            EXPECT_FALSE(textio::trimRight(outcome.text).empty())
                << path << ": a failure must say what is wrong";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(targetsWithFindings()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
