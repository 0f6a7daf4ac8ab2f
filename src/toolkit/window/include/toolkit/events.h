// Window events, pulled one at a time: an EventCode, a ScreenPoint and a
// KeyCode. F12 ends the program from any loop.
#pragma once

#include "toolkit/screen_types.h"

// Waits for the next event; the 10 ms timer makes it return null events
// (type 0) while the user does nothing.
void NEXTEVENT(int& type, ScreenPoint& position, int& key);
// As NEXTEVENT without waiting: type 0 at the last event position, key
// unchanged, when nothing is pending.
void PEEKNEXTEVENT(int& type, ScreenPoint& position, int& key);
void WINNEXTEVENT(int& type, ScreenPoint& position, int& key, bool peek);
// The window layer's start-up hook; does nothing.
void STARTUP();
