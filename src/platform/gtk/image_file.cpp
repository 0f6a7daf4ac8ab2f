// Image files read through gdk-pixbuf.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "gtk/part.h"

namespace platform::gtk {

// Loads the file with gdk-pixbuf and returns std::nullopt when it cannot be read, clearing the
// GError first. Otherwise it flattens every pixel onto white and returns the result as a
// PixelBlock.
std::optional<PixelBlock> Part::loadImageFile(const std::string& path) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
        g_clear_error(&error);
        return std::nullopt;
    }
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
    PixelBlock block{width, height, std::vector<Rgb>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        // Rows start a rowstride apart, and that can exceed width times channels, so each row is
        // addressed from the stride and not from the width.
        const guchar* row = data + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const guchar* p = row + static_cast<std::size_t>(x) * channels;
            const int a = alpha ? p[3] : 255;
            // Mixes the channel with white, rounding to nearest. At a=255 c stays unchanged; at
            // a=0 it becomes 255. For c=0, a=128: (0 + 32385 + 127) / 255 = 127.
            auto onWhite = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            block.pixels[static_cast<std::size_t>(y) * width + x] =
                rgb(onWhite(p[0]), onWhite(p[1]), onWhite(p[2]));
        }
    }
    g_object_unref(pixbuf);
    return block;
}

}  // namespace platform::gtk
