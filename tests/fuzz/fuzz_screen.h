// Targets that run the toolkit (an alert, a form page, a plot window, a
// playback) on the headless twin: each input in a fresh temporary current
// folder, on the window layer started afresh as the program starts it, so
// that no input sees what an earlier one left behind. The twin keeps no
// pixels, as where the program runs without a display: every layout and
// drawing call runs, text is measured without a font, and a run costs a
// third of one that paints.
//
// The program's stop ends the run as the program would end: status 0 (the
// end of a playback, a Quit) is an orderly end, any other status a fatal stop
// whose text is the last alert shown before it.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_target.h"
#include "platform/headless.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/support/twin_start.h"

namespace fuzzing {

template <typename Run>
Outcome onHeadlessScreen(Run run) {
    const toolkit_testing::TemporaryCurrentFolder folder;
    if (testing_support::startToolkitOnTwin(1920, 1080, false) != 0) {
        std::fprintf(stderr, "the window layer did not start on the headless twin\n");
        std::abort();
    }
    try {
        return run();
    } catch (const platform::headless::ProgramStop& stop) {
        Outcome outcome;
        if (stop.status != 0) {
            const auto& shown = platform::headless::modalTexts();
            outcome = {true, stop.status, shown.empty() ? std::string() : shown.back()};
        }
        return outcome;
    }
}

}  // namespace fuzzing
