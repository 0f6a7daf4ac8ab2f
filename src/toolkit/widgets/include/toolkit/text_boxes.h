// Text-field boxes, the caret, character highlights, the bottom-line prompt
// and dragging a window-like area by its outline (CLRSCR is in drawing.h).
#pragma once

#include <string_view>

#include "toolkit/screen_types.h"

// True while the caret is shown (inverted on the screen); one caret at a time.
extern bool CaretVisible;

void TXTBOX(const ScreenPoint& position, std::string_view text, int n);
void BOXLESSTEXT(const ScreenPoint& position, std::string_view text, int n, int geometry);
void CLRBOX(const ScreenPoint& position, int n);
void CLRLIN(const ScreenPoint& position, int n);
void CURSOR(const ScreenPoint& position);
void ERASECURSOR(const ScreenPoint& position);
void TEXTCURSOR(const ScreenPoint& position, const ScreenPoint& point, int width,
                ScreenPoint& caret, std::string_view text, int& column, bool show, int first,
                int& index);
void TXTHILITE(const ScreenPoint& position, int i, int j);
// A message on the bottom line that waits for a left press or Enter.
void PROMPT(std::string_view text);
// The same, putting back what the bottom line showed before.
void PROMPTS(std::string_view text);
// Drags the outline of rect from point until the button comes up; moved is -1
// when the area moved (y0, x0 then grow by the displacement), else 0.
void MOVESCROLL2(int& y0, int& x0, const ScreenRect& rect, const ScreenPoint& point, int& moved);
