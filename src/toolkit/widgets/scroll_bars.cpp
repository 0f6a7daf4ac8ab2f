// SCRBOX, DRWSCROLL, DRAWSLIDER, RESCRL, HISCROLL, INSCROLL.
//
// The track lies between the two step buttons of the column; the slider's
// share of it is visible / max(total, visible), its place first's share of
// the items that do not fit. A drag moves q by the slider's displacement in
// units of the free track, a press in the track jumps in proportion to where
// it lies between the track's end and the slider.
#include "toolkit/scroll_bars.h"

#include <algorithm>

#include "toolkit/alerts.h"
#include "toolkit/drawing.h"
#include "toolkit/modal_loop.h"
#include "toolkit/screen_startup.h"
#include "toolkit_state.h"
#include "widget_metrics.h"

namespace IOTOOLSINC {
// SCRBOX sets the track and DRAWSLIDER sets the slider. RESCRL reads both, so these three must run
// in that order for the bar in use.
ScreenRect scrollTrack;
ScreenRect scrollSlider;
namespace {
void resetScrollBar() {
    scrollTrack = {};
    scrollSlider = {};
}
const toolkit::detail::RegisteredReset scrollBarReset{toolkit::detail::widgetLayerResets(),
                                                      &resetScrollBar};
}  // namespace
}  // namespace IOTOOLSINC

using namespace toolkit;
using namespace toolkit::detail;
using IOTOOLSINC::scrollSlider;
using IOTOOLSINC::scrollTrack;

namespace {

// The box is one character height tall and two character widths wide, with its top at the baseline
// minus the ascent.
ScreenRect buttonBox(const ScreenPoint& position) {
    const Metrics m = metrics();
    return {position.y - m.a, position.x, position.y - m.a + m.h, position.x + 2 * m.w};
}

}  // namespace

void DRWSCROLL(const ScreenPoint& position, std::string_view direction) {
    const Metrics m = metrics();
    const ScreenRect box = buttonBox(position);
    // The arrow's points are fractions of the height. With h 15 for an up arrow, the tail is 3
    // above the bottom, the tip 3 below the top, and the barbs end 9 below the top.
    const int c = (box.left + box.right) / 2;
    int tail = 0, tip = 0, head = 0;
    if (direction == "U") {
        tail = box.bottom - m.h / 5;
        tip = box.top + m.h / 5;
        head = box.top + 3 * m.h / 5;
    } else if (direction == "D") {
        tail = box.top + m.h / 5;
        tip = box.bottom - m.h / 5;
        head = box.bottom - 3 * m.h / 5;
    } else {
        FATAL_ERROR("f-drwscroll/Invalid string");
    }
    RECPLT(0, box);
    PLOT(tail, c, 1);
    PLOT(tip, c, 0);
    PLOT(head, c - m.w / 2, 0);
    PLOT(tip, c, 1);
    PLOT(head, c + m.w / 2, 0);
}

// The down button sits at the bottom-right corner of rect and the up button at its top-right. The
// track fills the column between them, one pixel inside each button.
void SCRBOX(const ScreenRect& rect, ScreenPoint& down, ScreenPoint& up) {
    const Metrics m = metrics();
    down = ScreenPoint{rect.bottom, rect.right};
    up = ScreenPoint{rect.top, rect.right};
    DRWSCROLL(down, "D");
    DRWSCROLL(up, "U");
    const ScreenRect frame{rect.top - m.a - 1, rect.left, rect.bottom - m.a + m.h + 1,
                           rect.right - 1};
    RECPLT(0, frame);
    const int column = frame.right + 2 * m.w + 2;
    PLOT(frame.top, frame.right, 1);
    PLOT(frame.top, column, 0);
    PLOT(frame.bottom, column, 0);
    PLOT(frame.bottom, frame.right - 1, 0);
    const int header = frame.top + 5 * m.h / 4;
    PLOT(header, frame.left, 1);
    PLOT(header, frame.right - 1, 0);
    scrollTrack = ScreenRect{up.y - m.a + m.h + 1, rect.right + 1, down.y - m.a - 1,
                             rect.right + 2 * m.w - 1};
}

