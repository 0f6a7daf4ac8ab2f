// ADJRECT, INBOX, UPPER and the frame of a modal box.
#include "toolkit/widget_groundwork.h"

#include <algorithm>
#include <string>

#include "toolkit/drawing.h"
#include "widget_metrics.h"

// A positive d shrinks the rectangle by d pixels on every side and a negative d grows it; e.g.
// {10, 10, 50, 90} with d = 3 becomes {13, 13, 47, 87}.
void ADJRECT(ScreenRect& rect, int d) {
    rect.top += d;
    rect.left += d;
    rect.bottom -= d;
    rect.right -= d;
}

namespace toolkit::detail {

// Erases the box, outlines it, then outlines it again one pixel in and three pixels in. The
// rectangle three pixels in is returned as the area for the box's content.
ScreenRect drawDialogFrame(const ScreenRect& box) {
    RECPLT(1, box);
    RECPLT(0, box);
    ScreenRect frame = box;
    ADJRECT(frame, 1);
    RECPLT(0, frame);
    ScreenRect inner = box;
    ADJRECT(inner, 3);
    RECPLT(0, inner);
    return inner;
}

// With w = 8, a = 10, h = 14, position (100, 50) and n = 5 the box is top 89, left 44, bottom 105,
// right 44 + 12 + 40 = 96.
ScreenRect textFieldBox(const ScreenPoint& position, int n) {
    const Metrics m = metrics();
    ScreenRect box;
    box.top = position.y - m.a - 1;
    box.left = position.x - (3 * m.w) / 4;
    box.bottom = position.y - m.a + m.h + 1;
    box.right = box.left + (3 * m.w) / 2 + n * m.w;
    return box;
}

}  // namespace toolkit::detail

void INBOX(const ScreenPoint& point, int n, std::span<const ScreenPoint> positions,
           std::span<const int> widths, int& index) {
    // index is from 1; it stays 0 when no field holds the point, and the first matching field
    // wins.
    index = 0;
    for (int k = 0; k < n; ++k) {
        if (INSIDE(point, toolkit::detail::textFieldBox(positions[k], widths[k]))) {
            index = k + 1;
            return;
        }
    }
}

// Only ASCII a to z change; every other value passes through unchanged.
int UPPER(int character) {
    return (character >= 'a' && character <= 'z') ? character - ('a' - 'A') : character;
}
