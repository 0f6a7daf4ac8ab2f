// Pictures on the clipboard and printing: what the twin keeps, and what the
// GTK part draws (gtk/picture.cpp).
#include "platform/picture.h"

#include "gtk_part.h"
#include "platform/headless.h"
#include "platform/session.h"

namespace platform {

namespace {

// Holds the picture last offered to the clipboard so lastOfferedPicture can return it. present
// tells a real offer from the empty state.
struct Offered {
    bool present = false;
    OfferedPicture picture;
};

Offered& offered() {
    static Offered o;
    return o;
}

// Set by setPrintExport. It is handed to the GTK print with a display, and without one it is the
// only way print produces anything.
std::optional<std::string>& exportPath() {
    static std::optional<std::string> path;
    return path;
}

}  // namespace

VectorPicture::VectorPicture(int width, int height)
    : width_(width), height_(height), recording_(detail::gtkPart().newRecording(width, height)) {}

VectorPicture::~VectorPicture() = default;

void VectorPicture::pixel(int y, int x, Rgb colour, bool invert) {
    recording_->pixel(y, x, colour, invert);
}

void VectorPicture::line(int y0, int x0, int y1, int x1, Rgb colour, bool invert, bool includeLast,
                         LineStyle style) {
    recording_->line(y0, x0, y1, x1, colour, invert, includeLast, style);
}

void VectorPicture::fill(const PixelRect& rect, Rgb colour) {
    recording_->fill(rect, colour);
}

void VectorPicture::invert(const PixelRect& rect) {
    recording_->invert(rect);
}

void VectorPicture::hatch(const PixelRect& rect, Rgb ink, Rgb background) {
    recording_->hatch(rect, ink, background);
}

void VectorPicture::text(int y, int x, std::string_view latin1, int pixelHeight, bool bold,
                         bool turned, Rgb foreground, Rgb background, bool opaque) {
    recording_->text(y, x, latin1, pixelHeight, bold, turned, foreground, background, opaque);
}

std::string pictureSvg(const VectorPicture& picture) {
    return detail::gtkPart().recordingSvg(picture.recording(), picture.width(), picture.height());
}

std::string pictureSvg(const BackBuffer& image, int width, int height) {
    return detail::gtkPart().pictureSvg(image, width, height);
}

std::string picturePng(const BackBuffer& image, int width, int height) {
    return detail::gtkPart().picturePng(image, width, height);
}

std::optional<BackBuffer> decodePng(const std::string& png) {
    return detail::gtkPart().decodePng(png);
}

bool offerPicture(const BackBuffer& image, int width, int height, bool withSvg,
                  const VectorPicture* vector) {
    // A refused clipboard in the twin fails before anything is stored, so lastOfferedPicture still
    // returns the previous offer.
    if (isHeadless() && headless::clipboardRefused()) return false;
    Offered& o = offered();
    o.present = true;
    // Each offer replaces the previous one whole. targets lists SVG first when asked for, then
    // PNG. The SVG comes from the vector recording when one is given, else from the pixels.
    o.picture = OfferedPicture{};
    if (withSvg) {
        o.picture.targets.push_back(detail::kSvgTarget);
        o.picture.svg = vector ? pictureSvg(*vector) : pictureSvg(image, width, height);
    }
    o.picture.targets.push_back(detail::kPngTarget);
    o.picture.png = picturePng(image, width, height);
    if (isHeadless()) {
        headless::setClipboard(std::nullopt);  // one clipboard: the text is gone
        return true;
    }
    // The copy kept above stays whatever the GTK part returns.
    return detail::gtkPart().offerPicture(o.picture);
}

PrintResult print(const PrintJob& job, std::string& error) {
    const std::optional<std::string>& path = exportPath();
    if (isHeadless()) {
        // No printer without a display: only an export is possible.
        if (!path) return PrintResult::Cancelled;
        return detail::gtkPart().exportPdf(job, *path, error);
    }
    return detail::gtkPart().print(job, path, error);
}

std::vector<std::string> printerNames() {
    if (!isHeadless()) return detail::gtkPart().printerNames();
    if (!exportPath()) return {};
    // The twin lists one pseudo-printer only while an export path is set, which is exactly when
    // its print can produce output.
    return {"Print to File"};
}

void setPrintExport(std::optional<std::string> pdfPath) {
    exportPath() = std::move(pdfPath);
}

std::optional<OfferedPicture> lastOfferedPicture() {
    if (!offered().present) return std::nullopt;
    return offered().picture;
}

void forgetOfferedPicture() {
    // Back to the empty state, so lastOfferedPicture returns nullopt until the next offer.
    offered() = Offered{};
}

}  // namespace platform
