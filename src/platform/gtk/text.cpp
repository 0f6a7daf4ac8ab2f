// Text through pango and cairo: the face's metrics, and glyphs drawn on the
// back buffer (the fixed font options of ../text.h).
#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <thread>

#include "gtk/part.h"
#include "platform/latin1.h"

namespace platform::gtk {

namespace {

// The resolution given to the font map; sizes are set as absolute pixels.
constexpr double kDotsPerInch = 96.0;

// One FreeType font map and context with fixed hinting and antialiasing, shared by measure and
// drawText so that both use the same metrics.
struct Pango {
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;

    Pango() {
        fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap), kDotsPerInch);
        context = pango_font_map_create_context(fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
    }
};

Pango& pango() {
    static Pango instance;  // lives to the end of the process, like the system's fonts
    return instance;
}

PangoFontDescription* describe(const FontSpec& spec) {
    PangoFontDescription* d = pango_font_description_from_string("Courier New");
    // An absolute size in pango units: a 16-pixel spec asks for 16 * PANGO_SCALE.
    pango_font_description_set_absolute_size(d, spec.pixelHeight * PANGO_SCALE);
    pango_font_description_set_weight(d, spec.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return d;
}

int layoutWidth(PangoLayout* layout, const char* text) {
    pango_layout_set_text(layout, text, -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    return width;
}

std::optional<MeasuredFont> measure(const FontSpec& spec) {
    Pango& p = pango();
    PangoFontDescription* d = describe(spec);
    std::optional<MeasuredFont> result;
    if (PangoFont* font = pango_font_map_load_font(p.fontMap, p.context, d)) {
        PangoFontMetrics* m = pango_font_get_metrics(font, nullptr);
        MeasuredFont measured;
        measured.ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(m));
        measured.height = measured.ascent + PANGO_PIXELS(pango_font_metrics_get_descent(m));
        PangoLayout* layout = pango_layout_new(p.context);
        pango_layout_set_font_description(layout, d);
        const int narrow = layoutWidth(layout, "iiiiiiiiii");
        const int wide = layoutWidth(layout, "MMMMMMMMMM");
        measured.averageWidth = wide / 10;
        g_object_unref(layout);
        pango_font_metrics_unref(m);
        g_object_unref(font);
        // Accepted only if the font loads and ten i's match ten M's, a width divisible by 10. For
        // example, 80 and 80 give averageWidth 8, while 78, or i's of 40, give std::nullopt.
        if (narrow == wide && wide % 10 == 0 && measured.averageWidth > 0) result = measured;
    }
    pango_font_description_free(d);
    return result;
}

// Fonts measured on a helper thread while GTK starts (fontconfig reads its
// set-up and font list at the first font, about 6 ms, and each measurement
// shapes text, about 1.5 ms). The thread alone touches the font map until
// it is joined.
struct Ahead {
    std::thread thread;
    // Results keyed by pixel height and boldness only; the helper thread writes them, and
    // results() joins before anyone reads.
    std::map<std::pair<int, bool>, std::optional<MeasuredFont>> measured;

    // What was measured ahead, once the thread has ended.
    auto& results() {
        if (thread.joinable()) thread.join();
        return measured;
    }
};

Ahead& ahead() {
    static Ahead& a = *new Ahead;  // never destroyed: the program may end while it measures
    return a;
}

}  // namespace

void Part::measureAhead(const std::vector<FontSpec>& specs) {
    Ahead& a = ahead();
    // Joins any earlier thread first, because assigning to a joinable std::thread would terminate
    // the program.
    a.results();
    a.thread = std::thread([specs, &a] {
        for (const FontSpec& spec : specs)
            a.measured[std::make_pair(spec.pixelHeight, spec.bold)] = measure(spec);
    });
}

std::optional<MeasuredFont> Part::measureFont(const FontSpec& spec) {
    auto& measured = ahead().results();
    if (auto it = measured.find(std::make_pair(spec.pixelHeight, spec.bold)); it != measured.end())
        return it->second;
    return measure(spec);
}

void Part::drawText(BackBuffer& buffer, int y, int x, std::string_view text, const FontSpec& spec,
                    const MeasuredFont& metrics, bool turned, Rgb foreground, Rgb background,
                    bool opaque) {
    // Joining keeps the helper thread and this call from using the shared font map at the same
    // time.
    ahead().results();
    Pango& p = pango();
    // Wraps the back buffer's own pixels, so glyphs are drawn straight into the buffer.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(buffer.data()), CAIRO_FORMAT_RGB24, buffer.width(),
        buffer.height(), buffer.stride());
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, x, y);
    if (turned) cairo_rotate(cr, -M_PI / 2);

    auto setColour = [cr](Rgb c) {
        cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0,
                             (c & 255) / 255.0);
    };
    if (opaque) {
        // The box is the character count times averageWidth, from the ascent above the baseline
        // down through height. Five characters at width 8 give 40 pixels, with whole-pixel edges
        // because antialiasing is off.
        const int along = static_cast<int>(text.size()) * metrics.averageWidth;
        cairo_save(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_rectangle(cr, 0, -metrics.ascent, along, metrics.height);
        setColour(background);
        cairo_fill(cr);
        cairo_restore(cr);
    }

    // Copies cr's transform, including any rotation, into the context, so the layout is built for
    // it.
    pango_cairo_update_context(cr, p.context);
    PangoLayout* layout = pango_layout_new(p.context);
    PangoFontDescription* d = describe(spec);
    pango_layout_set_font_description(layout, d);
    const std::string utf8 = latin1ToUtf8(text);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    const int baseline = PANGO_PIXELS(pango_layout_get_baseline(layout));
    cairo_move_to(cr, 0, -baseline);
    setColour(foreground);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(d);
    g_object_unref(layout);
    cairo_destroy(cr);
    // Flushing completes the drawing in the buffer's memory before the surface is destroyed.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

}  // namespace platform::gtk
