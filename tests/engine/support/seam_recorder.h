// Fills the engine's seam for a test: status-line calls are recorded, and the
// fatal stop throws FatalStop carrying the exact text, so tests can assert it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

struct FatalStop : std::runtime_error {
    explicit FatalStop(const std::string& text) : std::runtime_error(text) {}
};

struct StatusLineCall {
    std::string text;
    int progress;
};

class ScopedEngineSeam {
  public:
    ScopedEngineSeam();
    ~ScopedEngineSeam();
    ScopedEngineSeam(const ScopedEngineSeam&) = delete;
    ScopedEngineSeam& operator=(const ScopedEngineSeam&) = delete;

    const std::vector<StatusLineCall>& calls() const;
    // Makes the next status-line call with a Cancel box write -99 back.
    void cancelNextCancellable();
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
