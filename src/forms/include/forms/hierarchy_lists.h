// Hierarchy lists: a tree of named items shown in a list box, where a node
// carries an expand mark ("+" collapsed, "-" expanded) and the items below a
// collapsed node are hidden. The routines build the tree, lay its visible
// part out as the strings of a list set up with INITLIST's h, and apply the
// row the list-box editor chose back to the tree.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "forms/form_records.h"
#include "toolkit/screen_types.h"

namespace IOTOOLSLIB {

inline constexpr int HierarchyNameWidth = 20;

// One item. A blank name ends the used part of an array. The items hidden
// under a collapsed node are those after it down to the next item of its
// level or above.
struct HierarchyEntry {
    std::string name = std::string(HierarchyNameWidth, ' ');
    int kind = 0;   // above 0 a node with an expand mark, else a leaf
    int level = 1;  // 1 the top level
    char mark = '-';
};

// Every entry blank, a leaf at level 1 with mark "-".
void INITHS(std::span<HierarchyEntry> entries);
// Entry k (from 1); the name cut or padded to 20 characters.
void SETHSTRUC(std::span<HierarchyEntry> entries, int k, std::string_view name, int level, int kind,
               char mark);
void GETHSTRUC(std::span<const HierarchyEntry> entries, int k, std::string& name, int& level,
               int& kind, char& mark);
// The number of visible rows.
void GETSTRINGSIZE(std::span<const HierarchyEntry> entries, int& count);
// Blanks the list's strings and writes one per visible entry: a leaf's name
// from column 3 level + 1, a node's mark, two blanks and name from column
// 3 level - 2.
void SETLISTSTRING(std::span<const HierarchyEntry> entries, ListRecord& list);
// Applies the list's chosen row (and clears it): an action value (the
// list's last column of the chosen name) of -1 expands that entry and -2
// collapses it, result 0; any other value gives the entry's index in result.
// No chosen row leaves result as it was.
void UPDATEHIERARCHY(ListRecord& list, std::span<HierarchyEntry> entries, int& result);

}  // namespace IOTOOLSLIB

namespace IOTOOLSLIB::detail {

// The list-box editor's press on row s of a hierarchy list: an expand mark
// takes its one cell, the name its columns; shown inverted until the button
// comes up, and chosen when it comes up where it went down.
void pressHierarchyRow(ListRecord& list, int s, const ScreenPoint& p);

}  // namespace IOTOOLSLIB::detail
