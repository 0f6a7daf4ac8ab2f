/*
 * A BackBuffer is a width-by-height grid of 24-bit colours, stored row by row, that keeps a
 * bounding box of the pixels it has changed. The drawing calls (pixels, lines, spans, fills,
 * inversion, hatching) first pass themselves to the DrawingMirror when one is set, with unclipped
 * coordinates. Then they clip to the grid, write with the top byte masked off, and widen the dirty
 * box. takeDirty hands that box out clipped and clears it. copyOut and copyIn move rectangular
 * blocks out and back, with pixels outside the grid reading as 0.
 */
#include "platform/back_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace platform {

// Negative sizes clamp to 0 and give an empty buffer.
BackBuffer::BackBuffer(int width, int height, Rgb fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * height_, fill) {}

void BackBuffer::resize(int width, int height, Rgb fill) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // An unchanged size keeps both the pixels and the dirty box. Otherwise the overlapping
    // top-left corner is kept and the rest takes fill; for example, 4x3 to 2x5 copies 3 rows of 2
    // pixels.
    if (width == width_ && height == height_) return;
    std::vector<Rgb> next(static_cast<std::size_t>(width) * height, fill);
    const int rows = std::min(height, height_), cols = std::min(width, width_);
    for (int y = 0; y < rows; ++y)
        std::copy_n(&pixels_[static_cast<std::size_t>(y) * width_], cols,
                    &next[static_cast<std::size_t>(y) * width]);
    pixels_.swap(next);
    width_ = width;
    height_ = height;
    // After a real resize the whole buffer counts as changed.
    dirty_ = PixelRect{0, 0, height_ - 1, width_ - 1};
}

