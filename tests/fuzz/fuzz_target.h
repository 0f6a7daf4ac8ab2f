// Fuzz targets: each feeds one input (the bytes of a file as outside text) to
// a reader or a whole run of the program's code. The same targets run under
// clang's libFuzzer (tools/fuzz.sh) and, in the ordinary test suite, over the
// committed corpus of inputs that once exposed a fault (corpus_replay_test).
//
// A target returns normally when the code under test ended in a result or in
// one of the program's own messages (a failure status, a fatal stop with its
// text); a crash, a sanitizer report or a floating-point trap is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

// What one input came to, for the replay test to check.
struct Outcome {
    bool stopped = false;  // ended in the fatal stop
    int status = 0;        // the returned status otherwise
    std::string text;      // the fatal text, or the returned message
};

using TargetFunction = Outcome (*)(std::string_view input);

struct Target {
    const char* name;
    TargetFunction run;
};

// Every target linked into this program, in the order they registered.
std::vector<Target>& targets();

struct Registration {
    Registration(const char* name, TargetFunction run) { targets().push_back({name, run}); }
};

// The engine's fatal stop as an exception carrying its text (thrown by the
// seam handler that runTarget installs) and the status line silenced.
struct FatalStop {
    std::string text;
};

// Runs one target on one input with the floating-point traps of the program
// on (overflow, division by zero, invalid), the engine's seam filled as above.
Outcome runTarget(const Target& target, std::string_view input);

}  // namespace fuzzing

// Defines a target: NIVRA_FUZZ_TARGET(data_file_reader) { ...use input... }
#define NIVRA_FUZZ_TARGET(name)                                                \
    static ::fuzzing::Outcome fuzz_##name(std::string_view input);             \
    static const ::fuzzing::Registration register_##name(#name, &fuzz_##name); \
    static ::fuzzing::Outcome fuzz_##name(std::string_view input)
