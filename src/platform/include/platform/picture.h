// Pictures and printing: the Linux counterparts of the system's enhanced
// metafile, clipboard bitmap and printer pages.
//
// A picture is an image of the drawing area (the plot drawn again off the
// screen). On the clipboard it is offered as SVG ("image/svg+xml", made from
// a cairo recording surface) with a PNG rendering beside it ("image/png"), or
// as PNG alone for the bitmap. Printing goes through GtkPrintOperation and its
// print dialog; each page's logical area is mapped onto the paper one margin
// from the top left, filling the printable width (or height) with its aspect
// ratio kept. Without a display, and when an export file is set, pages are
// written to a PDF file with no dialog.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/back_buffer.h"

namespace platform {

// The vector form of a picture: every drawing call made on a buffer that has
// it as its mirror, kept on a cairo recording surface of width x height.
class VectorPicture : public DrawingMirror {
  public:
    VectorPicture(int width, int height);
    ~VectorPicture() override;
    VectorPicture(const VectorPicture&) = delete;
    VectorPicture& operator=(const VectorPicture&) = delete;
    int width() const { return width_; }
    int height() const { return height_; }

    void pixel(int y, int x, Rgb colour, bool invert) override;
    void line(int y0, int x0, int y1, int x1, Rgb colour, bool invert, bool includeLast,
              LineStyle style) override;
    void fill(const PixelRect& rect, Rgb colour) override;
    void invert(const PixelRect& rect) override;
    void hatch(const PixelRect& rect, Rgb ink, Rgb background) override;
    void text(int y, int x, std::string_view latin1, int pixelHeight, bool bold, bool turned,
              Rgb foreground, Rgb background, bool opaque) override;

    // The cairo recording that the GTK part keeps of the calls.
    const DrawingMirror& recording() const { return *recording_; }

  private:
    int width_, height_;
    std::unique_ptr<DrawingMirror> recording_;
};

// The vector picture as SVG.
std::string pictureSvg(const VectorPicture& picture);

// The top-left width x height pixels of an image as SVG and as PNG.
std::string pictureSvg(const BackBuffer& image, int width, int height);
std::string picturePng(const BackBuffer& image, int width, int height);

// A PNG read back into an image; nothing when it is not a valid PNG.
std::optional<BackBuffer> decodePng(const std::string& png);

// Offers the picture on the clipboard: SVG and PNG, or PNG alone. The SVG is
// made from vector when given, else from the pixels. False when the
// clipboard cannot be taken.
bool offerPicture(const BackBuffer& image, int width, int height, bool withSvg,
                  const VectorPicture* vector = nullptr);

// What a print job holds: pictures, one a page, each a logical page of
// pictureWidth x pictureHeight.
struct PrintJob {
    std::string name = "myPrintDoc";
    std::vector<const BackBuffer*> pictures;
    std::vector<const VectorPicture*> vectors;  // the pictures' vector forms, when kept
    int pictureWidth = 0, pictureHeight = 0;
};

enum class PrintResult { Printed, Cancelled, Failed };
// Runs the print dialog (or the export) for the job. error receives the
// system's text for a failure.
PrintResult print(const PrintJob& job, std::string& error);

// The printers the print system offers, by name: on a display GTK's list,
// which always holds its "Print to File"; without one, where only the export
// can print, "Print to File" alone when an export file is set, else none.
std::vector<std::string> printerNames();

// Print to this PDF file, with no dialog, until set back to nothing.
void setPrintExport(std::optional<std::string> pdfPath);

// The last picture offered on the clipboard, for tests: its targets and data.
struct OfferedPicture {
    std::vector<std::string> targets;
    std::string svg, png;
};
std::optional<OfferedPicture> lastOfferedPicture();
void forgetOfferedPicture();

}  // namespace platform
