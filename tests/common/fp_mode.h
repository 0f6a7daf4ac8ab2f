// The floating-point mode the application runs in: overflow, division by zero
// and invalid operations trap; underflow and inexact results are quiet;
// rounding to nearest; denormals kept. Every test program runs in it, so a NaN
// or an infinity born in the engine stops the test where it is made.
#pragma once

#include <cfenv>

namespace testing_support {

inline constexpr int kTrappedExceptions = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

void setApplicationFloatingPointMode();

// For tests that feed NaN or infinity on purpose.
class ScopedNoTraps {
  public:
    ScopedNoTraps() : saved_(fegetexcept()) {
        feclearexcept(FE_ALL_EXCEPT);
        fedisableexcept(FE_ALL_EXCEPT);
    }
    ~ScopedNoTraps() {
        feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(saved_);
    }
    ScopedNoTraps(const ScopedNoTraps&) = delete;
    ScopedNoTraps& operator=(const ScopedNoTraps&) = delete;

  private:
    int saved_;
};

}  // namespace testing_support
