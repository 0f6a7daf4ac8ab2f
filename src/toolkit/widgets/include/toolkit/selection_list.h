// The scrolling selection list: a titled modal box with a list of strings, a
// scroll column and the buttons Select all, Deselect all, OK and Cancel.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "toolkit/screen_types.h"

// Shows count strings (at most 50 characters of each) in at most min(rows, 30)
// rows at the box corner (top, left). selected holds 1 for a selected string;
// nSelected its count (0 on entry clears every flag); nSelect the most that
// may be selected at once (1 single selection, 0 a list that only shows).
// Returns after OK or Cancel.
void SCROLL2(int top, int left, int rows, std::string_view title,
             std::span<const std::string> strings, int count, std::span<int> selected,
             int& nSelected, int nSelect);
// Draws rows first to last (from 1) into the list rectangle.
void LBFILL2(const ScreenRect& list, std::span<const std::string> strings, int first, int last,
             std::span<const int> selected, int stringLength);
