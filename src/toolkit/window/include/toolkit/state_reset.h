// State a test can put back. Each file that keeps state between calls
// registers the reset of that state beside it, in its layer's list, and the
// layer's reset runs the list: a new piece of state is reset as soon as it is
// written, with no list elsewhere to keep up. resetToolkitState
// (window_start.h) resets the layers above the window layer, then the window
// layer itself.
#pragma once

#include <vector>

namespace toolkit::detail {

using StateReset = void (*)();

class StateResetList {
  public:
    void add(StateReset reset) { resets_.push_back(reset); }
    void resetAll() const {
        for (StateReset reset : resets_) reset();
    }

  private:
    std::vector<StateReset> resets_;
};

// Registers a reset as the program loads; one at namespace scope beside the
// state it puts back. The resets of one list must not depend on their order.
struct RegisteredReset {
    RegisteredReset(StateResetList& list, StateReset reset) { list.add(reset); }
};

// The window layer's list.
StateResetList& windowLayerResets();

}  // namespace toolkit::detail
