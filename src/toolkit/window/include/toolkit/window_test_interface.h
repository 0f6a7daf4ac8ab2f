// What tests reach inside the window layer and the program itself never
// calls: the one reset of every state the toolkit keeps between calls and a
// look at every event handed out. The widgets' test_interface.h adds theirs.
#pragma once

#include "toolkit/screen_types.h"

namespace toolkit::test_interface {

// Puts every state the toolkit keeps between calls back to how the program
// starts: the window layer's (drawing state, colours, devices, saved areas,
// the pointer), then the widgets' (recording, the dialog history, caret,
// status line, the editor's clip, output devices, file numbers, menu keys,
// the event observer, ...), each through its layer's reset (state_reset.h).
// Tests then start the window layer again (MYWINSTART, INITSCREEN).
void resetToolkitState();

// Sees every event NXTEVT hands out (for tests that compare a recorded run
// with its replay); nullptr for none.
using EventObserver = void (*)(int type, const ScreenPoint& position, int key);
void setEventObserver(EventObserver observer);

}  // namespace toolkit::test_interface
