// Floating-point traps held over one computation whose intermediate values may
// pass the range of a double for inputs no flood record has; the caller checks
// the result (std::isfinite) and decides. On leaving, the mode and the flags
// are as before: nothing raised inside is reported.
#pragma once

#include <cfenv>

namespace engine::detail {

class HeldTraps {
  public:
    HeldTraps() { feholdexcept(&saved_); }
    ~HeldTraps() { fesetenv(&saved_); }
    HeldTraps(const HeldTraps&) = delete;
    HeldTraps& operator=(const HeldTraps&) = delete;

    // The environment held (the caller's, trapping), for a call inside the
    // computation that must trap as everywhere else.
    const fenv_t& callers() const { return saved_; }

  private:
    fenv_t saved_;
};

}  // namespace engine::detail
