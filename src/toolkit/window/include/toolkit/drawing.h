// Drawing primitives: the pen, lines, dotted lines, rectangles in four modes,
// the two pen modes and the clearing of the drawing area. While PostScript
// output is active, PLOT, RECPLT and DSHLIN write to the plot file instead.
#pragma once

#include "toolkit/screen_types.h"

// Pen 0 draws a line from the pen position to (y, x) (horizontal and vertical
// lines include both end pixels, a slanted line leaves out its end pixel);
// any other pen only moves. The pen position becomes (y, x).
void PLOT(int y, int x, int pen);
void PENPOS(ScreenPoint& position);
// A dotted line in the foreground colour; the end pixel is not drawn.
void DSHLIN(int y1, int x1, int y2, int x2);
// PenMode: 0 copy, 2 invert.
void PLTMDE(int mode);
// RectangleMode: 0 outline, 1 erase, 2 invert, 3 hatch.
void RECPLT(int mode, const ScreenRect& rect);
// Erases the whole drawing area in the background colour.
void CLRSCR();
