// The window the dialogs and plot windows stand on, which each draws again
// behind itself after a redraw event: the main window, or the start page
// while it is on show. Each window sets itself here as it is drawn first, so
// that no dialog names the window it stands on.
#pragma once

#include <functional>

namespace NIVRAGUIMOD::detail {

// The drawing of the window behind; an empty one draws nothing.
void setWindowBehind(const std::function<void()>& draw);

// Draws the window behind a dialog again.
void drawWindowBehind();

// A plot window's answer to a redraw event: the screen saved under it put
// back and the window behind drawn whole, at its size now (a window made
// larger shows its menu bar and caption across the new width). The plot then
// saves the screen under itself anew, so that a move or Close puts back the
// window as it is now, and draws itself.
void drawWindowBehindPlot();

}  // namespace NIVRAGUIMOD::detail
