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
// The next event: from the record file while playing back, else the next live
// one (also appended to the record file while recording). The recorder is the
// widgets' (window_hooks.h).
void NXTEVT(int& type, ScreenPoint& position, int& key);

namespace toolkit::detail {

// One event without waiting, kept in step between recording and playback:
// read from the record file while playing back and, while recording, written
// whatever it is, so that a replay hands a modal loop the events it had.
void peekRecordedEvent(int& type, ScreenPoint& position, int& key);
// True while events come from a playback file.
bool playingBack();

}  // namespace toolkit::detail
