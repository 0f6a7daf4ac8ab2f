// MESSAGE, MESSAGEFUNC, PEEKNXTEVT.
//
// The Cancel check reads one event per call. It reads it in playback as well
// (from the record file) and, while recording, writes every event it read, so
// that a replay hands each loop the events that loop had during the recording.
#include "toolkit/status_line.h"

#include <algorithm>
#include <string>

#include "toolkit/record_playback.h"
#include "widget_metrics.h"

namespace toolkit::detail {

namespace {

StatusLineState state;
constexpr std::size_t kCompositionLength = 120;
constexpr int kBarCharacters = 20;

// The Cancel check's event: one event without waiting, kept in step between
// recording and playback.
void readCancelEvent(int& type, ScreenPoint& position, int& key) {
    if (RecordPlaybackMode == 1) {
        QV_PLAYBACK(type, position, key);
        return;
    }
    PEEKNEXTEVENT(type, position, key);
    if (RecordPlaybackMode == -1) recordEventAlways(type, position, key);
}

}  // namespace

const StatusLineState& statusLineState() {
    return state;
}

}  // namespace toolkit::detail

using namespace toolkit::detail;

void MESSAGE(std::string_view text, int& progress) {
    MESSAGEFUNC(text, progress, false, false);
}

void MESSAGEFUNC(std::string_view text, int& progress, bool redrawTextOnly, bool forceRedraw) {
    bool force = forceRedraw;
    for (;;) {
        const Metrics m = metrics();
        bool checkCancel = true;
        if (progress < 1 || force) {
            // Full drawing: strip, separator, message, Cancel box, bar frame.
            RECPLT(1, {0, 0, m.h + 5, m.W});
            PLOT(m.h + 5, 0, 1);
            PLOT(m.h + 5, m.W, 0);
            int n = NCHAR(text);
            if (!text.empty() && text[0] == '/') {
                state.cancelActive = true;
                std::string composition = "Cancel   ";
                composition += text.substr(1);
                composition.resize(std::max(composition.size(), kCompositionLength), ' ');
                composition.resize(kCompositionLength);
                n += 8;
                PLOT(m.a + 2, 2 * m.wb, 1);
                TEXTM(composition, std::min<int>(n, kCompositionLength), 1);
                state.cancelBox = {3, m.wb, m.h + 5, 9 * m.wb};
                RECPLT(2, state.cancelBox);
            } else {
                state.cancelActive = false;
                PLOT(m.a + 2, 2 * m.wb, 1);
                TEXTM(text, n, 1);
            }
            if (progress == 0 || force) {
                const int left = (n + 4) * m.wb;
                RECPLT(0, {2, left, m.h + 2, left + kBarCharacters * m.wb});
                state.barOrigin = left + 1;
                state.filledEdge = left + 1;
            }
            if (progress < 1) {
                if (progress == -999) return;
                checkCancel = true;
            }
        }
        if (progress >= 1) {
            // Bar advance: only ever lengthens the filled part.
            const int edge = state.barOrigin + ((kBarCharacters * m.wb - 2) * progress) / 100;
            if (edge > state.filledEdge + 1) {
                SETBACKCOLOUR(2);
                RECPLT(1, {3, state.filledEdge, m.h + 2, edge});
                SETBACKCOLOUR(defaultBackground());
                state.filledEdge = edge;
            }
        }
        if (!checkCancel || !state.cancelActive) return;

        int type = 0, key = 0;
        ScreenPoint point;
        readCancelEvent(type, point, key);
        if (type == 1 && INSIDE(point, state.cancelBox)) {
            RECPLT(2, state.cancelBox);
            waitTicks(10);
            RECPLT(2, state.cancelBox);
            progress = -99;
            return;
        }
        if (type != 4) return;
        // A redraw: the line again, then (unless only the text is wanted) the
        // next event.
        force = true;
        if (redrawTextOnly) {
            progress = -999;
            redrawTextOnly = false;
        }
    }
}

void PEEKNXTEVT(int& type, ScreenPoint& position, int& key) {
    if (RecordPlaybackMode == 0 || RecordPlaybackMode == -1) {
        PEEKNEXTEVENT(type, position, key);
        if (RecordPlaybackMode == -1) QV_RECORD(type, position, key);
    } else if (RecordPlaybackMode == 1) {
        QV_PLAYBACK(type, position, key);
    }
}
