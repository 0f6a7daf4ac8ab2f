// NXTEVT, ADJRECT, INBOX, UPPER, CHECKOPENSTATUS.
#include "toolkit/widget_groundwork.h"

#include <algorithm>
#include <string>

#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/drawing.h"
#include "toolkit/record_playback.h"
#include "toolkit/text_printing.h"
#include "toolkit_state.h"
#include "widget_metrics.h"

namespace {
toolkit::detail::EventObserver observer = nullptr;
}  // namespace

void NXTEVT(int& type, ScreenPoint& position, int& key) {
    if (RecordPlaybackMode == 1) {
        QV_PLAYBACK(type, position, key);
    } else {
        NEXTEVENT(type, position, key);
        if (RecordPlaybackMode == -1) QV_RECORD(type, position, key);
    }
    if (observer) observer(type, position, key);
}

void ADJRECT(ScreenRect& rect, int d) {
    rect.top += d;
    rect.left += d;
    rect.bottom -= d;
    rect.right -= d;
}

namespace toolkit::detail {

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

void setEventObserver(EventObserver o) {
    observer = o;
}
const RegisteredReset eventObserverReset{widgetLayerResets(), [] { setEventObserver(nullptr); }};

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
    index = 0;
    for (int k = 0; k < n; ++k) {
        if (INSIDE(point, toolkit::detail::textFieldBox(positions[k], widths[k]))) {
            index = k + 1;
            return;
        }
    }
}

int UPPER(int character) {
    return (character >= 'a' && character <= 'z') ? character - ('a' - 'A') : character;
}

void CHECKOPENSTATUS(std::string_view text, int unit) {
    if (!FILEUNITS::INQUIRE(unit)) return;
    // The text and the number in three columns, in 50 characters.
    const std::string message = textio::padTo(std::string(text) + textio::fieldI(unit, 3), 50);
    int choice = 0;
    GETDIALOG(toolkit::detail::formatAlertText(message), ";", 0.2f, 0.2f, choice);
    // An internal fault: the program must not end as if it had succeeded.
    toolkit::detail::endProgram(1);
}
