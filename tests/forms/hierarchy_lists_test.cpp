// Hierarchy lists: the visible rows of a tree, their layout as list strings,
// the list-box editor's choice applied back, the faults of an array without
// its blank end.
#include "forms/hierarchy_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/forms_screen.h"
#include "support/list_screen.h"

namespace {

using namespace IOTOOLSLIB;
using namespace list_testing;

// Helpers for the tests below: tree fills an entry array through INITHS and SETHSTRUC, shown lays
// entries out with SETLISTSTRING, and rows asks GETSTRINGSIZE how many rows are in view.
class HierarchyLists : public ListScreen {
  protected:
    // A tree from (name, level, kind, mark) rows, with room for two more
    // entries (blank names end it).
    struct Item {
        const char* name;
        // Level 1 is the top of the tree; in these tests kind 1 marks a node with entries below it
        // and 0 a leaf, and mark '+' shows a node collapsed, '-' one open.
        int level, kind;
        char mark;
    };
    static std::vector<HierarchyEntry> tree(const std::vector<Item>& items) {
        std::vector<HierarchyEntry> entries(items.size() + 2);
        INITHS(entries);
        // SETHSTRUC counts entries from 1, so item k goes to entry k + 1 and the last two entries
        // keep the blanks INITHS gave them.
        for (std::size_t k = 0; k < items.size(); ++k)
            SETHSTRUC(entries, static_cast<int>(k) + 1, items[k].name, items[k].level,
                      items[k].kind, items[k].mark);
        return entries;
    }
    // The list's strings as laid out, without trailing blanks.
    static std::vector<std::string> shown(std::span<const HierarchyEntry> entries, int n = 8) {
        // The list has n strings in n page lines and is 30 characters wide, so every laid-out row
        // fits.
        ListRecord list = makeList(n, n, 30, {.h = true});
        SETLISTSTRING(entries, list);
        std::vector<std::string> out;
        // Trimming each string and dropping the trailing empty ones leaves just the rows the tree
        // laid out, so a blank tree compares equal to an empty vector.
        for (const std::string& s : list.strings) out.push_back(trimmed(s));
        while (!out.empty() && out.back().empty()) out.pop_back();
        return out;
    }
    static int rows(std::span<const HierarchyEntry> entries) {
        // -1 is no row count, so a call that left it unwritten would show in the result.
        int count = -1;
        GETSTRINGSIZE(entries, count);
        return count;
    }
};

// Five entries and a blank sixth that ends the array. Gauged is collapsed, so 1950 and 1951 are
// hidden and 3 rows show: Gauged, Historical and 1870.
const std::vector<HierarchyEntry> kCollapsed = [] {
    std::vector<HierarchyEntry> entries(6);
    INITHS(entries);
    SETHSTRUC(entries, 1, "Gauged", 1, 1, '+');
    SETHSTRUC(entries, 2, "1950", 2, 0, '-');
    SETHSTRUC(entries, 3, "1951", 2, 0, '-');
    SETHSTRUC(entries, 4, "Historical", 1, 1, '-');
    SETHSTRUC(entries, 5, "1870", 2, 0, '-');
    return entries;
}();

TEST_F(HierarchyLists, EntriesAndTheirRows) {
    std::vector<HierarchyEntry> entries(3);
    INITHS(entries);
    EXPECT_EQ(rows(entries), 0) << "a blank first name: no rows";
    EXPECT_TRUE(shown(entries).empty());

    SETHSTRUC(entries, 1, "root", 1, 1, '-');
    SETHSTRUC(entries, 2, "abc", 2, 0, '-');
    EXPECT_EQ(shown(entries), (std::vector<std::string>{"-  root", "      abc"}))
        << "a node's mark at column 1, a level-2 leaf's name at column 7";

    std::string name;
    int level = 0, kind = 0;
    char mark = ' ';
    GETHSTRUC(entries, 2, name, level, kind, mark);
    EXPECT_EQ(name, "abc                 ") << "20 characters";
    EXPECT_EQ(level, 2);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(mark, '-');
}

TEST_F(HierarchyLists, ACollapsedNodeHidesWhatIsBelowIt) {
    std::vector<HierarchyEntry> entries = kCollapsed;
    EXPECT_EQ(rows(entries), 3);
    EXPECT_EQ(shown(entries),
              (std::vector<std::string>{"+  Gauged", "-  Historical", "      1870"}));

    // Expanding it: the caller stores -1 as the action value.
    ListRecord list = makeList(8, 8, 30, {.h = true});
    // Row 1 is the first row in view, Gauged, and the action value in hierarchyLastColumn says
    // what to do with it.
    list.hierarchyRow = 1;
    list.hierarchyLastColumn = -1;
    int result = 99;
    UPDATEHIERARCHY(list, entries, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(list.hierarchyRow, 0) << "the choice is used up";
    EXPECT_EQ(rows(entries), 5);

    // A column number as the action value gives the entry's index only.
    list.hierarchyRow = 4;
    // 7 is where a level-2 name starts, as the presses below show. Result 4 is the entry
    // Historical, and nothing is opened or closed.
    list.hierarchyLastColumn = 7;
    UPDATEHIERARCHY(list, entries, result);
    EXPECT_EQ(result, 4);
    EXPECT_EQ(rows(entries), 5);
    list.hierarchyLastColumn = -2;
    list.hierarchyRow = 1;
    UPDATEHIERARCHY(list, entries, result);
    EXPECT_EQ(rows(entries), 3) << "-2 collapses";

    result = 99;
    UPDATEHIERARCHY(list, entries, result);
    EXPECT_EQ(result, 99) << "no chosen row: nothing";
}

// What a collapsed node hides ends at the next entry of its level or above:
// a higher-level entry after a deeper branch stays in view.
TEST_F(HierarchyLists, ACollapsedDeepNodeHidesOnlyItsOwnBranch) {
    // Gauged is a level-2 node shown '+', so only the level-3 1950 is hidden. Other site, back at
    // level 1, shows with its leaf, and each level indents its row by 3 columns.
    const auto entries = tree({{"Site", 1, 1, '-'},
                               {"Gauged", 2, 1, '+'},
                               {"1950", 3, 0, '-'},
                               {"Other site", 1, 1, '-'},
                               {"Ungauged", 2, 0, '-'}});
    EXPECT_EQ(shown(entries), (std::vector<std::string>{"-  Site", "   +  Gauged", "-  Other site",
                                                        "      Ungauged"}));
}

TEST_F(HierarchyLists, AnArrayWithoutItsBlankEnd) {
    // Both entries hold names, so nothing blank ends the array and each routine runs past it,
    // failing with its own name in the message.
    std::vector<HierarchyEntry> full(2);
    SETHSTRUC(full, 1, "a", 1, 0, '-');
    SETHSTRUC(full, 2, "b", 1, 0, '-');
    EXPECT_FATAL(rows(full), "f-getStringSize/Hierarchy list exceeds max size");
    EXPECT_FATAL(shown(full), "f-setListString/Hierarchy list exceeds max size");

    std::vector<HierarchyEntry> skipped(3);
    SETHSTRUC(skipped, 1, "a", 1, 0, '-');
    SETHSTRUC(skipped, 2, "node", 1, 1, '+');
    SETHSTRUC(skipped, 3, "hidden", 2, 0, '-');
    // Only a and node are in view, so choosing row 3 makes updateHierarchy search past the last of
    // three entries, none of them blank.
    ListRecord list = makeList(8, 8, 30, {.h = true});
    list.hierarchyRow = 3;
    int result = 0;
    EXPECT_FATAL(UPDATEHIERARCHY(list, skipped, result),
                 "f-updateHierarchy/Hierarchy list exceeds max size");

    std::vector<HierarchyEntry> entries = kCollapsed;
    // kCollapsed shows 3 rows. Row 4 falls on the blank end, so the search stops there and reports
    // no match rather than running past the array.
    list.hierarchyRow = 4;
    EXPECT_FATAL(UPDATEHIERARCHY(list, entries, result), "f-updateHierarchy/Cannot find match");
}

TEST_F(HierarchyLists, PressesInTheList) {
    std::vector<HierarchyEntry> entries = kCollapsed;
    ListRecord list = makeList(5, 5, 30, {.h = true});
    SETLISTSTRING(entries, list);
    DRAWLISTBOX(list, true);
    forms_testing::saveScreen("forms_hierarchy_list");

    // In this 5-row list, row 2 is Historical, whose level-1 mark sits at column 1. The press
    // records the mark as both its first and last column.
    EXPECT_EQ(pressList(list, cell(list, 2, 1)), -1) << "the mark of Historical";
    EXPECT_EQ(list.hierarchyRow, 2);
    EXPECT_EQ(list.hierarchyFirstColumn, 1);
    EXPECT_EQ(list.hierarchyLastColumn, 1);

    // 1870 is a level-2 name filling columns 7 to 10, so column 9 chooses it and records the
    // name's whole span.
    pressList(list, cell(list, 3, 9));
    EXPECT_EQ(list.hierarchyRow, 3) << "the name 1870";
    EXPECT_EQ(list.hierarchyFirstColumn, 7);
    EXPECT_EQ(list.hierarchyLastColumn, 10);

    pressList(list, cell(list, 3, 20));
    EXPECT_EQ(list.hierarchyRow, 0) << "right of the name: no choice";

    // Column 6 lies inside Gauged, which fills columns 4 to 9, so the queued release decides
    // whether the press counts.
    const ScreenPoint name = cell(list, 1, 6);
    release(name.y, name.x + 40);
    pressList(list, name);
    EXPECT_EQ(list.hierarchyRow, 0) << "let go elsewhere: no choice";
    release(name.y, name.x);
    pressList(list, name);
    EXPECT_EQ(list.hierarchyRow, 1);
    // The last column recorded belongs to the name and is a column number rather than -1 or -2, so
    // UPDATEHIERARCHY only reports the chosen entry.
    int result = 0;
    UPDATEHIERARCHY(list, entries, result);
    EXPECT_EQ(result, 1) << "the entry Gauged";
}

}  // namespace
