// The plot cursor and the x-range selection of series over time steps:
// PLOTCURSOR, INITPLOTCURSOR, INITRESTORE, PROCESSRESTOREUPMOUSEEVENT and
// GETPLTMONTH.
//
// The cursor is a vertical line inverted over the data area with a read-out
// of every curve's value at it, interpolated linearly between the points on
// either side (the curves' x ascending; the end values beyond the ends). The
// read-out is laid out by a fixed-column format built from the caller's
// labels, the third being the number format of the values (g12.4 and the
// like); a format that cannot be written shows nothing.
#include "forms/plot_cursor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/plot_panel.h"
#include "forms_state.h"
#include "plot_drawing.h"
#include "textio/fixed_format.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/text.h"

namespace PLOTUTILSMOD {

using detail::nint;
using MYGRAPHDATA::graphicsState;

namespace {

constexpr int kReadOutLength = 1024;
// Days before each month of a year of 365 days, and the end of December.
constexpr int kMonthStarts[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 366};

// What outlives one call: the lines the cursor and the selection show
// inverted, kept to invert them away again, and the month GETPLTMONTH found
// last, where its next search starts.
struct CursorState {
    ScreenRect cursorLine;
    ScreenRect selectionMarker;
    int lastMonth = 1;
};
CursorState state;
const toolkit::detail::RegisteredReset cursorStateReset{IOTOOLSLIB::detail::formsResets(),
                                                        [] { state = {}; }};

std::string trimmed(std::string_view text) {
    return std::string(text.substr(0, NCHAR(text)));
}

// A whole number of steps within what an int holds.
int wholeSteps(double v) {
    return static_cast<int>(std::trunc(std::clamp(v, -2e9, 2e9)));
}

// A curve's value at x: linear between the points on either side.
double valueAt(const MYCURVTYPE& curve, int m, double x) {
    const std::vector<double>&cx = curve.x, &cy = curve.y;
    if (x < cx[0]) return cy[0];
    if (x > cx[m - 1]) return cy[m - 1];
    for (int j = 0; j + 1 < m; ++j)
        if (cx[j] <= x && x <= cx[j + 1])
            return cx[j + 1] == cx[j]
                       ? cy[j]
                       : cy[j] + (x - cx[j]) * (cy[j + 1] - cy[j]) / (cx[j + 1] - cx[j]);
    return cy[m - 1];  // x values not ascending: no bracket found
}

// The read-out line; empty when its format cannot be written.
std::string readOut(const MYPLOTTYPE& panel, double xv, std::span<const MYCURVTYPE> curves,
                    std::span<const std::string> labels, std::span<const int> dayInYear,
                    std::span<const int> year, std::optional<int> stepsPerYear) {
    const std::string label1 = labels.size() > 0 ? trimmed(labels[0]) : std::string();
    const std::string label2 = labels.size() > 1 ? trimmed(labels[1]) : std::string();
    const std::string numbers = labels.size() > 2 ? trimmed(labels[2]) : std::string();
    std::vector<double> values;
    for (const MYCURVTYPE& curve : curves)
        if (const int m = detail::pointCount(curve); m > 0) values.push_back(valueAt(curve, m, xv));
    const std::string valueFields =
        textio::fieldI(static_cast<long long>(values.size()), 2) + numbers + ")";

    std::string layout;
    std::vector<textio::Item> items;
    const int step = nint(xv);
    // Steps count from 1; a step outside the given days and years has none.
    const bool dated = stepsPerYear && step >= 1 && step <= static_cast<int>(dayInYear.size()) &&
                       step <= static_cast<int>(year.size());
    if (panel.xAxisMode == 1 && dated) {
        const int day = dayInYear[step - 1];
        if (*stepsPerYear > 12) {
            const int month = *stepsPerYear > 365 ? 0 : GETPLTMONTH(day, 365);
            layout = "(a,i10,2(a,i3),a,i4, a," + valueFields;
            items = {"Step:", step,      " Day in yr: ", day,   " Month:",
                     month,   " Year: ", year[step - 1], label2};
        } else {
            layout = "(a,i10,a,i3,a,i4, a," + valueFields;
            items = {"Step:", step, " Day in yr: ", day, " Year: ", year[step - 1], label2};
        }
    } else if (panel.xAxisMode == 1) {
        layout = "(a,i10,a," + valueFields;
        items = {label1, step, label2};
    } else {
        layout = "(a," + numbers + ",a," + valueFields;
        items = {label1, xv, label2};
    }
    for (double v : values) items.emplace_back(v);
    try {
        std::string text = textio::format(layout, items);
        text = text.substr(0, std::min(text.find('\n'), std::size_t{kReadOutLength}));
        return trimmed(text);
    } catch (const std::logic_error&) {
        return {};
    }
}

}  // namespace

int GETPLTMONTH(int step, int stepsPerYear) {
    if (stepsPerYear == 12) return step;
    if (stepsPerYear > 365 || stepsPerYear < 1) return 0;
    const int day = stepsPerYear == 365 ? step : nint((step - 0.5) * 365 / stepsPerYear);
    // Outside the year there is no month (and the search below would not end).
    if (day < 1 || day > 366) return 0;
    int m = state.lastMonth;
    for (;;) {
        if (day > kMonthStarts[m]) {
            m = m == 12 ? 1 : m + 1;
        } else if (day > kMonthStarts[m - 1]) {
            break;
        } else if (day == 1) {
            m = 1;
            break;
        } else {
            --m;
        }
    }
    state.lastMonth = m;
    return m;
}

void detail::hidePlotCursor(MYPLOTTYPE& panel) {
    if (!panel.cursorShown) return;
    RECPLT(2, state.cursorLine);
    panel.cursorShown = false;
}

void MYPLOTTYPE::INITPLOTCURSOR() {
    cursorY = -99;
    cursorX = -99;
    selectFirst = -1;
    selectSecond = -1;
    cursorShown = false;
}

void MYPLOTTYPE::PLOTCURSOR(const ScreenPoint& point, std::span<const MYCURVTYPE> curves,
                            const ScreenRect& afterRect, std::span<const std::string> labels,
                            const ScreenRect& lineRect, std::span<const int> dayInYear,
                            std::span<const int> year, std::optional<int> stepsPerYear) {
    const auto& m = graphicsState.current;
    if (!detail::hasDataArea(*this)) return;
    if (!INSIDE(point, dataRect)) {
        if (cursorShown) {
            RECPLT(2, state.cursorLine);
            RECPLT(1, ScreenRect{afterRect.top, afterRect.right + 3 * m.charw,
                                 afterRect.top + m.charh, lineRect.right - 2 * m.charw});
            cursorShown = false;
        }
        cursorY = point.y;
        cursorX = point.x;
        return;
    }
    if (point.y == cursorY && point.x == cursorX) return;
    if (cursorShown) RECPLT(2, state.cursorLine);
    state.cursorLine = ScreenRect{dataRect.top, point.x, dataRect.bottom + 1, point.x};
    RECPLT(2, state.cursorLine);
    cursorShown = true;
    cursorY = point.y;
    cursorX = point.x;

    const double xv = drawnScaling.xmin + (point.x - dataRect.left) / drawnScaling.xscale;
    const std::string text = readOut(*this, xv, curves, labels, dayInYear, year, stepsPerYear);
    if (text.empty()) return;
    // Blanks after the text cover the tail of a longer read-out before it.
    const int room = std::max(0, (lineRect.right - afterRect.right - 3 * m.charw) / m.charw);
    std::string shown = text;
    shown.resize(room, ' ');
    TXTPOS(afterRect.top + m.ascent, afterRect.right + 3 * m.charw, shown, room, 0);
}

void MYPLOTTYPE::INITRESTORE() {
    selectY = -99;
    selectX = -99;
    selectLow = wholeSteps(requestedScaling.xmin);
    selectHigh = wholeSteps(requestedScaling.xmax);
    cursorShown = false;
    selectFirst = -1;
    selectSecond = -1;
}

void MYPLOTTYPE::PROCESSRESTOREUPMOUSEEVENT(const ScreenPoint& point, int& changed) {
    changed = 0;
    if (!detail::hasDataArea(*this)) return;
    const int w = graphicsState.current.charw;
    if (!INSIDE(point,
                ScreenRect{dataRect.top, dataRect.left - w, dataRect.bottom, dataRect.right + w}))
        return;
    const int t = std::clamp(selectLow + nint((point.x - dataRect.left) / drawnScaling.xscale),
                             selectLow, std::max(selectLow, selectHigh));
    if (selectFirst < 0) {
        // First release. (Also at the place of a cancelled selection: that is
        // a new first value, never a range from the -1 of "none chosen".)
        selectFirst = t;
        const int column = std::clamp(point.x, dataRect.left, dataRect.right);
        state.selectionMarker = ScreenRect{dataRect.top, column, dataRect.bottom + 1, column};
        RECPLT(2, state.selectionMarker);
        selectSecond = -1;
        return;
    }
    if (t > selectFirst) {
        requestedScaling.xmin = selectFirst;
        requestedScaling.xmax = t;
        requestedScaling.xscale = static_cast<double>(dataWidth) / (t - selectFirst);
        selectLow = selectFirst;
        selectHigh = t;
        selectFirst = -1;
        selectSecond = -1;
        cursorShown = false;
        changed = -1;
        return;
    }
    RECPLT(2, state.selectionMarker);
    selectFirst = -1;
    selectSecond = -1;
    selectY = point.y;
    selectX = point.x;
}

}  // namespace PLOTUTILSMOD
