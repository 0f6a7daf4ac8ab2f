// Window screenshots for the program's display tests (X11 and cairo, which
// the toolkit's display tests, sharing display.cpp, do not link).
#include <string>

#include "app/support/display.h"

// Xlib last: its macros (None, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

namespace display_support {

// Writes the window's pixels to a PNG file.
bool screenshot(const std::string& window, const std::string& path) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const unsigned long id = std::stoul(window);
    XWindowAttributes attributes;
    bool ok = false;
    if (XGetWindowAttributes(display, id, &attributes)) {
        XImage* image =
            XGetImage(display, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (image) {
            cairo_surface_t* surface =
                cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height);
            unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                    reinterpret_cast<uint32_t*>(data + y * stride)[x] =
                        static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
            cairo_surface_mark_dirty(surface);
            ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
            cairo_surface_destroy(surface);
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return ok;
}

}  // namespace display_support
