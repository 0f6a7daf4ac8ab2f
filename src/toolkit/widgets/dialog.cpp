// GETDIALOG, BUTTON, INBUT, DRWCIRCLE.
//
// The dialog is laid out from the current font metrics each time it is drawn
// (at entry and after every redraw event), saves the area under itself once per
// drawing and puts it back before it redraws and before it returns.
#include "toolkit/dialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "toolkit/modal_loop.h"
#include "toolkit/radio_buttons.h"
#include "toolkit/test_interface.h"
#include "toolkit/widget_constants.h"
#include "toolkit/widget_groundwork.h"
#include "toolkit/window_hooks.h"
#include "toolkit_state.h"
#include "widget_metrics.h"

namespace toolkit::detail {

namespace {

// One record per GETDIALOG call for the test interface. GETDIALOG drops the oldest once
// kHistoryLength records exist, so at most 64 are kept.
std::vector<test_interface::DialogShown> history;

// A trimmed message longer than this is cut before it is split into lines.
constexpr std::size_t kMaxMessage = 511;
constexpr std::size_t kHistoryLength = 64;

struct Layout {
    std::vector<std::string> lines;
    std::vector<std::string> labels;
};

// Splits the message and the ButtonList, with the checks in the order the
// dialog makes them; a failing check ends the program with the fatal stop,
// reached through the window layer's hook since its alert is this dialog.
Layout layOut(std::string_view message, std::string_view buttons, std::size_t maxMessage) {
    // Each '&' ends a line, and the '&' appended to the buffer ends the last one, so "A&&B" gives
    // three lines with an empty middle one. The count is checked after every line, so the stop
    // comes as soon as MaxTitleLines is passed.
    Layout layout;
    std::string_view text = trimmed(message);
    if (text.size() > maxMessage) text = text.substr(0, maxMessage);
    if (!text.empty()) {
        std::string buffer(text);
        buffer += '&';
        std::string line;
        for (char c : buffer) {
            if (c == '&') {
                layout.lines.push_back(line);
                line.clear();
                if (layout.lines.size() > IOTOOLCONS::MaxTitleLines) {
                    stopWithAlert("f-dialog/More than maxtop title lines");
                }
            } else {
                line += c;
            }
        }
    }

    const std::string_view list = trimmed(buttons);
    // A list that is just ";" or any single character has no labels. Otherwise every ';' ends a
    // label, so "Yes;No;" gives Yes and No, while ";;" stops at its first empty label.
    if (list == ";" || list.size() == 1) return layout;
    std::string label;
    for (char c : list) {
        if (c == ';') {
            if (label.empty()) stopWithAlert("f-dialog/Dialog string empty");
            layout.labels.push_back(label);
            label.clear();
        } else {
            label += c;
        }
    }
    // An all-blank list reaches here with no labels and stops with this message, as does text left
    // after the last ';'.
    if (list.empty() || list.back() != ';') stopWithAlert("f-dialog/Dialog string must end with ;");
    if (layout.labels.size() > IOTOOLCONS::MaxDialogLabels)
        stopWithAlert("f-dialog/Too many buttons");
    return layout;
}

// The upper-cased first character; layOut guarantees that every label is non-empty.
int shortcutOf(const std::string& label) {
    return UPPER(static_cast<unsigned char>(label[0]));
}

}  // namespace

ChoiceBox drawChoiceBox(std::string_view message, std::string_view buttons, int Y, int X,
                        std::size_t maxMessage) {
    BELL();
    const Metrics m = metrics();
    const Layout layout = layOut(message, buttons, maxMessage);
    // The width is set by the longest label or by the longest line less 3, but is at least 4. For
    // example g = 10, wb = 8 and h = 16 give w = 15 * 8 + 8 = 128.
    int g = 4;
    for (const auto& line : layout.lines) g = std::max(g, static_cast<int>(line.size()) - 3);
    for (const auto& label : layout.labels) g = std::max(g, static_cast<int>(label.size()));
    const int nLines = static_cast<int>(layout.lines.size());
    const int nLabels = static_cast<int>(layout.labels.size());
    const int w = (g + 5) * m.wb + m.h / 2;
    const int h = 3 * m.h + (nLines + nLabels) * m.s;

    ChoiceBox shown;
    shown.labels = layout.labels;
    ScreenRect& box = shown.box;
    // The box reaches 3 pixels above and left of (Y, X). If it would come within 3 pixels of the
    // bottom or right screen edge, it is shifted back in and keeps its size.
    box = ScreenRect{Y - 3, X - 3, Y + h, X + w};
    if (box.bottom + 3 > m.H) {
        box.bottom = m.H - 3;
        box.top = m.H - h - 6;
    }
    if (box.right + 3 > m.W) {
        box.right = m.W - 3;
        box.left = m.W - w - 6;
    }
    // The alert of an overfull saved-area stack cannot save what it covers;
    // the program stops after it anyway.
    shown.saved = MYSAVESCREEN::savedScreenStack.count <= MYSAVESCREEN::MaxSavedAreas;
    if (shown.saved) SAVESCREENAREA(box);
    shown.inner = drawDialogFrame(box);

    // Lines and then labels share one baseline that steps by m.s, and an empty line leaves a blank
    // row. Only the first label's button is drawn set, matching choice = 1 in GETDIALOG.
    int baseline = shown.inner.top + m.a + m.h / 2;
    for (const auto& line : layout.lines) {
        if (!line.empty())
            TXTPOS(baseline, shown.inner.left + m.wb, line, static_cast<int>(line.size()), 1);
        baseline += m.s;
    }
    for (int k = 0; k < nLabels; ++k) {
        const ScreenPoint at{baseline, shown.inner.left + 2 * m.wb};
        shown.buttons.push_back(at);
        BUTTON(at, k == 0);
        TXTPOS(baseline, shown.inner.left + 4 * m.wb, layout.labels[k],
               static_cast<int>(layout.labels[k].size()), 1);
        baseline += m.s;
    }
    return shown;
}

// Registers the history clear with the widget-layer resets, so the history is emptied along with
// the rest of that state.
const RegisteredReset dialogHistoryReset{widgetLayerResets(), &test_interface::clearDialogHistory};

}  // namespace toolkit::detail

