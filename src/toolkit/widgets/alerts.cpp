// ALERTDIALOG, FATAL_ERROR, QUITDIALOG, QUIT, GETSTRING.
#include "toolkit/alerts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/session.h"
#include "toolkit/dialog.h"
#include "toolkit/modal_loop.h"
#include "toolkit/text_editor.h"
#include "toolkit/widget_constants.h"
#include "toolkit/widget_groundwork.h"
#include "widget_metrics.h"

namespace toolkit::detail {

namespace {
// A space that comes more than 45 characters after the last break becomes a line break.
constexpr int kLineBreakAfter = 45;
}  // namespace

// Alert text is cut to IOTOOLCONS::MessageLength characters before breaking, and an ampersand
// already in the text starts a new line count.
std::string formatAlertText(std::string_view text) {
    return breakLines(text, IOTOOLCONS::MessageLength, kLineBreakAfter, true);
}

// Takes the trimmed text and keeps at most length characters. A space becomes '&' once k, the
// count of characters since the last break including the current one, passes breakAfter. Example
// with breakAfter 3 on "ab cd ef": at the first space k is 3 and the space is kept; at the second
// space k is 6, so the result is "ab cd&ef".
std::string breakLines(std::string_view text, std::size_t length, int breakAfter,
                       bool ampersandRestarts) {
    text = trimmed(text);
    const std::size_t n = std::min(text.size(), length);
    std::string buffer;
    buffer.reserve(n);
    int k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ++k;
        const char c = text[i];
        if (c == '&') {
            buffer += '&';
            // Without ampersandRestarts, an '&' already in the text is copied but does not reset
            // the count.
            if (ampersandRestarts) k = 0;
        } else if (c == ' ' && k > breakAfter) {
            buffer += '&';
            k = 0;
        } else {
            buffer += c;
        }
    }
    return buffer;
}

// Status 0 runs FINISH before stopping, while any other status stops without it.
void endProgram(int status) {
    if (status == 0) FINISH();
    platform::stopProgram(status);
}

}  // namespace toolkit::detail

using namespace toolkit;
using namespace toolkit::detail;

namespace {
// Placement fractions used by ALERTDIALOG; they change only through AlertPlace objects.
float alertY = 0.2f, alertX = 0.2f;
}  // namespace

// Saves the current placement and installs the new fractions. The destructor puts the saved pair
// back, so nested AlertPlace objects unwind in reverse order.
toolkit::AlertPlace::AlertPlace(float yfrac, float xfrac) : previousY_(alertY), previousX_(alertX) {
    alertY = yfrac;
    alertX = xfrac;
}

toolkit::AlertPlace::~AlertPlace() {
    alertY = previousY_;
    alertX = previousX_;
}

void ALERTDIALOG(std::string_view text) {
    int choice = 0;
    GETDIALOG(formatAlertText(text), ";", alertY, alertX, choice);
}

void toolkit::alertWhole(std::string_view text) {
    const std::string whole = breakLines(text, text.size(), kLineBreakAfter, true);
    const bool nobody = nobodyCanAnswer();
    // The whole text, with '&' as the line separator, is reported when nobody can answer or when
    // MessageLength made the dialog text shorter. The dialog itself still shows the shortened
    // text.
    if (nobody || whole.size() > formatAlertText(text).size()) platform::reportModal(whole, '&');
    if (!nobody) ALERTDIALOG(text);
}

void FATAL_ERROR(std::string_view text) {
    ALERTDIALOG(text);
    // A fatal stop is a failure: a script that started the program must see it.
    endProgram(1);
}

void QUITDIALOG() {
    int choice = 0;
    // A choice of 1 ends the program with status 0, so FINISH runs. Any other choice returns to
    // the caller.
    GETDIALOG("No files will be saved. Do you want to exit?", "Yes;No;", 0.2f, 0.2f, choice);
    if (choice == 1) endProgram(0);
}

void QUIT() {
    QUITDIALOG();
}

