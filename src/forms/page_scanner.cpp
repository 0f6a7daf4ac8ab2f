/*
 * Turns the lines of a form page into a PageScan: a shown copy of each line, a flag for each rule
 * line (one starting with '&'), and a list of markers for text fields, buttons, list and drop
 * boxes, box ends, push controls and 3D corners. Lines are walked left to right by 1-based column
 * up to the last non-blank character, and each marker records its line, column and running number
 * of its kind. The shown copy has the control characters '|', '#', '@' and the box words blanked,
 * while braces and button letters stay. The first fault found stops the scan and returns it with
 * fault set and only the markers found so far; the two query methods then read the finished list.
 */
#include "forms/page_scanner.h"

#include <algorithm>

namespace IOTOOLSLIB {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The three characters after column m ("" past the end of the line).
std::string_view wordAfter(std::string_view line, int m) {
    // Near the end of the line the view is shorter than three characters, so it can never equal a
    // box word there.
    return static_cast<std::size_t>(m) < line.size() ? line.substr(m, 3) : std::string_view{};
}

// Columns are 1-based, and any past the end of shown are skipped rather than written.
void blank(std::string& shown, int firstColumn, int count) {
    for (int c = firstColumn; c < firstColumn + count && c <= static_cast<int>(shown.size()); ++c)
        shown[c - 1] = ' ';
}

}  // namespace

int PageScan::count(MarkerKind kind) const {
    return static_cast<int>(
        std::count_if(markers.begin(), markers.end(),
                      [kind](const PageMarker& marker) { return marker.kind == kind; }));
}

// The pointers point into markers, so they stay valid only while that vector is not added to.
std::vector<const PageMarker*> PageScan::onLine(int line) const {
    std::vector<const PageMarker*> found;
    for (const PageMarker& marker : markers)
        if (marker.line == line) found.push_back(&marker);
    return found;
}

PageScan scanPage(std::span<const std::string> lines) {
    PageScan scan;
    int fields = 0, buttons = 0, controls = 0, boxes = 0, corners = 0;
    // Hands back an index, not a pointer, because a later push_back may move the markers;
    // openControl and lastBoxOnLine keep these indices.
    auto add = [&scan](PageMarker marker) -> std::size_t {
        scan.markers.push_back(std::move(marker));
        return scan.markers.size() - 1;
    };

    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view text = lines[index];
        const int line = static_cast<int>(index) + 1;
        scan.shown.emplace_back(text);
        std::string& shown = scan.shown.back();
        const bool rule = !text.empty() && text[0] == '&';
        scan.rule.push_back(rule);
        if (rule) continue;

        const std::size_t lastNonBlank = text.find_last_not_of(' ');
        // last is 0 for an empty or all-blank line, so the loop does not run.
        const int last = lastNonBlank == std::string_view::npos ? 0 : int(lastNonBlank) + 1;
        auto at = [&text](int column) { return text[static_cast<std::size_t>(column - 1)]; };
        std::ptrdiff_t openControl = -1;    // a control opened on this line and not closed
        std::ptrdiff_t lastBoxOnLine = -1;  // the box opened last on this line

        int m = 1;
        while (m <= last) {
            const char c = at(m);
            if (c == '{') {
                // The width counts only the characters between the braces: for "{abc}" at column
                // 2, close is 6, so the width is 3 and endColumn is 5.
                int close = m + 1;
                while (close <= last && at(close) != '}') ++close;
                if (close > last) {
                    scan.fault = "f-setupForm/Unclosed text field";
                    return scan;
                }
                add({.kind = MarkerKind::TextField,
                     .line = line,
                     .column = m,
                     .number = ++fields,
                     .endColumn = close - 1,
                     .width = close - m - 1});
                m = close + 1;
            } else if ((c == 'b' || c == 'B') && m < last && isDigit(at(m + 1))) {
                // One or two digits give the group: "B12" at column 5 gives group 12, endColumn 7
                // and an on button, and scanning resumes at column 8.
                const int digits = m + 1 < last && isDigit(at(m + 2)) ? 2 : 1;
                const int group =
                    digits == 2 ? (at(m + 1) - '0') * 10 + (at(m + 2) - '0') : at(m + 1) - '0';
                add({.kind = MarkerKind::Button,
                     .line = line,
                     .column = m,
                     .number = ++buttons,
                     .endColumn = m + digits,
                     .group = group,
                     .on = c == 'B'});
                m += 1 + digits;
            } else if (c == '|') {
                shown[m - 1] = ' ';
                const std::string_view word = wordAfter(text, m);
                if (word == "Lis" || word == "Dro") {
                    blank(shown, m + 1, 3);
                    lastBoxOnLine = static_cast<std::ptrdiff_t>(
                        add({.kind = word == "Lis" ? MarkerKind::ListBox : MarkerKind::DropBox,
                             .line = line,
                             .column = m,
                             .number = ++boxes}));
                    m += 4;
                } else if (word == "End") {
                    blank(shown, m + 1, 3);
                    // An end matches the latest list or drop box opened at the same column on any
                    // earlier or the same line.
                    auto opened = std::find_if(scan.markers.rbegin(), scan.markers.rend(),
                                               [m](const PageMarker& box) {
                                                   return (box.kind == MarkerKind::ListBox ||
                                                           box.kind == MarkerKind::DropBox) &&
                                                          box.column == m;
                                               });
                    if (opened == scan.markers.rend()) {
                        scan.fault = "f-setupForm/Unable to complete list box";
                        return scan;
                    }
                    if (opened->kind == MarkerKind::DropBox) {
                        scan.fault = "f-setupForm/Unexpected permanent list box found in form file";
                        return scan;
                    }
                    add({.kind = MarkerKind::BoxEnd,
                         .line = line,
                         .column = m,
                         .number = opened->number});
                    m += 4;
                } else {
                    // A plain bar closes the width of the box opened last on this line, once only:
                    // with "|Lis" at column 2 and a bar at column 10, the width is 10 - 2 - 3 = 5.
                    if (lastBoxOnLine >= 0 && scan.markers[lastBoxOnLine].width == 0) {
                        PageMarker& box = scan.markers[lastBoxOnLine];
                        box.endColumn = m;
                        box.width = m - box.column - 3;
                    }
                    ++m;
                }
            } else if (c == '#') {
                shown[m - 1] = ' ';
                // '#' marks alternate on a line, opening and then closing a control; a control
                // still open at the line's end keeps no label or end.
                if (openControl < 0) {
                    openControl = static_cast<std::ptrdiff_t>(add({.kind = MarkerKind::PushControl,
                                                                   .line = line,
                                                                   .column = m,
                                                                   .number = ++controls}));
                } else {
                    PageMarker& control = scan.markers[openControl];
                    control.endColumn = m;
                    // Because column is 1-based, index column is the character after the opening
                    // '#': marks at columns 3 and 8 give the label from columns 4 to 7.
                    control.label =
                        std::string(text.substr(control.column, m - control.column - 1));
                    openControl = -1;
                }
                ++m;
            } else if (c == '@') {
                shown[m - 1] = ' ';
                // Corners are counted over the whole page and paired in order: the third '@' gets
                // number 2 as the first of its pair, and the fourth is its second.
                ++corners;
                add({.kind = MarkerKind::Corner3D,
                     .line = line,
                     .column = m,
                     .number = (corners + 1) / 2,
                     .second = corners % 2 == 0});
                ++m;
            } else {
                ++m;
            }
        }
    }
    return scan;
}

}  // namespace IOTOOLSLIB
