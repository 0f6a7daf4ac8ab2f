// The plain menu bar: titles that are commands themselves, without drop-down
// lists, chosen by a press tracked along the bar or by Ctrl with the letter
// marked by "$" in a title.
#pragma once

#include <span>
#include <string>

#include "toolkit/screen_types.h"

// Draws the n titles as a bar without a caption; rects receive their rectangles.
void DRAWMENU(int n, std::span<std::string> titles, std::span<ScreenRect> rects);
// Entry k of the MenuKeyTable becomes the shortcut letter of title k (or blank).
void GETNODROPMENUKEYS(int n, std::span<const std::string> titles);
// One event to the number of the chosen title, 0 for none: a left press goes
// to INMENU, a Ctrl+letter to the MenuKeyTable.
void GETMENU(int type, int key, std::span<const ScreenRect> rects, int n, const ScreenPoint& point,
             int& item);
// Tracks a left press at point along the bar until the button comes up: item
// is the title released on (flashed), 0 when released off it.
void INMENU(int n, std::span<const ScreenRect> rects, const ScreenPoint& point, int& item);
