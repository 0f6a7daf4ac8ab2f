// The libFuzzer program of one target (tools/fuzz.sh): the target linked into
// it is the only one registered.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzing::targets().size() != 1) {
        std::fprintf(stderr, "a fuzz program links exactly one target\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::runTarget(fuzzing::targets().front(),
                       std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
