// Checks that a text was written at a place of the back buffer: the same text
// is rendered with the same font into a blank buffer and the cells compared.
#pragma once

#include <string>

#include "platform/back_buffer.h"
#include "platform/session.h"
#include "platform/text.h"
#include "toolkit/graphics_state.h"

namespace toolkit_testing {

// Differing pixels between the back buffer and text written black on white
// with its baseline at (y, x), in the small (0) or large (1) font, over the
// text's cells widened by margin pixels.
inline int textMismatch(const std::string& text, int y, int x, int size, bool bold = false,
                        bool turned = false, int margin = 1) {
    const auto& gs = MYGRAPHDATA::graphicsState;
    const auto& set = size == 1 ? gs.largeFont : gs.smallFont;
    const platform::BackBuffer& actual = platform::backBuffer();
    platform::BackBuffer expected(actual.width(), actual.height());
    platform::drawText(
        expected, y, x, text,
        platform::FontSpec{size == 1 ? gs.largePixelHeight : gs.smallPixelHeight, bold}, turned,
        platform::rgb(0, 0, 0), platform::rgb(255, 255, 255));
    const int along = static_cast<int>(text.size()) * (bold ? set.charwb : set.charw);
    platform::PixelRect cells;
    if (!turned)
        cells = {y - set.ascent, x, y - set.ascent + set.charh - 1, x + along - 1};
    else
        cells = {y - along + 1, x - set.ascent, y, x - set.ascent + set.charh - 1};
    int differing = 0;
    for (int r = cells.top - margin; r <= cells.bottom + margin; ++r)
        for (int c = cells.left - margin; c <= cells.right + margin; ++c)
            differing += actual.pixel(r, c) != expected.pixel(r, c);
    return differing;
}

}  // namespace toolkit_testing
