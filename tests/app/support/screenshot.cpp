// Window screenshots for the program's display tests (X11 and cairo, which
// the toolkit's display tests, sharing display.cpp, do not link).
#include <cstdint>
#include <string>

#include "app/support/display.h"

// Xlib last: its macros (None, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

namespace display_support {

namespace {

// A window may close between its search and the grab; that error means no
// pixels, where Xlib's own handler would end the test program.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

WindowPixels grabWindow(const std::string& window) {
    WindowPixels grabbed;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return grabbed;
    const auto previousHandler = XSetErrorHandler(ignoreError);
    const unsigned long id = std::stoul(window);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, id, &attributes)) {
        XImage* image =
            XGetImage(display, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (image) {
            grabbed.width = attributes.width;
            grabbed.height = attributes.height;
            grabbed.pixels.reserve(static_cast<std::size_t>(grabbed.width) * grabbed.height);
            for (int y = 0; y < grabbed.height; ++y)
                for (int x = 0; x < grabbed.width; ++x)
                    grabbed.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) &
                                             0xFFFFFFu);
            XDestroyImage(image);
        }
    }
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
    return grabbed;
}

bool savePng(const WindowPixels& picture, const std::string& path) {
    if (picture.pixels.empty()) return false;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] =
                picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

bool screenshot(const std::string& window, const std::string& path) {
    return savePng(grabWindow(window), path);
}

}  // namespace display_support
