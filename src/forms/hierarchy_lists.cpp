// Hierarchy lists: the walk over the visible entries that GETSTRINGSIZE,
// SETLISTSTRING and UPDATEHIERARCHY share, the row layout, the list-box
// editor's press on a row.
#include "forms/hierarchy_lists.h"

#include <algorithm>
#include <cmath>

#include "forms/list_box_parts.h"
#include "list_drawing.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/drawing.h"
#include "toolkit/modal_loop.h"
#include "toolkit/screen_startup.h"

namespace IOTOOLSLIB {

namespace {

bool blankName(const HierarchyEntry& e) {
    return NCHAR(e.name) == 0;
}

// Stopped: visit returned true; BlankName: the first blank entry; PastEnd: the span ran out first;
// PastEndSkipping: it ran out while hiding a collapsed node's children.
enum class WalkEnd { Stopped, BlankName, PastEnd, PastEndSkipping };

// Visits the visible entries in order (index from 1, row from 1) until visit
// returns true or a blank name ends the used part. Entries hidden under a
// collapsed node are those after it down to the next entry of its level or
// above.
template <class Visit>
WalkEnd walkVisible(std::span<const HierarchyEntry> entries, Visit visit) {
    const int size = static_cast<int>(entries.size());
    // row counts visited entries only: for A (level 1, node, '+'), B (level 2), C (level 1),
    // blank, A is row 1, B is skipped, and C is index 3 at row 2.
    int i = 1, row = 0;
    for (;;) {
        if (i > size) return WalkEnd::PastEnd;
        const HierarchyEntry& e = entries[static_cast<std::size_t>(i - 1)];
        if (blankName(e)) return WalkEnd::BlankName;
        if (visit(i, ++row)) return WalkEnd::Stopped;
        ++i;
        // Only a node (kind above 0) marked '+' hides entries; the skip also halts at a blank
        // name, which the next turn reports.
        if (e.kind > 0 && e.mark == '+') {
            while (i <= size && !blankName(entries[static_cast<std::size_t>(i - 1)]) &&
                   entries[static_cast<std::size_t>(i - 1)].level > e.level)
                ++i;
            if (i > size) return WalkEnd::PastEndSkipping;
        }
    }
}

// text written into a row string from column c (from 1), within the string.
void put(std::string& row, int c, std::string_view text) {
    for (std::size_t k = 0; k < text.size(); ++k) {
        // Computed in long so that c + k cannot overflow; characters falling outside the row are
        // dropped, never growing it.
        const long at = static_cast<long>(c) + static_cast<long>(k);
        if (at >= 1 && at <= static_cast<long>(row.size()))
            row[static_cast<std::size_t>(at - 1)] = text[k];
    }
}

}  // namespace

void INITHS(std::span<HierarchyEntry> entries) {
    std::fill(entries.begin(), entries.end(), HierarchyEntry{});
}

void SETHSTRUC(std::span<HierarchyEntry> entries, int k, std::string_view name, int level, int kind,
               char mark) {
    HierarchyEntry& e = entries[static_cast<std::size_t>(k - 1)];
    e.name = textio::padTo(name, HierarchyNameWidth);
    e.level = level;
    e.kind = kind;
    e.mark = mark;
}

void GETHSTRUC(std::span<const HierarchyEntry> entries, int k, std::string& name, int& level,
               int& kind, char& mark) {
    const HierarchyEntry& e = entries[static_cast<std::size_t>(k - 1)];
    name = e.name;
    level = e.level;
    kind = e.kind;
    mark = e.mark;
}

void GETSTRINGSIZE(std::span<const HierarchyEntry> entries, int& count) {
    int rows = 0;
    const WalkEnd end = walkVisible(entries, [&](int, int row) {
        rows = row;
        return false;
    });
    // A span used to its last entry, with no blank entry after the used part, is fatal.
    if (end != WalkEnd::BlankName) FATAL_ERROR("f-getStringSize/Hierarchy list exceeds max size");
    count = rows;
}

void SETLISTSTRING(std::span<const HierarchyEntry> entries, ListRecord& list) {
    // Strings are indexed by visible row; blanking them all first clears rows hidden since the
    // last call.
    for (std::string& s : list.strings) s.assign(FieldTextWidth, ' ');
    const WalkEnd end = walkVisible(entries, [&](int i, int row) {
        if (row > list.strings.size()) return false;
        const HierarchyEntry& e = entries[static_cast<std::size_t>(i - 1)];
        const std::string name(textio::trimRight(e.name));
        std::string& s = list.strings[row];
        // Node: mark, two spaces, then the name from column 3*level-2; leaf: name from 3*level+1.
        // At level 1 a node starts at column 1 and its name, like a leaf's, at column 4.
        if (e.kind > 0) {
            put(s, 3 * e.level - 2, std::string(1, e.mark) + "  " + name);
        } else {
            put(s, 3 * e.level + 1, name);
        }
        return false;
    });
    if (end != WalkEnd::BlankName) FATAL_ERROR("f-setListString/Hierarchy list exceeds max size");
}

void UPDATEHIERARCHY(ListRecord& list, std::span<HierarchyEntry> entries, int& result) {
    const int chosen = list.hierarchyRow;
    // Cleared first so each press acts once; with no chosen row, result is left unchanged.
    list.hierarchyRow = 0;
    if (chosen == 0) return;
    int index = 0;
    const WalkEnd end = walkVisible(entries, [&](int i, int row) {
        index = i;
        return row == chosen;
    });
    if (end == WalkEnd::PastEndSkipping)
        FATAL_ERROR("f-updateHierarchy/Hierarchy list exceeds max size");
    if (end != WalkEnd::Stopped) FATAL_ERROR("f-updateHierarchy/Cannot find match");
    HierarchyEntry& e = entries[static_cast<std::size_t>(index - 1)];
    // -1 marks the entry '-' so the walk shows its children, -2 marks it '+' so they are hidden;
    // both report 0. Any other value reports the entry's index from 1.
    switch (list.hierarchyLastColumn) {
        case -1:
            e.mark = '-';
            result = 0;
            break;
        case -2:
            e.mark = '+';
            result = 0;
            break;
        default:
            result = index;
    }
}

}  // namespace IOTOOLSLIB

