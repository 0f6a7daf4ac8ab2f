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

#include "fuzz/fuzz_target.h"
#include "textio/host_path.h"

namespace {

namespace fs = std::filesystem;

class FuzzCorpus : public ::testing::TestWithParam<fuzzing::Target> {};

TEST_P(FuzzCorpus, EveryInputEndsInAResultOrAMessage) {
    const fs::path folder = fs::path(NIVRA_TEST_SOURCE_DIR) / "fuzz" / "corpus" / GetParam().name;
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no findings kept for this target";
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

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(fuzzing::targets()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
