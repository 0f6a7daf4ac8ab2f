// The back buffer: an image of the window's client area that receives all
// drawing. Pixels are 0x00RRGGBB, the layout of a cairo RGB24 image, so the
// window presents it without conversion.
//
// Every pixel write is clipped to the buffer: callers routinely draw partly
// outside the window. Coordinates are (y, x), origin top left, y downwards.
// Rectangles are inclusive on all four sides.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

using Rgb = std::uint32_t;  // 0x00RRGGBB

inline constexpr Rgb rgb(int red, int green, int blue) {
    return (static_cast<Rgb>(red & 255) << 16) | (static_cast<Rgb>(green & 255) << 8) |
           static_cast<Rgb>(blue & 255);
}

struct PixelRect {
    int top = 0, left = 0, bottom = -1, right = -1;  // inclusive; empty when bottom < top
    bool empty() const { return bottom < top || right < left; }
};

// A block of pixels taken out of a buffer, to be put back later.
struct PixelBlock {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // row by row
};

enum class LineStyle { Solid, Dotted };

// Receives every drawing call made on a buffer besides its pixels: the vector
// form of a picture that an output device keeps (platform/picture.h).
class DrawingMirror {
  public:
    virtual ~DrawingMirror() = default;
    virtual void pixel(int y, int x, Rgb colour, bool invert) = 0;
    virtual void line(int y0, int x0, int y1, int x1, Rgb colour, bool invert, bool includeLast,
                      LineStyle style) = 0;
    virtual void fill(const PixelRect& rect, Rgb colour) = 0;
    virtual void invert(const PixelRect& rect) = 0;
    virtual void hatch(const PixelRect& rect, Rgb ink, Rgb background) = 0;
    virtual void text(int y, int x, std::string_view latin1, int pixelHeight, bool bold,
                      bool turned, Rgb foreground, Rgb background, bool opaque) = 0;
};

class BackBuffer {
  public:
    BackBuffer(int width = 0, int height = 0, Rgb fill = rgb(255, 255, 255));

    int width() const { return width_; }
    int height() const { return height_; }
    // Bytes from one row to the next (cairo's RGB24 stride).
    int stride() const { return width_ * 4; }
    Rgb* data() { return pixels_.data(); }
    const Rgb* data() const { return pixels_.data(); }

    // New size; the overlapping part keeps its pixels, new parts are filled.
    void resize(int width, int height, Rgb fill = rgb(255, 255, 255));

    bool contains(int y, int x) const { return y >= 0 && x >= 0 && y < height_ && x < width_; }
    // The pixel at (y, x); 0 outside the buffer.
    Rgb pixel(int y, int x) const;

    void setPixel(int y, int x, Rgb colour);
    void invertPixel(int y, int x);
    // Sets (or with invert, inverts) one pixel.
    void plot(int y, int x, Rgb colour, bool invert) {
        invert ? invertPixel(y, x) : setPixel(y, x, colour);
    }

    // A line from (y0, x0) to (y1, x1) by Bresenham's method, each pixel once.
    // With includeLast false the end pixel is left out (a GDI line). Dotted
    // lines set every other pixel, starting with the first.
    void line(int y0, int x0, int y1, int x1, Rgb colour, bool invert, bool includeLast,
              LineStyle style = LineStyle::Solid);
    // One row from x0 to x1 (either order), both ends included.
    void span(int y, int x0, int x1, Rgb colour, bool invert);

    void fill(const PixelRect& rect, Rgb colour);
    void invert(const PixelRect& rect);
    // Diagonal cross hatch of period 8: lines of ink on the background colour.
    void hatch(const PixelRect& rect, Rgb ink, Rgb background);

    // Copies rect (clipped to the buffer, the outside reads as 0) into a block
    // of the rectangle's full size, and puts a block back at (top, left).
    PixelBlock copyOut(const PixelRect& rect) const;
    void copyIn(int top, int left, const PixelBlock& block);

    // Every later drawing call is also handed to mirror (nullptr: none).
    void setMirror(DrawingMirror* mirror) { mirror_ = mirror; }
    DrawingMirror* mirror() const { return mirror_; }

    // The area changed since the last takeDirty, for presentation.
    PixelRect takeDirty();
    void markDirty(const PixelRect& rect);

  private:
    PixelRect clip(PixelRect rect) const;
    void touch(int y, int x);

    int width_, height_;
    std::vector<Rgb> pixels_;
    PixelRect dirty_;
    DrawingMirror* mirror_ = nullptr;
};

}  // namespace platform
