// Pictures through cairo: the recording behind a VectorPicture, SVG, PNG and
// PDF, the clipboard's picture targets and GtkPrintOperation.
//
//   recording     Recording: every drawing call on a cairo recording surface
//   encoding      recordingSvg, pictureSvg (recording surface replayed on an
//                 SVG surface), picturePng, decodePng
//   clipboard     offerPicture: GTK clipboard targets served from memory
//   printing      print: GtkPrintOperation; exportPdf: cairo's PDF surface;
//                 printerNames: the print backends' printers
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gtk/part.h"
#include "platform/latin1.h"

namespace platform::gtk {

namespace {

// Turns each drawing call into a cairo command on a recording surface, which svgOf or drawPage
// later replays. It owns both handles and frees them in the destructor, so it cannot be copied.
class Recording final : public DrawingMirror {
  public:
    Recording(int width, int height);
    ~Recording() override;
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    void pixel(int y, int x, Rgb colour, bool invert) override;
    void line(int y0, int x0, int y1, int x1, Rgb colour, bool invert, bool includeLast,
              LineStyle style) override;
    void fill(const PixelRect& rect, Rgb colour) override;
    void invert(const PixelRect& rect) override;
    void hatch(const PixelRect& rect, Rgb ink, Rgb background) override;
    void text(int y, int x, std::string_view latin1, int pixelHeight, bool bold, bool turned,
              Rgb foreground, Rgb background, bool opaque) override;

    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};

// Expects a mirror made by newRecording, since it casts down to Recording without a check.
cairo_surface_t* surfaceOf(const DrawingMirror& recording) {
    return static_cast<const Recording&>(recording).surface;
}

// A4 in points, for an export without a display.
constexpr double kA4Width = 595.0, kA4Height = 842.0;

// cairo write callback: it appends each chunk to the std::string passed as closure and always
// reports success.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The pixels as a cairo image (RGB24 is the buffer's own layout). The buffer
// must outlive the surface.
cairo_surface_t* imageOf(const BackBuffer& image, int width, int height) {
    // Keeps the surface inside the buffer. Asking for 800x600 from a 640x480 buffer gives a
    // 640x480 surface, and negative sizes become 0.
    width = std::clamp(width, 0, image.width());
    height = std::clamp(height, 0, image.height());
    return cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<Rgb*>(image.data())), CAIRO_FORMAT_RGB24, width,
        height, image.stride());
}

// The picture on a recording surface, the form every output is made from.
cairo_surface_t* recordingOf(const BackBuffer& image, int width, int height) {
    cairo_rectangle_t extents{0, 0, static_cast<double>(width), static_cast<double>(height)};
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents);
    cairo_t* cr = cairo_create(recording);
    cairo_surface_t* pixels = imageOf(image, width, height);
    cairo_set_source_surface(cr, pixels, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(pixels);
    return recording;
}

// The picture on the clipboard, kept by the caller.
const OfferedPicture* offered = nullptr;

// info is the id that offerPicture gave the requested target: 0 for the SVG target, 1 for any
// other. The SVG is served only when it was asked for and is not empty; PNG is served otherwise.
// This reads through offered, so the offered picture must still exist when a paste arrives.
void serveClipboard(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer) {
    const OfferedPicture& p = *offered;
    const std::string& bytes = info == 0 && !p.svg.empty() ? p.svg : p.png;
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(bytes.data()),
                           static_cast<gint>(bytes.size()));
}

// Nothing is freed when another owner takes the clipboard, because the caller keeps the picture.
void clearClipboard(GtkClipboard*, gpointer) {}

// Returns a reference to a function-local static, so print can both read the kept settings and
// replace them. The pointer holds its own GObject reference.
GtkPrintSettings*& lastSettings() {
    static GtkPrintSettings* settings = nullptr;  // the last choice, shown next time
    return settings;
}