namespace toolkit::test_interface {

const std::vector<DialogShown>& dialogHistory() {
    return detail::history;
}
void clearDialogHistory() {
    detail::history.clear();
}

}  // namespace toolkit::test_interface

using namespace toolkit;
using namespace toolkit::detail;

void GETDIALOG(std::string_view message, std::string_view buttons, float yfrac, float xfrac,
               int& choice) {
    SETBACKCOLOUR(kLightGrey);
    const Metrics start = metrics();
    const int Y = nearestInt(static_cast<float>(start.H) * std::max(yfrac, 0.0f));
    const int X = nearestInt(static_cast<float>(start.W) * std::max(xfrac, 0.0f));

    // Only the latest dialogs are of interest.
    if (history.size() >= kHistoryLength) history.erase(history.begin());
    // The record is added before drawing. draw fills in its box, OK and button positions on every
    // drawing, and choice is written only on return.
    history.push_back(
        {std::string(trimmed(message)), std::string(trimmed(buttons)), {}, {}, {}, 0});

    ChoiceBox shown;
    bool saving = true;
    ScreenRect inner, ok;
    std::vector<ScreenPoint> buttonAt;
    // Each drawing rebuilds the box from the current metrics and sets choice back to 1 (0 with no
    // labels), so a redraw discards any earlier selection.
    auto draw = [&]() {
        shown = drawChoiceBox(message, buttons, Y, X, kMaxMessage);
        saving = shown.saved;
        inner = shown.inner;
        buttonAt = shown.buttons;
        choice = buttonAt.empty() ? 0 : 1;
        const Metrics m = metrics();

        // OK sits centred, with its top 2 h above the inner bottom.
        ok.top = inner.bottom - 2 * m.h;
        ok.bottom = ok.top + m.s;
        ok.left = (inner.left + inner.right - 3 * m.wb) / 2;
        ok.right = ok.left + 3 * m.wb;
        SETBACKCOLOUR(kWhite);
        RECPLT(1, ok);
        RECPLT(0, ok);
        TXTPOS(ok.top + m.h, ok.left + m.wb / 2, "OK", 2, 1);
        SETBACKCOLOUR(kLightGrey);

        auto& record = history.back();
        record.box = shown.box;
        record.okBox = ok;
        record.buttonPositions = buttonAt;
    };

    // Only reached when labels exist, so choice is at least 1 here.
    auto select = [&](int k) {
        BUTTON(buttonAt[choice - 1], false);
        BUTTON(buttonAt[k - 1], true);
        choice = k;
    };

    draw();
    bool clickedOk = false;
    ModalLoop loop(ModalLoop::Report::Lines, message);
    loop.onClick([&](Event& e) {
            // Clicks outside the inner area only ring the bell. A click on OK leaves the loop, and
            // one on another label's button selects that label.
            if (!INSIDE(e.point, inner)) {
                BELL();
            } else if (INSIDE(e.point, ok)) {
                clickedOk = true;
                return Step::Leave;
            } else {
                for (int k = 1; k <= static_cast<int>(buttonAt.size()); ++k) {
                    if (k != choice && INBUT(buttonAt[k - 1], e.point)) select(k);
                }
            }
            return Step::Stay;
        })
        .onKey([&](Event& e) {
            if (e.key == KeyCode::Enter) return Step::Leave;
            // The low byte of the key, upper-cased, is matched against each label's first letter.
            // When several labels match, each is selected in turn, so with labels Yes and Yellow
            // the choice always ends on Yellow.
            const int code = UPPER(e.key & 0xFF);
            for (int k = 1; k <= static_cast<int>(shown.labels.size()); ++k) {
                if (k != choice && shortcutOf(shown.labels[k - 1]) == code) select(k);
            }
            return Step::Stay;
        })
        .onRedraw([&](Event&) {
            // The old box is restored first, so the new drawing saves the screen without it.
            if (saving) RESTORESCREENAREA();
            draw();
            return Step::Stay;
        });
    // Nobody to answer: the choice stands at the first label.
    loop.run();

    // OK flashes however the loop ended; the foreground colour is reset only after a click on OK.
    MFLASH(kFlashTicks, ok);
    SETBACKCOLOUR(defaultBackground());
    if (clickedOk) SETFORECOLOUR(defaultForeground());
    if (saving) RESTORESCREENAREA();
    history.back().choice = choice;
}
