// Text at the pen in the fixed-pitch font, its direction and size.
#pragma once

#include <string_view>

// Writes the first n characters of text (Latin-1) with the baseline at the pen,
// normal (bold 0) or bold, in the current size and direction, foreground on
// the background colour; the pen moves on by n character widths.
void TEXTM(std::string_view text, int n, int bold);
// Moves the pen to (y, x) and writes as TEXTM.
void TXTPOS(int y, int x, std::string_view text, int n, int bold);
// 0 horizontal text, any other value turned (reading upwards); false, and
// horizontal, while PostScript output is active.
bool TXTROTATE(int v);
// FontSize 0 small or 1 large becomes current with its metrics.
void FNTSZE(int size);
