// The probability-plot window after a fit: the result curves over the gauged
// flows, with Close, Save, Copy, Rescale and Plot scale.
#pragma once

namespace NIVRAGUIMOD {

// A modal window with its top-left corner at (top, left); returns through
// Close. redraw: 0, or -1 when a redraw event came while it was open, so that
// the caller draws its own window again.
void DRAWPROBPLOT(int top, int left, int& redraw);

}  // namespace NIVRAGUIMOD
