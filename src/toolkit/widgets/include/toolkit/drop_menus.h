// The menu bar and its drop-down lists, drawn by the toolkit itself.
//
// A title label may start with "?" (placed at the right end of the bar; the
// "?" is removed from the caller's text) and may hold "$" before a letter:
// only the text before the "$" is shown, with that letter underlined. A drop
// string holds the menu's items separated by ";"; "text$X" gives the item the
// shortcut Ctrl+X; empty items are neither shown nor counted.
//
// Texts are blank-padded to their capacity (the std::string's size); a ";"
// appended to a drop string must fit in it.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/screen_types.h"

namespace IOTOOLSINC {

inline constexpr int MenuKeyEntries = 20;
inline constexpr int MenuKeyWidth = 20;
// One entry per menu in bar order: character 1 the title's shortcut letter,
// character k + 1 that of item k; upper case, blank where there is none.
extern std::array<std::string, MenuKeyEntries> MenuKeyTable;

}  // namespace IOTOOLSINC

// The shortcut form of a character: a letter upper-cased, anything else a blank.
char UPCHAR(char character);
// The Ctrl+letter of a negative key looked up in entries 1 to count of the
// MenuKeyTable: (d, 0) when it is entry d's own letter, (d, j - 1) when it is
// character j of it, (0, 0) for no entry, a key of 0 or more or no letter.
void KEYMENU(int key, int count, int& menu, int& item);

// Draws n labels on the top line and, when title is not blank, a caption
// strip under them; rects receive the labels' rectangles and barHeight the
// height drawn. Leaves the default foreground and background colour 9 current.
void DRWTOP(int n, std::span<std::string> labels, std::span<ScreenRect> rects,
            std::string_view title, int& barHeight);
// Rebuilds entries 1 to n of the MenuKeyTable.
void GETMENUKEYS(int n, std::span<const std::string> titles, std::span<const std::string> drops);
// One event turned into a choice: (0, 0) nothing, (m, 0) title m by its own
// shortcut or a menu without items clicked, (m, k) item k of menu m.
void GETDROPMENU(int type, int key, ScreenPoint& point, int n, std::span<const ScreenRect> rects,
                 std::span<std::string> drops, int& menu, int& item);
namespace toolkit::detail {
// The title (1 to n) whose left-to-right span holds point's x, 0 for none.
int titleAt(int n, std::span<const ScreenRect> rects, const ScreenPoint& point);
}  // namespace toolkit::detail

// The mouse part: runs the drop list under a press at point. type receives 4
// when a redraw event closed the list, else 0; point the last pointer position.
void INDROPMENU(int n, std::span<const ScreenRect> rects, std::span<std::string> drops,
                ScreenPoint& point, int& menu, int& item, int& type);
