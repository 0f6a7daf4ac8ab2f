// Fills the engine's seam for a test: status-line calls are recorded, and the
// fatal stop throws FatalStop carrying the exact text, so tests can assert it.
// Each guard puts back the handlers it found when its scope ends.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/ui_seam.h"

namespace testing_support {

struct FatalStop : std::runtime_error {
    explicit FatalStop(const std::string& text) : std::runtime_error(text) {}
};

struct StatusLineCall {
    std::string text;
    int progress;
    // When it was made and on which thread; cpu is the process's processor
    // time in seconds then, which a machine busy with other work leaves alone.
    std::chrono::steady_clock::time_point at;
    std::thread::id thread;
    double cpu;
};

// The status line as its texts in order, a bar as its text and the percent
// it ended at ("Expected prob 0-100"), a text alone as itself and its
// progress: what every thread count must show alike (the percents a bar
// passes on the way depend on how the threads share the work). Fails the
// test where a call is not this thread's or a bar shrinks.
std::vector<std::string> statusLineShown(const std::vector<StatusLineCall>& calls);

class ScopedEngineSeam {
  public:
    ScopedEngineSeam();
    ~ScopedEngineSeam();
    ScopedEngineSeam(const ScopedEngineSeam&) = delete;
    ScopedEngineSeam& operator=(const ScopedEngineSeam&) = delete;

    const std::vector<StatusLineCall>& calls() const;
    // Makes the next status-line call with a Cancel box write -99 back.
    void cancelNextCancellable();

  private:
    engine_seam::MessageHandler previousMessage_;
    engine_seam::FatalHandler previousFatal_;
};

// A fixed clock for the engine's reports while in scope.
class ScopedEngineClock {
  public:
    explicit ScopedEngineClock(engine_seam::ClockHandler clock);
    ~ScopedEngineClock();
    ScopedEngineClock(const ScopedEngineClock&) = delete;
    ScopedEngineClock& operator=(const ScopedEngineClock&) = delete;

  private:
    engine_seam::ClockHandler previous_;
};

}  // namespace testing_support

// Runs a statement that must end in the fatal stop and checks its exact text.
#define EXPECT_FATAL(statement, text)                                        \
    do {                                                                     \
        try {                                                                \
            statement;                                                       \
            ADD_FAILURE() << "expected the fatal stop \"" << (text) << "\""; \
        } catch (const ::testing_support::FatalStop& stop) {                 \
            EXPECT_EQ(std::string(stop.what()), std::string(text));          \
        }                                                                    \
    } while (0)
