// Screen start-up and small drawing services shared by the widgets, forms
// and plots.
#pragma once

#include <string_view>

#include "toolkit/screen_types.h"

namespace IOTOOLSINC {
// True until INITSCREEN has run once.
extern bool screenStartPending;
}  // namespace IOTOOLSINC

// The window layer's start-up hook; does nothing.
void STARTUP();
// The drawing state's start-up, once a run: default colours, the large font,
// the pen, the device table, then the record/playback check.
void INITSCREEN();
// The same start-up under its other name.
void INITMYWINDOW();
// FontSize 0 small or 1 large becomes current with its line spacing.
void FNTSPC(int size);
// Position (from 1) of the last non-blank character; 0 when blank.
int NCHAR(std::string_view text);
bool INSIDE(const ScreenPoint& point, const ScreenRect& rect);
// Plotting symbol 1 to 13 of the given size (pixels across) at (y, x).
void SYMBOL(int id, int y, int x, int size);
// The symmetric points of one midpoint-circle step; with fill, spans.
void PLTCIRCLEPTS(int yc, int xc, int dx, int dy, bool fill);
// Waits until the clock has moved more than n ticks.
void WAIT(int n);
void MFLASH(int n, const ScreenRect& rect);