// One page of the job on a cairo context whose page is pageWidth x pageHeight
// with unprintable offsets (ox, oy): a margin of max(offset, page / 20), the
// logical page scaled to the printable width less two margins (or height).
void drawPage(cairo_t* cr, const PrintJob& job, int page, double pageWidth, double pageHeight,
              double ox, double oy) {
    const double lw = job.pictureWidth;
    const double lh = job.pictureHeight;
    if (lw <= 0 || lh <= 0) return;
    // A4 export with no offsets: mx = max(0, trunc(29.75)) = 29 and my = trunc(42.1) = 42. Then vw
    // = 595 - 87 = 508. A 640x480 picture gives vh = 508*480/640 = 381, which is within 842 - 126
    // = 716, so the width decides.
    const double mx = std::max(ox, std::trunc(pageWidth / 20));
    const double my = std::max(oy, std::trunc(pageHeight / 20));
    double vw = pageWidth - 3 * mx;
    double vh = vw * lh / lw;
    // The picture is too tall for the width, so the height is fitted instead and the width is
    // derived from it, keeping the aspect ratio.
    if (vh > pageHeight - 3 * my) {
        vh = pageHeight - 3 * my;
        vw = vh * lw / lh;
    }
    cairo_save(cr);
    cairo_translate(cr, mx, my);
    cairo_scale(cr, vw / lw, vh / lh);
    // A page with a vector recording replays it. It takes an extra reference so the shared destroy
    // below releases only this use. Any other page builds a fresh recording from
    // job.pictures[page], which must exist because pageCount is the size of pictures.
    const bool vector = page < static_cast<int>(job.vectors.size()) && job.vectors[page];
    cairo_surface_t* recording =
        vector ? cairo_surface_reference(surfaceOf(job.vectors[page]->recording()))
               : recordingOf(*job.pictures[page], job.pictureWidth, job.pictureHeight);
    cairo_set_source_surface(cr, recording, 0, 0);
    // Filling the rectangle 0..lw by 0..lh, instead of painting, limits the source to the
    // picture's logical area.
    cairo_rectangle(cr, 0, 0, lw, lh);
    cairo_fill(cr);
    cairo_surface_destroy(recording);
    cairo_restore(cr);
}

// One page per picture; vectors may have fewer entries, and drawPage checks its bounds.
int pageCount(const PrintJob& job) {
    return static_cast<int>(job.pictures.size());
}

}  // namespace

// Writes A4 pages with no unprintable offsets. cairo keeps any creation or writing failure in the
// surface status, so the status is read only after finishing, and its text goes to error.
PrintResult Part::exportPdf(const PrintJob& job, const std::string& path, std::string& error) {
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), kA4Width, kA4Height);
    cairo_t* cr = cairo_create(pdf);
    for (int page = 0; page < pageCount(job); ++page) {
        drawPage(cr, job, page, kA4Width, kA4Height, 0, 0);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes the rest of the PDF to the file before the status is read; destroying the
    // surface first would lose that status.
    cairo_surface_finish(pdf);
    const cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    if (status == CAIRO_STATUS_SUCCESS) return PrintResult::Printed;
    error = cairo_status_to_string(status);
    return PrintResult::Failed;
}

namespace {

// Handler for "draw-page"; data is the PrintJob that print connects. The page's size comes from
// the print context, and the page setup's left and top margins, in points, become the unprintable
// offsets.
void drawPrintPage(GtkPrintOperation*, GtkPrintContext* context, gint page, gpointer data) {
    const PrintJob& job = *static_cast<const PrintJob*>(data);
    GtkPageSetup* setup = gtk_print_context_get_page_setup(context);
    drawPage(gtk_print_context_get_cairo_context(context), job, page,
             gtk_print_context_get_width(context), gtk_print_context_get_height(context),
             gtk_page_setup_get_left_margin(setup, GTK_UNIT_POINTS),
             gtk_page_setup_get_top_margin(setup, GTK_UNIT_POINTS));
}

// Rgb is packed as 0xRRGGBB: 0xFF8000 becomes (1, 128/255, 0).
void setColour(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0,
                         (c & 255) / 255.0);
}

// Paint in colour, or invert what lies below (the difference with white).
void setPaint(cairo_t* cr, Rgb colour, bool invert) {
    if (invert) {
        // DIFFERENCE with white turns each channel v into 1 - v, so inverting the same area twice
        // restores it.
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr, 1, 1, 1);
    } else {
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        setColour(cr, colour);
    }
}