Rgb BackBuffer::pixel(int y, int x) const {
    // Reads outside the grid return 0 rather than failing.
    return contains(y, x) ? pixels_[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFFu : 0;
}

void BackBuffer::touch(int y, int x) {
    // The first touched pixel sets the box; later ones only widen it.
    if (dirty_.empty()) {
        dirty_ = PixelRect{y, x, y, x};
        return;
    }
    dirty_.top = std::min(dirty_.top, y);
    dirty_.bottom = std::max(dirty_.bottom, y);
    dirty_.left = std::min(dirty_.left, x);
    dirty_.right = std::max(dirty_.right, x);
}

void BackBuffer::setPixel(int y, int x, Rgb colour) {
    // The mirror gets the call before the bounds test, so it also sees points outside the grid.
    if (mirror_) mirror_->pixel(y, x, colour, false);
    if (!contains(y, x)) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = colour & 0xFFFFFFu;
    touch(y, x);
}

void BackBuffer::invertPixel(int y, int x) {
    if (mirror_) mirror_->pixel(y, x, 0, true);
    if (!contains(y, x)) return;
    Rgb& p = pixels_[static_cast<std::size_t>(y) * width_ + x];
    p = ~p & 0xFFFFFFu;
    touch(y, x);
}

void BackBuffer::line(int y0, int x0, int y1, int x1, Rgb colour, bool invert, bool includeLast,
                      LineStyle style) {
    // The mirror takes the line whole, not its pixels.
    DrawingMirror* const mirror = std::exchange(mirror_, nullptr);
    if (mirror) mirror->line(y0, x0, y1, x1, colour, invert, includeLast, style);
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // From (y,x)=(0,0) to (1,3): dx=3 and dy=1, so there are 3 steps, or 4 with includeLast.
    // Tracing err from 2 plots (0,0), (0,1), (1,2) and then (1,3). A dotted line plots only the
    // even steps.
    const int steps = std::max(dx, dy) + (includeLast ? 1 : 0);
    int err = dx - dy;
    int x = x0, y = y0;
    for (int i = 0; i < steps; ++i) {
        if (style == LineStyle::Solid || i % 2 == 0) plot(y, x, colour, invert);
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
    mirror_ = mirror;
}

void BackBuffer::span(int y, int x0, int x1, Rgb colour, bool invert) {
    // The swap comes first, so the mirror always receives the span left to right.
    if (x1 < x0) std::swap(x0, x1);
    if (mirror_) mirror_->line(y, x0, y, x1, colour, invert, true, LineStyle::Solid);
    if (y < 0 || y >= height_) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_ - 1);
    // The mirror has already taken the span whole, so it is detached while plot writes each pixel.
    DrawingMirror* const mirror = std::exchange(mirror_, nullptr);
    for (int x = x0; x <= x1; ++x) plot(y, x, colour, invert);
    mirror_ = mirror;
}

PixelRect BackBuffer::clip(PixelRect rect) const {
    rect.top = std::max(rect.top, 0);
    rect.left = std::max(rect.left, 0);
    rect.bottom = std::min(rect.bottom, height_ - 1);
    rect.right = std::min(rect.right, width_ - 1);
    return rect;
}

void BackBuffer::fill(const PixelRect& area, Rgb colour) {
    if (mirror_) mirror_->fill(area, colour);
    const PixelRect r = clip(area);
    if (r.empty()) return;
    for (int y = r.top; y <= r.bottom; ++y)
        std::fill_n(&pixels_[static_cast<std::size_t>(y) * width_ + r.left], r.right - r.left + 1,
                    colour & 0xFFFFFFu);
    markDirty(r);
}

void BackBuffer::invert(const PixelRect& area) {
    if (mirror_) mirror_->invert(area);
    const PixelRect r = clip(area);
    if (r.empty()) return;
    for (int y = r.top; y <= r.bottom; ++y) {
        Rgb* row = &pixels_[static_cast<std::size_t>(y) * width_];
        for (int x = r.left; x <= r.right; ++x) row[x] = ~row[x] & 0xFFFFFFu;
    }
    markDirty(r);
}

void BackBuffer::hatch(const PixelRect& area, Rgb ink, Rgb background) {
    if (mirror_) mirror_->hatch(area, ink, background);
    const PixelRect r = clip(area);
    if (r.empty()) return;
    // The pattern is anchored to the buffer's origin, so adjacent fills meet.
    for (int y = r.top; y <= r.bottom; ++y) {
        Rgb* row = &pixels_[static_cast<std::size_t>(y) * width_];
        for (int x = r.left; x <= r.right; ++x)
            row[x] = ((x + y) % 8 == 0 || (x - y + 8 * height_) % 8 == 0) ? ink : background;
    }
    markDirty(r);
}

PixelBlock BackBuffer::copyOut(const PixelRect& rect) const {
    PixelBlock block;
    // A rectangle with right < left or bottom < top yields a 0-sized block.
    block.width = std::max(rect.right - rect.left + 1, 0);
    block.height = std::max(rect.bottom - rect.top + 1, 0);
    block.pixels.assign(static_cast<std::size_t>(block.width) * block.height, 0);
    for (int y = 0; y < block.height; ++y)
        for (int x = 0; x < block.width; ++x)
            block.pixels[static_cast<std::size_t>(y) * block.width + x] =
                pixel(rect.top + y, rect.left + x);
    return block;
}

void BackBuffer::copyIn(int top, int left, const PixelBlock& block) {
    for (int y = 0; y < block.height; ++y)
        for (int x = 0; x < block.width; ++x)
            if (contains(top + y, left + x))
                pixels_[static_cast<std::size_t>(top + y) * width_ + left + x] =
                    block.pixels[static_cast<std::size_t>(y) * block.width + x];
    // The dirty area is the block's rectangle clipped to the grid. Unlike the drawing calls,
    // copyIn does not notify the mirror.
    markDirty(clip(PixelRect{top, left, top + block.height - 1, left + block.width - 1}));
}

void BackBuffer::markDirty(const PixelRect& rect) {
    if (rect.empty()) return;
    touch(rect.top, rect.left);
    // Because the dirty area is a bounding box, touching two opposite corners covers the whole
    // rectangle.
    touch(rect.bottom, rect.right);
}

PixelRect BackBuffer::takeDirty() {
    PixelRect d = clip(dirty_);
    dirty_ = PixelRect{};
    return d;
}

}  // namespace platform
