/*
 * Replaces the engine's message, fatal and clock handlers while a guard is in scope. Message calls
 * are appended to one file-level vector that each ScopedEngineSeam clears on construction, so a
 * newer guard drops what an older one recorded. The fatal handler throws FatalStop for
 * EXPECT_FATAL to catch. statusLineShown then folds the recorded calls into the texts a user would
 * see.
 */
#include "engine/support/seam_recorder.h"

#include <gtest/gtest.h>

#include <ctime>

namespace testing_support {

namespace {

std::vector<StatusLineCall> recorded;
bool cancelPending = false;

// The recorded progress is the value passed in, before any cancel rewrites it.
void recordMessage(std::string_view text, int& progress) {
    recorded.push_back({std::string(text), progress, std::chrono::steady_clock::now(),
                        std::this_thread::get_id(),
                        static_cast<double>(std::clock()) / CLOCKS_PER_SEC});
    // Only a text starting with '/' is cancelled, and clearing the flag limits it to the first
    // such call.
    if (cancelPending && !text.empty() && text.front() == '/') {
        cancelPending = false;
        progress = -99;
    }
}

void throwFatal(std::string_view text) {
    throw FatalStop(std::string(text));
}

}  // namespace

// A progress of 0 opens a bar; later calls with the same text and positive progress only raise its
// percent; any other call closes it. For ("Expected prob", 0), ("Expected prob", 40), ("Expected
// prob", 100), ("Done", 3) the result is "Expected prob 0-100", "Done 3".
std::vector<std::string> statusLineShown(const std::vector<StatusLineCall>& calls) {
    std::vector<std::string> shown;
    std::string bar;
    int percent = -1;
    const auto close = [&] {
        if (!bar.empty()) shown.push_back(bar + " 0-" + std::to_string(percent));
        bar.clear();
    };
    for (const auto& call : calls) {
        EXPECT_EQ(call.thread, std::this_thread::get_id()) << call.text;
        if (call.progress > 0 && call.text == bar) {
            // Percents within a bar must rise strictly.
            EXPECT_GT(call.progress, percent) << call.text;
            percent = call.progress;
            continue;
        }
        close();
        if (call.progress == 0) {
            bar = call.text;
            percent = 0;
        } else {
            // A non-zero call that does not continue the open bar is shown alone with its
            // progress.
            shown.push_back(call.text + " " + std::to_string(call.progress));
        }
    }
    // A bar still open at the end is shown too.
    close();
    return shown;
}

// The handlers in force are saved before these are installed, so the destructor can restore them.
ScopedEngineSeam::ScopedEngineSeam()
    : previousMessage_(engine_seam::currentMessageHandler()),
      previousFatal_(engine_seam::currentFatalHandler()) {
    recorded.clear();
    cancelPending = false;
    engine_seam::setMessageHandler(recordMessage);
    engine_seam::setFatalHandler(throwFatal);
}

ScopedEngineSeam::~ScopedEngineSeam() {
    engine_seam::setMessageHandler(previousMessage_);
    engine_seam::setFatalHandler(previousFatal_);
}

const std::vector<StatusLineCall>& ScopedEngineSeam::calls() const {
    return recorded;
}

void ScopedEngineSeam::cancelNextCancellable() {
    cancelPending = true;
}

ScopedEngineClock::ScopedEngineClock(engine_seam::ClockHandler clock)
    : previous_(engine_seam::currentClockHandler()) {
    engine_seam::setClockHandler(clock);
}

ScopedEngineClock::~ScopedEngineClock() {
    engine_seam::setClockHandler(previous_);
}

}  // namespace testing_support