void GETSTRING(std::string_view prompt, std::string& text, int width) {
    const Metrics m = metrics();
    std::vector<std::string_view> lines;
    {
        // Splits the trimmed prompt at each '&' into lines. A prompt without '&' gives one line,
        // and a trailing '&' adds an empty line. The views point into prompt, which outlives them.
        std::string_view rest = trimmed(prompt);
        for (;;) {
            const auto amp = rest.find('&');
            lines.push_back(rest.substr(0, amp));
            if (amp == std::string_view::npos) break;
            rest.remove_prefix(amp + 1);
        }
    }
    const int L = static_cast<int>(lines.size());
    int longest = 0;
    for (auto line : lines) longest = std::max(longest, static_cast<int>(line.size()));

    ScreenRect box;
    box.top = m.H / 5;
    box.left = 15 * m.W / 100;
    // The height grows by one line spacing for each prompt line beyond two. The width fits the
    // longer of the field width and the longest prompt line, plus three wide characters.
    box.bottom = box.top + 8 * m.h + (L - 2) * m.s;
    box.right = box.left + m.wb * (std::max(width, longest) + 3);
    SAVESCREENAREA(box);

    ScreenRect inner, field, ok;
    ScreenPoint fieldAt;
    // draw re-reads the metrics on every call, and it sets inner, field, fieldAt and ok. The edit
    // lambda and the click handler read these, so draw must run before either of them.
    auto draw = [&]() {
        const Metrics d = metrics();
        inner = toolkit::detail::drawDialogFrame(box);
        for (int k = 1; k <= L; ++k) {
            // Each prompt line shows at most 80 characters; a line that is empty after trimming
            // keeps its row but draws nothing.
            std::string_view line = lines[k - 1].substr(0, 80);
            line = trimmed(line);
            if (!line.empty()) {
                TXTPOS(box.top + k * d.s, box.left + 3 * d.wb / 2, line,
                       static_cast<int>(line.size()), 1);
            }
        }
        fieldAt.y = box.top + (L + 1) * d.s;
        fieldAt.x = (box.left + box.right) / 2 - (width * d.w) / 2;
        field.top = fieldAt.y - d.a - 1;
        field.left = fieldAt.x - 3 * d.w / 4;
        field.bottom = fieldAt.y - d.a + d.h + 1;
        field.right = field.left + width * d.w + 3 * d.w / 2;
        RECPLT(0, field);
        // The preset text is shown cut to the field width.
        if (NCHAR(text) > 0) {
            TXTPOS(fieldAt.y, fieldAt.x, text, std::min(width, static_cast<int>(text.size())), 0);
        }
        const int o = (box.left + box.right - 3 * d.wb) / 2;
        ok = {fieldAt.y + d.h, o, fieldAt.y + d.h + d.s, o + 3 * d.wb};
        RECPLT(0, ok);
        TXTPOS(fieldAt.y + 2 * d.h, o + d.wb / 2, "OK", 2, 1);
    };

    // Returns true when the editing asks for the box to close.
    auto edit = [&](ScreenPoint point) {
        for (;;) {
            int redraw = 0;
            // TXTEDT edits text in place and returns in point the place where editing ended. A
            // non-zero redraw means the box must be drawn again, after which editing restarts at
            // the start of the field.
            TXTEDT(fieldAt, point, text, width, 1, redraw);
            if (redraw != 0) {
                draw();
                point = fieldAt;
                continue;
            }
            // Enter in the field answers the box, as Enter does outside it.
            if (point.y == 0) return true;
            // Otherwise the point that ended the editing counts as a click.
            if (!INSIDE(point, inner)) {
                BELL();
                return false;
            }
            if (INSIDE(point, ok)) return true;
            // A click inside the box but outside both OK and the field leaves editing without
            // closing the box, while a click back in the field goes on editing.
            if (!INSIDE(point, field)) return false;
        }
    };

    draw();
    // The box starts editing at once; nobody to answer leaves the text as it is.
    ModalLoop loop(ModalLoop::Report::Lines, prompt);
    // The loop runs only when someone can answer and the first editing did not already close the
    // box. The screen area is restored in every case.
    if (!loop.unanswered() && !edit(fieldAt)) {
        loop.onClick([&](Event& e) {
                if (!INSIDE(e.point, inner)) {
                    BELL();
                    return Step::Stay;
                }
                if (INSIDE(e.point, ok)) return Step::Leave;
                // A click in the field resumes editing, and the box closes if that editing ends
                // with Enter or on OK.
                return INSIDE(e.point, field) && edit(e.point) ? Step::Leave : Step::Stay;
            })
            .onKey([](Event& e) { return e.key == KeyCode::Enter ? Step::Leave : Step::Stay; })
            .onRedraw([&](Event&) {
                draw();
                // After a redraw, editing restarts at the start of the field.
                return edit(fieldAt) ? Step::Leave : Step::Stay;
            });
        loop.run();
    }
    RESTORESCREENAREA();
}
