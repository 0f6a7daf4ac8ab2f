// The small operations every widget rests on: rectangle shrinking, the
// text-field hit test and the upper-case fold of one character code; with
// them the event fetch that honours recording and playback (NXTEVT, in
// events.h).
#pragma once

#include <span>
#include <string_view>

#include "toolkit/events.h"
#include "toolkit/screen_types.h"

// Moves all four sides inwards by d pixels (outwards for a negative d).
void ADJRECT(ScreenRect& rect, int d);
// The number (1 to n) of the first text-field box that holds the point, 0 for none.
void INBOX(const ScreenPoint& point, int n, std::span<const ScreenPoint> positions,
           std::span<const int> widths, int& index);
// The character code with a to z folded to A to Z.
int UPPER(int character);

namespace toolkit::detail {

// The text-field box of a text position and a width of n characters in the
// current font metrics; TXTBOX frames it and INBOX hit-tests it.
ScreenRect textFieldBox(const ScreenPoint& position, int n);

// The frame of a modal box: erases the box, outlines it, outlines it again one
// pixel in, and outlines and returns the inside three pixels in.
ScreenRect drawDialogFrame(const ScreenRect& box);

}  // namespace toolkit::detail
