#include <cfenv>

#include "engine/ui_seam.h"
#include "fuzz/fuzz_target.h"

namespace fuzzing {

namespace {

constexpr int trappedExceptions = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

void silentStatusLine(std::string_view, int&) {}

void throwFatalStop(std::string_view text) {
    throw FatalStop{std::string(text)};
}

}  // namespace

std::vector<Target>& targets() {
    static std::vector<Target> all;
    return all;
}

Outcome runTarget(const Target& target, std::string_view input) {
    engine_seam::setMessageHandler(silentStatusLine);
    engine_seam::setFatalHandler(throwFatalStop);
    // The program's own floating-point mode: a NaN or an infinity born in the
    // code under test stops the run where it is made (SIGFPE), which the
    // fuzzer reports with its input.
    const int saved = fegetexcept();
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(trappedExceptions);
    Outcome outcome;
    try {
        outcome = target.run(input);
    } catch (const FatalStop& stop) {
        outcome.stopped = true;
        outcome.text = stop.text;
    }
    fedisableexcept(trappedExceptions);
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(saved);
    engine_seam::setMessageHandler(nullptr);
    engine_seam::setFatalHandler(nullptr);
    return outcome;
}

}  // namespace fuzzing
