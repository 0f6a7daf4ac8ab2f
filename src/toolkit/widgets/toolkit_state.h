// The resets of the state parts of the toolkit keep between calls in their own
// files; resetToolkitState (window_start.h) calls them all. A part that keeps
// new state adds its reset here and to resetToolkitState.
#pragma once

namespace toolkit::detail {

void resetStatusLine();
void resetTextEditor();
void resetOutputDevices();
void resetPointer();
void resetFileUnits();
void resetTextViewers();
void resetMenuPages();

}  // namespace toolkit::detail
