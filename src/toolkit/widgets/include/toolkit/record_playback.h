// Recording and playback of user events through a "DemoNN.pbk" file in the
// current folder. CHECK_PLAYBACK decides the mode once at start-up; every
// event fetch of the toolkit then records into the file or replays from it.
//
// The file: a header line ("Record" waits to be recorded into, "Playback" is
// replayed), then one line per event (I1,2I4,I3): type, y, x, key. An
// annotation (F6 while recording) is an event line of type 5 followed by its
// text in 60 characters; playback shows it on the bottom line.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/screen_types.h"

// A RecordingMode (-1 recording, 0 live, 1 playback); set only by
// CHECK_PLAYBACK.
extern int RecordPlaybackMode;
// Ticks of CLOCK waited before each replayed event (five times as many more
// before a key): 5 at the start, or what NIVRA_PLAYBACK_DELAY names (a test's
// replay; 0 waits for nothing).
extern int PlaybackDelay;

void CHECK_PLAYBACK();
// Called after every live event while recording; may turn it into a null event.
void QV_RECORD(int& type, ScreenPoint& position, int& key);
// Called instead of NEXTEVENT while playing back: the next recorded event.
void QV_PLAYBACK(int& type, ScreenPoint& position, int& key);
// The comment display and the annotation input, free-standing.
void PUTANNOTATION(std::string_view text);
void GETANNOTATION(std::string& text);

namespace toolkit::detail {

// One event line of the record file: (I1,2I4,I3). A key too wide for its
// three columns is written at its own width in place of the asterisks a fixed
// field would show, so that every key reads back; all other lines keep the
// fixed layout.
std::string formatEventLine(int type, int y, int x, int key);
// Reads an event line written by formatEventLine (or by the fixed layout);
// false when the line cannot be read.
bool parseEventLine(std::string_view line, int& type, int& y, int& x, int& key);

// Records an event that a reader consumed whatever it was (the status line's
// Cancel check): moves and other events that are not recorded otherwise are
// written as null events, so that the replay consumes one line there too.
void recordEventAlways(int& type, ScreenPoint& position, int& key);

// Closes the record file and returns to live mode, so that a test can start again.
void resetRecordPlayback();

}  // namespace toolkit::detail