// With a track height of 100, total 50 and visible 10: c is 50 and excess is 40, so the slider is
// 20 tall. first 1 puts it at the top and first 41 at offset 80, the bottom. When total is no more
// than visible, the slider fills the track.
void DRAWSLIDER(int first, int total, int visible) {
    RECPLT(1, scrollTrack);
    const int h = scrollTrack.bottom - scrollTrack.top;
    const int excess = std::max(0, total - visible);
    const int c = std::max(total, visible);
    scrollSlider = scrollTrack;
    if (excess > 0) {
        scrollSlider.top = scrollTrack.top + (((c - visible) * h / c) * (first - 1)) / excess;
        scrollSlider.bottom = scrollSlider.top + visible * h / c;
    }
    RECPLT(2, scrollSlider);
}

void HISCROLL(const ScreenPoint& position) {
    RECPLT(2, buttonBox(position));
}

// A press inside the button flashes it and returns true.
bool INSCROLL(const ScreenPoint& position, const ScreenPoint& point) {
    const ScreenRect box = buttonBox(position);
    if (!INSIDE(point, box)) return false;
    MFLASH(1, box);
    return true;
}

// q runs from 1 to r. stepped reports a step button press and jumped a slider drag or track press
// that changed q. A track press and a step button can both act on the same point.
void RESCRL(bool& stepped, bool& jumped, const ScreenPoint& point, int& q, int r,
            const ScreenPoint& back, const ScreenPoint& forward) {
    stepped = false;
    jumped = false;
    const int before = q;
    const int trackHeight = scrollTrack.bottom - scrollTrack.top;
    const int sliderHeight = scrollSlider.bottom - scrollSlider.top;
    if (INSIDE(point, scrollSlider)) {
        // A slider that fills the track has nowhere to go.
        if (r > 1 && trackHeight > sliderHeight) {
            // The drag is clamped so the slider's outline never leaves the track.
            const int upMost = -(scrollSlider.top - scrollTrack.top);
            const int downMost = scrollTrack.bottom - scrollSlider.bottom;
            int dy = 0;
            auto outline = [&] {
                RECPLT(0, ScreenRect{scrollSlider.top + dy, scrollSlider.left,
                                     scrollSlider.bottom + dy, scrollSlider.right});
            };
            // The outline is drawn in mode 2 for the whole drag, and each position is drawn a
            // second time before dy changes.
            PLTMDE(2);
            outline();
            // Nobody to answer lets go where the press was.
            ModalLoop drag;
            auto follow = [&](Event& e) {
                const int moved = std::clamp(e.point.y - point.y, upMost, downMost);
                if (moved != dy) {
                    outline();
                    dy = moved;
                    outline();
                }
                return e.type == EventCode::Release ? Step::Leave : Step::Stay;
            };
            drag.onRelease(follow).onOther(follow);
            drag.run();
            outline();
            PLTMDE(0);
            // Single precision, halves away from zero.
            const float steps = static_cast<float>(dy) * static_cast<float>(r) /
                                static_cast<float>(trackHeight - sliderHeight);
            q = std::clamp(q + nearestInt(steps), 1, r);
            jumped = q != before;
        }
    } else if (INSIDE(point, scrollTrack) && r >= 2) {
        // Above the slider, the jump scales q by the press's share of the gap to the track top.
        // With track top 0, slider top 40 and q 10, a press at 20 gives 5. Below the slider, it
        // moves toward r by the share of the gap to the track bottom.
        int g = q;
        if (point.y < scrollSlider.top) {
            g = nearestInt(static_cast<float>(point.y - scrollTrack.top) * static_cast<float>(q) /
                           static_cast<float>(scrollSlider.top - scrollTrack.top));
        } else {
            g = q + nearestInt(static_cast<float>(point.y - scrollSlider.bottom) *
                               static_cast<float>(r - q) /
                               static_cast<float>(scrollTrack.bottom - scrollSlider.bottom));
        }
        q = std::clamp(g, 1, r);
        jumped = q != before;
    }
    if (jumped) {
        // HISCROLL is called only for a button whose end-of-range state changed, that is, q
        // reaching or leaving 1 or r.
        if ((before == 1) != (q == 1)) HISCROLL(back);
        if ((before == r) != (q == r)) HISCROLL(forward);
    }
    if (r < 2) return;
    const int from = q;
    // Back steps only from above 1 and forward only from below r.
    if (from > 1 && INSCROLL(back, point)) {
        q = from - 1;
        stepped = true;
    } else if (from < r && INSCROLL(forward, point)) {
        q = from + 1;
        stepped = true;
    }
    if (stepped) {
        if ((from == 1) != (q == 1)) HISCROLL(back);
        if ((from == r) != (q == r)) HISCROLL(forward);
    }
}
