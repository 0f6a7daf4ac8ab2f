// Curves, symbols and clipping in a plot panel's data area.
//
// A point is drawn when y > the panel's missingValue and x lies in the drawn
// x range widened by 1e-6 of each end's magnitude; drawn by itself its y is
// clamped into the drawn y range. A segment is drawn when both ends have y
// above missingValue, clipped to the data area by DRAWCLIPLINE.
#pragma once

#include <string_view>

#include "forms/dialog_helpers.h"
#include "forms/plot_panel.h"
#include "toolkit/screen_types.h"

namespace PLOTUTILSMOD {

// Draws the curve: symbols (curveStyle 0) or a solid (1) or dotted (-1)
// clipped polyline with symbols at the ends; zColour colours each point from
// its z through the palette. The caller sets the colour otherwise.
void DRAWCURVE(MYPLOTTYPE& panel, const MYCURVTYPE& curve, bool zColour = false);

// Clips the segment p1-p2 to 0 <= y <= height, 0 <= x <= width (points
// relative to the data area's top-left corner): c1, c2 the visible part,
// status 0, or status -1 when nothing is visible.
void DRAWCLIPLINE(int width, int height, const ScreenPoint& p1, const ScreenPoint& p2,
                  ScreenPoint& c1, ScreenPoint& c2, int& status);

// The curve's symbol (the toolkit's SYMBOL strokes) at pixel (y, x) in the
// foreground colour; the pen ends at (y, x). A symbolId above 13 stops the
// program.
void DRAWSYMBOL(const MYCURVTYPE& curve, int y, int x);

// Point k (from 1) of a curve whose points arrive one by one: a PLOT with
// the pen to it and its symbol.
void DRAWNEXTPOINT(MYPLOTTYPE& panel, const MYCURVTYPE& curve, int k, int pen);
// The clipped segment from point k - 1 to point k and the symbol at its end.
void DRAWNEXTLINE(MYPLOTTYPE& panel, const MYCURVTYPE& curve, int k);

// A pen move to (y1, x1) and a line to (y2, x2): the dialogs' own.
using IOTOOLSLIB::DRAWLINE;

// The palette as a column of squares at the right of the data area, highest
// entry on top, with the text turned beside it.
void DRAWGRADEDLEGEND(const MYPLOTTYPE& panel, std::string_view text);

}  // namespace PLOTUTILSMOD