void fillCells(cairo_t* cr, const PixelRect& r) {
    if (r.empty()) return;
    // PixelRect bounds are inclusive, hence the +1. With top = bottom = 2 and left = right = 3,
    // the fill is one 1x1 square whose corner is at (3, 2).
    cairo_rectangle(cr, r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
    cairo_fill(cr);
}

Recording::Recording(int width, int height) {
    cairo_rectangle_t extents{0, 0, static_cast<double>(width), static_cast<double>(height)};
    surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents);
    cr = cairo_create(surface);
    // Antialiasing is off so that rectangles and strokes cover whole pixels, as in the back
    // buffer. The surface starts painted white.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
}

Recording::~Recording() {
    cairo_destroy(cr);
    // Replayed on an SVG surface, the recording keeps a reference cairo never
    // gives back: finished, it holds no drawing commands any more.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

void Recording::pixel(int y, int x, Rgb colour, bool invert) {
    setPaint(cr, colour, invert);
    fillCells(cr, PixelRect{y, x, y, x});
}

void Recording::line(int y0, int x0, int y1, int x1, Rgb colour, bool invert, bool includeLast,
                     LineStyle style) {
    setPaint(cr, colour, invert);
    const bool straight = y0 == y1 || x0 == x1;
    // A solid horizontal or vertical line becomes a filled run of cells; every other line is
    // stroked.
    if (straight && style == LineStyle::Solid) {
        // A row or column of whole pixels, as the buffer draws it.
        int ya = y0, yb = y1, xa = x0, xb = x1;
        // Leaving out the last point pulls the far end back one pixel toward the start: (y 2, x 5)
        // to (2, 9) covers x 5..8. A line of one point with includeLast false draws nothing.
        if (!includeLast) {
            if (y0 == y1 && x0 != x1)
                xb += x1 > x0 ? -1 : 1;
            else if (x0 == x1 && y0 != y1)
                yb += y1 > y0 ? -1 : 1;
            else
                return;
        }
        fillCells(
            cr, PixelRect{std::min(ya, yb), std::min(xa, xb), std::max(ya, yb), std::max(xa, xb)});
        return;
    }
    cairo_save(cr);
    cairo_set_line_width(cr, 1.0);
    // Square caps reach half a pixel past each endpoint's centre, so the end pixels are fully
    // covered; butt caps stop at the centres.
    cairo_set_line_cap(cr, includeLast ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
    if (style == LineStyle::Dotted) {
        const double dash[] = {1.0, 1.0};
        // One pixel on, one pixel off, starting with the first pixel drawn.
        cairo_set_dash(cr, dash, 2, 0.0);
    }
    // The +0.5 runs the path through pixel centres, so a 1.0-wide stroke fills single pixels.
    cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void Recording::fill(const PixelRect& rect, Rgb colour) {
    setPaint(cr, colour, false);
    fillCells(cr, rect);
}

void Recording::invert(const PixelRect& rect) {
    // Inversion ignores the colour, so 0 is passed only to fill the argument.
    setPaint(cr, 0, true);
    fillCells(cr, rect);
}

void Recording::hatch(const PixelRect& rect, Rgb ink, Rgb background) {
    // The background fills the rectangle first; the ink diagonals are then clipped to it. Each
    // loop starts one step of 8 below the rounded-down corner sum, so lines that cross the corner
    // are not missed. With left 3 and top 10, the first loop starts at (13/8 - 1) * 8 = 0.
    if (rect.empty()) return;
    setPaint(cr, background, false);
    fillCells(cr, rect);
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left + 1,
                    rect.bottom - rect.top + 1);
    cairo_clip(cr);
    setPaint(cr, ink, false);
    cairo_set_line_width(cr, 1.0);
    // The buffer's pattern: the diagonals x + y = 8k and x - y = 8k.
    const double top = rect.top + 0.5, bottom = rect.bottom + 0.5;
    for (int c = ((rect.left + rect.top) / 8 - 1) * 8; c <= rect.right + rect.bottom + 8; c += 8) {
        // x + y = c through pixel centres. Subtracting top takes away its 0.5, and the two 0.5s
        // give that back and add the centre offset, so the pixel at (x = c - rect.top, y =
        // rect.top) lies on the line.
        cairo_move_to(cr, c - top + 0.5 + 0.5, top);
        cairo_line_to(cr, c - bottom + 0.5 + 0.5, bottom);
    }
    for (int c = ((rect.left - rect.bottom) / 8 - 1) * 8; c <= rect.right - rect.top + 8; c += 8) {
        // x - y = c: at y = rect.top + 0.5, x is c + rect.top + 0.5, the centre of pixel c +
        // rect.top.
        cairo_move_to(cr, c + top, top);
        cairo_line_to(cr, c + bottom, bottom);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

void Recording::text(int y, int x, std::string_view latin1, int pixelHeight, bool bold, bool turned,
                     Rgb foreground, Rgb background, bool opaque) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_translate(cr, x, y);
    // Because y points down, -pi/2 turns the text a quarter turn counter-clockwise, so it reads
    // from bottom to top.
    if (turned) cairo_rotate(cr, -M_PI / 2);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    // Changing the context's options needs this call, so the layout is measured again with hinted
    // metrics.
    pango_layout_context_changed(layout);
    PangoFontDescription* font = pango_font_description_from_string("Courier New");
    pango_font_description_set_absolute_size(font, pixelHeight * PANGO_SCALE);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    const std::string utf8 = latin1ToUtf8(latin1);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    // Moving to -baseline places the layout's top there, so its baseline lands on (x, y). The
    // opaque box starts at the same top and has the layout's pixel size.
    const double baseline = PANGO_PIXELS(pango_layout_get_baseline(layout));
    if (opaque) {
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        setColour(cr, background);
        cairo_rectangle(cr, 0, -baseline, width, height);
        cairo_fill(cr);
    }
    // Glyphs alone are antialiased; cairo_restore below brings back the recording's setting of
    // none.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    setColour(cr, foreground);
    cairo_move_to(cr, 0, -baseline);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_restore(cr);
}

}  // namespace

// The caller owns the Recording, and it must still exist when passed to recordingSvg.
std::unique_ptr<DrawingMirror> Part::newRecording(int width, int height) {
    return std::make_unique<Recording>(width, height);
}

namespace {

// A recording surface replayed on an SVG surface of width x height, one SVG
// unit a pixel, so the picture keeps the drawing area's size.
std::string svgOf(cairo_surface_t* recording, int width, int height) {
    std::string svg;
    cairo_surface_t* surface =
        cairo_svg_surface_create_for_stream(&appendBytes, &svg, width, height);
    // Pixel units, so the width and height in the SVG are the drawing area's pixels.
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_surface(cr, recording, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return svg;
}

}  // namespace

std::string Part::recordingSvg(const DrawingMirror& recording, int width, int height) {
    return svgOf(surfaceOf(recording), width, height);
}

std::string Part::pictureSvg(const BackBuffer& image, int width, int height) {
    // Raster pixels go through a recording first, so they reach SVG the same way a vector picture
    // does.
    cairo_surface_t* recording = recordingOf(image, width, height);
    std::string svg = svgOf(recording, width, height);
    cairo_surface_destroy(recording);
    return svg;
}

std::string Part::picturePng(const BackBuffer& image, int width, int height) {
    std::string png;
    cairo_surface_t* pixels = imageOf(image, width, height);
    cairo_surface_write_to_png_stream(pixels, &appendBytes, &png);
    cairo_surface_destroy(pixels);
    return png;
}

std::optional<BackBuffer> Part::decodePng(const std::string& png) {
    struct Reader {
        const std::string* bytes;
        // at is the read position. read fails instead of returning fewer bytes, so a truncated PNG
        // gives a surface in an error status and an empty optional.
        std::size_t at = 0;
    } reader{&png};
    auto read = [](void* closure, unsigned char* data, unsigned int length) {
        Reader& r = *static_cast<Reader*>(closure);
        if (r.at + length > r.bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r.bytes->data() + r.at, length, data);
        r.at += length;
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(read, &reader);
    std::optional<BackBuffer> image;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        // Flushing completes any pending drawing before the pixel data is read directly.
        cairo_surface_flush(surface);
        const int width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        image.emplace(width, height);
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            // Each pixel is a native 32-bit word. The mask drops its top byte, the alpha or unused
            // bits, and keeps 0xRRGGBB.
            for (int x = 0; x < width; ++x) image->setPixel(y, x, row[x] & 0xFFFFFFu);
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

// Only the picture's address is kept, so the caller must keep the picture alive while it is
// offered. Each target gets info 0 if it is the SVG target and 1 otherwise, which serveClipboard
// uses to choose the bytes.
bool Part::offerPicture(const OfferedPicture& picture) {
    offered = &picture;
    std::vector<GtkTargetEntry> targets;
    for (const std::string& target : picture.targets)
        targets.push_back(GtkTargetEntry{const_cast<gchar*>(target.c_str()), 0,
                                         target == detail::kSvgTarget ? 0u : 1u});
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    const gboolean taken =
        gtk_clipboard_set_with_data(clipboard, targets.data(), static_cast<guint>(targets.size()),
                                    &serveClipboard, &clearClipboard, nullptr);
    // A null list asks a clipboard manager to store every target once the clipboard is stored.
    if (taken) gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return taken != FALSE;
}

PrintResult Part::print(const PrintJob& job, const std::optional<std::string>& path,
                        std::string& error) {
    GtkPrintOperation* operation = gtk_print_operation_new();
    gtk_print_operation_set_job_name(operation, job.name.c_str());
    // GTK needs a page count of at least one.
    gtk_print_operation_set_n_pages(operation, std::max(1, pageCount(job)));
    // With the full page, coordinates start at the paper's corner, which is why drawPage receives
    // the margins as offsets.
    gtk_print_operation_set_use_full_page(operation, TRUE);
    gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
    // Starts from the settings of the last applied run, so the dialog shows the previous choice.
    if (lastSettings()) gtk_print_operation_set_print_settings(operation, lastSettings());
    g_signal_connect(operation, "draw-page", G_CALLBACK(&drawPrintPage),
                     const_cast<PrintJob*>(&job));
    GtkPrintOperationAction action = GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG;
    // With a path, the job is written to that file with no dialog.
    if (path) {
        gtk_print_operation_set_export_filename(operation, path->c_str());
        action = GTK_PRINT_OPERATION_ACTION_EXPORT;
    }
    GError* failure = nullptr;
    const GtkPrintOperationResult result =
        gtk_print_operation_run(operation, action, nullptr, &failure);
    PrintResult outcome = PrintResult::Printed;
    // An applied run keeps a reference to its settings and drops the previous one. Any result
    // other than cancel or error is reported as Printed.
    if (result == GTK_PRINT_OPERATION_RESULT_APPLY) {
        if (lastSettings()) g_object_unref(lastSettings());
        lastSettings() =
            GTK_PRINT_SETTINGS(g_object_ref(gtk_print_operation_get_print_settings(operation)));
    } else if (result == GTK_PRINT_OPERATION_RESULT_CANCEL) {
        outcome = PrintResult::Cancelled;
    } else if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
        outcome = PrintResult::Failed;
        // GTK's message is converted to Latin-1; the fixed text is used when GTK gives no GError.
        error = failure ? utf8ToLatin1(failure->message) : std::string("print error");
    }
    if (failure) g_error_free(failure);
    g_object_unref(operation);
    return outcome;
}

std::vector<std::string> Part::printerNames() {
    // Floating-point traps stay off while GTK's print backends run.
    const QuietFloatingPoint quiet;
    std::vector<std::string> names;
    auto add = [](GtkPrinter* printer, gpointer data) -> gboolean {
        static_cast<std::vector<std::string>*>(data)->push_back(
            utf8ToLatin1(gtk_printer_get_name(printer)));
        // FALSE continues the enumeration, so every printer is added.
        return FALSE;
    };
    // Waits until every backend has listed its printers.
    gtk_enumerate_printers(add, &names, nullptr, TRUE);
    return names;
}

}  // namespace platform::gtk
