// MESSAGE, MESSAGEFUNC, PEEKNXTEVT.
//
// The Cancel check reads one event per call through the modal loop's peek. It
// reads it in playback as well (from the record file) and, while recording,
// writes every event it read, so that a replay hands each loop the events that
// loop had during the recording.
#include "toolkit/status_line.h"

#include <algorithm>
#include <string>

#include "toolkit/modal_loop.h"
#include "toolkit/record_playback.h"
#include "toolkit/test_interface.h"
#include "toolkit_state.h"
#include "widget_metrics.h"

namespace toolkit::detail {

namespace {

StatusLineState state;
constexpr std::size_t kCompositionLength = 120;
constexpr int kBarCharacters = 20;

}  // namespace

void resetStatusLine() {
    state = {};
}
const RegisteredReset statusLineReset{widgetLayerResets(), &resetStatusLine};

}  // namespace toolkit::detail

const toolkit::detail::StatusLineState& toolkit::test_interface::statusLineState() {
    return detail::state;
}

using namespace toolkit;
using namespace toolkit::detail;

void MESSAGE(std::string_view text, int& progress) {
    MESSAGEFUNC(text, progress, false, false);
}

void MESSAGEFUNC(std::string_view text, int& progress, bool redrawTextOnly, bool forceRedraw) {
    // The line: in full (strip, separator, message, Cancel box, bar frame)
    // when progress is below 1 or full is asked, then the bar's advance.
    // False when progress -999 asks for the text alone.
    auto draw = [&](bool full) {
        const Metrics m = metrics();
        if (progress < 1 || full) {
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
            if (progress == 0 || full) {
                const int left = (n + 4) * m.wb;
                RECPLT(0, {2, left, m.h + 2, left + kBarCharacters * m.wb});
                state.barOrigin = left + 1;
                state.filledEdge = left + 1;
            }
            if (progress == -999) return false;
        }
        if (progress >= 1) {
            // Bar advance: only ever lengthens the filled part.
            const int edge = state.barOrigin + ((kBarCharacters * m.wb - 2) * progress) / 100;
            if (edge > state.filledEdge + 1) {
                SETBACKCOLOUR(kBlack);
                RECPLT(1, {3, state.filledEdge, m.h + 2, edge});
                SETBACKCOLOUR(defaultBackground());
                state.filledEdge = edge;
            }
        }
        return true;
    };
    if (!draw(forceRedraw) || !state.cancelActive) return;

    // The Cancel check: one event, without waiting. A redraw draws the line
    // again in full and (unless only the text is wanted) reads on.
    ModalLoop cancelCheck(ModalLoop::Fetch::Peek);
    cancelCheck
        .onClick([&](Event& e) {
            if (INSIDE(e.point, state.cancelBox)) {
                MFLASH(kFlashTicks, state.cancelBox);
                progress = -99;
            }
            return Step::Leave;
        })
        .onRedraw([&](Event&) {
            if (redrawTextOnly) progress = -999;
            return draw(true) && state.cancelActive ? Step::Stay : Step::Leave;
        })
        .onOther([](Event&) { return Step::Leave; });
    cancelCheck.run();
}

void PEEKNXTEVT(int& type, ScreenPoint& position, int& key) {
    if (RecordPlaybackMode == RecordingMode::Live ||
        RecordPlaybackMode == RecordingMode::Recording) {
        PEEKNEXTEVENT(type, position, key);
        if (RecordPlaybackMode == RecordingMode::Recording) QV_RECORD(type, position, key);
    } else if (RecordPlaybackMode == RecordingMode::PlayingBack) {
        QV_PLAYBACK(type, position, key);
    }
}
