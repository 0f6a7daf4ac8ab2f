// A vertical scroll bar beside a list drawn with the toolkit: a step button
// at each end of a button column and a slider in the track between them.
//
// Positions q run from 1 to r; the back button (q - 1) is shown inverted at
// q = 1 and the forward button (q + 1) at q = r. A step button of a text
// position (y, x) is the box (y - ascent, x, y - ascent + charh, x + 2 charw).
#pragma once

#include <string_view>

#include "toolkit/screen_types.h"

namespace IOTOOLSINC {
// The track SCRBOX set last and the slider DRAWSLIDER drew last.
extern ScreenRect scrollTrack;
extern ScreenRect scrollSlider;
}  // namespace IOTOOLSINC

// Frames the list area rect (top and bottom the baselines of its first and
// last row, in text positions) with a button column on its right; down and up
// receive the step buttons' positions, and the track is set.
void SCRBOX(const ScreenRect& rect, ScreenPoint& down, ScreenPoint& up);
// One step button with its arrow: direction "U" or "D".
void DRWSCROLL(const ScreenPoint& position, std::string_view direction);
// The slider for items first.. of total, visible of them shown at once.
void DRAWSLIDER(int first, int total, int visible);
// One left press at point on the bar: a slider drag, a jump by a press in the
// track, or a step by a button, moving q within 1..r.
void RESCRL(bool& stepped, bool& jumped, const ScreenPoint& point, int& q, int r,
            const ScreenPoint& back, const ScreenPoint& forward);
// Inverts a step button.
void HISCROLL(const ScreenPoint& position);
// True, after flashing the button, when point lies in it.
bool INSCROLL(const ScreenPoint& position, const ScreenPoint& point);
