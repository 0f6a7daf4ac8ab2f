// Text on the back buffer through pango and cairo.
//
// "Courier New" resolves through fontconfig to Liberation Mono, which has its
// metrics. Fonts are sized by character height in pixels (the em size) at
// 96 dpi, with hinted metrics, full hinting and grey antialiasing fixed, so
// metrics and pixels are the same on every machine: 9 pt (12 px) measures
// height 14, ascent 10, width 7; 10 pt (13 px) 15, 11, 8.
//
// Texts inside the program are Latin-1; they become UTF-8 only here.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/back_buffer.h"

namespace platform {

struct FontSpec {
    int pixelHeight = 12;  // character (em) height
    bool bold = false;
};

struct MeasuredFont {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int averageWidth = 0;  // the advance of every character of the fixed-pitch face
};

// The em height in pixels of a font of the given points at 96 dpi, rounded
// as the system's MulDiv does.
int pixelHeightOfPoints(int points);

// On a display, starts measuring these fonts on a helper thread while the
// caller goes on (making the window); measureFont then answers from there.
// Elsewhere it does nothing: the twin measures when asked.
void measureFontsAhead(const std::vector<FontSpec>& specs);

// Measures the face that "Courier New" resolves to; empty when that face is
// not of fixed pitch (the fonts of the program's layout are then missing).
std::optional<MeasuredFont> measureFont(const FontSpec& spec);

// Writes text with its baseline at (y, x): the cells (n characters of the
// font's width, its full height) are filled with background when opaque, then
// the glyphs are drawn in foreground. Turned text reads upwards: its baseline
// runs from (y, x) towards smaller y. Clipped to the buffer.
void drawText(BackBuffer& buffer, int y, int x, std::string_view latin1, const FontSpec& spec,
              bool turned, Rgb foreground, Rgb background, bool opaque = true);

}  // namespace platform
