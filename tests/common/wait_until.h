// The one wait of the tests: a condition polled until it holds or a deadline
// passes, a few milliseconds between two looks (or a call of pump, which
// keeps a window's events or a clipboard served meanwhile). No test sleeps for
// a fixed time.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

inline void pollingStep() {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::seconds deadline = std::chrono::seconds(60),
                      const std::function<void()>& pump = {}) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        if (pump)
            pump();
        else
            pollingStep();
    }
    return condition();
}

}  // namespace testing_support