namespace IOTOOLSLIB::detail {

void pressHierarchyRow(ListRecord& list, int s, const ScreenPoint& p) {
    const Font f = font();
    const std::string& row = list.strings[s];
    const int x0 = textColumnX(list, 1);
    // The rounded offset over the character width, never below 1: x0 10, width 8 and p.x 35 give
    // 3.125, column 3; a press left of the text is column 1.
    const int c = std::max(
        1, static_cast<int>(std::lround(static_cast<double>(p.x - x0) / std::max(f.w, 1))));
    const char under =
        c <= static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c - 1)] : ' ';
    const std::size_t nameAt = row.find_first_not_of("+- ");
    const int nameStart = nameAt == std::string::npos ? 0 : static_cast<int>(nameAt) + 1;
    const int last = NCHAR(row);
    int from = 0, to = 0;
    // A press on a mark takes that column; one inside the name (first column that is not a mark or
    // blank, to NCHAR's last) takes the whole name; anywhere else clears the chosen row.
    if (under == '+' || under == '-') {
        from = to = c;
    } else if (nameStart > 0 && c >= nameStart && c <= last) {
        from = nameStart;
        to = last;
    } else {
        list.hierarchyRow = 0;
        return;
    }
    list.hierarchyFirstColumn = from;
    list.hierarchyLastColumn = to;

    const int top = rowRect(list, s - list.firstShown).top;
    const ScreenRect taken{top, x0 + (from - 1) * f.w, top + f.h + 1, x0 + to * f.w};
    RECPLT(2, taken);
    // Nobody to answer lets go where the press was.
    ScreenPoint released = p;
    bool redrawn = false;
    toolkit::ModalLoop wait;
    wait.onRelease([&](toolkit::Event& e) {
            released = e.point;
            return toolkit::Step::Leave;
        })
        .onRedraw([&](toolkit::Event&) {
            redrawn = true;
            return toolkit::Step::Leave;
        });
    wait.run();
    RECPLT(2, taken);
    // Chosen only if released exactly at the press point with no redraw; otherwise hierarchyRow
    // keeps its old value, though the columns are already set.
    if (!redrawn && released == p) list.hierarchyRow = s;
}

}  // namespace IOTOOLSLIB::detail
