// The platform's GTK part: everything that needs GTK, GDK, cairo or pango,
// built as the module libplatform_gtk.so beside the program and loaded on
// first need (a display opened, text drawn, a picture made, an image read).
// The rest of the platform reaches it only through GtkPart, so a run without
// a display loads none of that stack. Texts are Latin-1, as everywhere above.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/back_buffer.h"
#include "platform/picture.h"
#include "platform/session.h"
#include "platform/text.h"

namespace platform::detail {

// What the window borrows of the session: the back buffer it presents and
// resizes, and the event queue its handlers fill.
struct DisplayHost {
    BackBuffer& (*buffer)();
    void (*push)(const RawEvent& event);
    bool (*queueEmpty)();
};

class GtkPart {
  public:
    virtual ~GtkPart() = default;

    // display: as the functions of session.h of the same names
    virtual bool openDisplay(const DisplayHost& host, ScreenInfo& screen) = 0;
    virtual bool createWindow(std::string_view title, int clientWidth, int clientHeight) = 0;
    virtual void placeWindow(int x, int y, int clientWidth, int clientHeight) = 0;
    virtual void showWindow() = 0;
    virtual void clientToScreen(int& y, int& x) = 0;
    // Shows the dirty area of the back buffer and runs what is pending.
    virtual void present(const PixelRect& dirty) = 0;
    // Runs the main loop until the session's queue holds an event.
    virtual void waitForEvent() = 0;
    virtual void beep() = 0;
    virtual void setClipboardText(std::string_view text) = 0;
    virtual std::optional<std::string> clipboardText() = 0;
    virtual std::optional<std::string> chooseFile(FileDialogKind kind,
                                                  const std::vector<FileFilter>& filters,
                                                  const std::string& title) = 0;
    virtual void warpPointer(int screenY, int screenX) = 0;
    // Hands the clipboard to a clipboard manager before the program ends.
    virtual void storeClipboard() = 0;

    // text: fonts measured on a helper thread while the caller goes on, the
    // face's metrics, and the glyphs of text drawn from (y, x) in the cells
    // the caller has measured and clipped
    virtual void measureAhead(const std::vector<FontSpec>& specs) = 0;
    virtual std::optional<MeasuredFont> measureFont(const FontSpec& spec) = 0;
    virtual void drawText(BackBuffer& buffer, int y, int x, std::string_view text,
                          const FontSpec& spec, const MeasuredFont& metrics, bool turned,
                          Rgb foreground, Rgb background, bool opaque) = 0;

    // pictures: as picture.h; a recording is the cairo side of a VectorPicture
    virtual std::unique_ptr<DrawingMirror> newRecording(int width, int height) = 0;
    virtual std::string recordingSvg(const DrawingMirror& recording, int width, int height) = 0;
    virtual std::string pictureSvg(const BackBuffer& image, int width, int height) = 0;
    virtual std::string picturePng(const BackBuffer& image, int width, int height) = 0;
    virtual std::optional<BackBuffer> decodePng(const std::string& png) = 0;
    // Serves the picture (kept by the caller) while the clipboard is ours.
    virtual bool offerPicture(const OfferedPicture& picture) = 0;
    virtual PrintResult print(const PrintJob& job, const std::optional<std::string>& exportPath,
                              std::string& error) = 0;
    virtual PrintResult exportPdf(const PrintJob& job, const std::string& path,
                                  std::string& error) = 0;
    virtual std::vector<std::string> printerNames() = 0;

    // image files: as image_file.h
    virtual std::optional<PixelBlock> loadImageFile(const std::string& path) = 0;
};

// The GTK part, loaded from beside the program on the first call; nullptr,
// with the loader's reason on standard error, when it cannot be loaded.
GtkPart* loadGtkPart();
// The GTK part where there is no going on without it: a missing module stops
// the program as a start-up error.
GtkPart& gtkPart();

// The period of the null events: the window's timer, the twin's clock step.
inline constexpr double kTimerMilliseconds = 10.0;

// The clipboard targets of a picture.
inline constexpr const char* kSvgTarget = "image/svg+xml";
inline constexpr const char* kPngTarget = "image/png";

// The module's file name, and its one exported symbol.
inline constexpr const char* kGtkPartFile = "libplatform_gtk.so";
inline constexpr const char* kGtkPartEntry = "nivraPlatformGtkPart";

}  // namespace platform::detail
