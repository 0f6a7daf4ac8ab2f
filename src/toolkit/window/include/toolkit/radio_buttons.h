// Radio buttons and circles (midpoint method).
#pragma once

#include "toolkit/screen_types.h"

// A radio button for a text position (y a baseline, x the circle's centre).
void BUTTON(const ScreenPoint& position, bool selected);
bool INBUT(const ScreenPoint& position, const ScreenPoint& point);
void DRWCIRCLE(int cy, int cx, int r, bool fill);
