// The event loop of the start page and of the main window, on the toolkit's
// modal loop: every event goes into the shared event record and is turned into
// a menu choice there.
#pragma once

#include <functional>

namespace NIVRAGUIMOD::detail {

// choose(menu, item) acts on a menu choice and returns true when the window
// must be drawn again; a redraw event draws it again too. Never returns: when nobody can
// answer (the headless twin with its script used up) the program ends.
[[noreturn]] void runMenuLoop(const std::function<bool(int menu, int item)>& choose,
                              const std::function<void()>& draw);

}  // namespace NIVRAGUIMOD::detail
