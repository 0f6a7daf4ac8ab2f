// The module's side of GtkPart (../gtk_part.h): one object, its functions in
// display.cpp, text.cpp, picture.cpp and image_file.cpp.
#pragma once

#include <cfenv>

#include "gtk_part.h"

namespace platform::gtk {

class Part final : public detail::GtkPart {
  public:
    bool openDisplay(const detail::DisplayHost& host, ScreenInfo& screen) override;
    bool createWindow(std::string_view title, int clientWidth, int clientHeight) override;
    void placeWindow(int x, int y, int clientWidth, int clientHeight) override;
    void showWindow() override;
    void clientToScreen(int& y, int& x) override;
    void present(const PixelRect& dirty) override;
    void waitForEvent() override;
    void beep() override;
    void setClipboardText(std::string_view text) override;
    std::optional<std::string> clipboardText() override;
    std::optional<std::string> chooseFile(FileDialogKind kind,
                                          const std::vector<FileFilter>& filters,
                                          const std::string& title) override;
    void warpPointer(int screenY, int screenX) override;
    void storeClipboard() override;

    void measureAhead(const std::vector<FontSpec>& specs) override;
    std::optional<MeasuredFont> measureFont(const FontSpec& spec) override;
    void drawText(BackBuffer& buffer, int y, int x, std::string_view text, const FontSpec& spec,
                  const MeasuredFont& metrics, bool turned, Rgb foreground, Rgb background,
                  bool opaque) override;

    std::unique_ptr<DrawingMirror> newRecording(int width, int height) override;
    std::string recordingSvg(const DrawingMirror& recording, int width, int height) override;
    std::string pictureSvg(const BackBuffer& image, int width, int height) override;
    std::string picturePng(const BackBuffer& image, int width, int height) override;
    std::optional<BackBuffer> decodePng(const std::string& png) override;
    bool offerPicture(const OfferedPicture& picture) override;
    PrintResult print(const PrintJob& job, const std::optional<std::string>& exportPath,
                      std::string& error) override;
    PrintResult exportPdf(const PrintJob& job, const std::string& path,
                          std::string& error) override;
    std::vector<std::string> printerNames() override;

    std::optional<PixelBlock> loadImageFile(const std::string& path) override;
};

// The application runs with overflow, division by zero and invalid operations
// trapped; GTK's own arithmetic (pointer motion among others) is not written
// for that. Its event processing runs with the traps off and its flags cleared.
class QuietFloatingPoint {
  public:
    QuietFloatingPoint() : traps_(fegetexcept()) { fedisableexcept(FE_ALL_EXCEPT); }
    ~QuietFloatingPoint() {
        feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(traps_);
    }
    QuietFloatingPoint(const QuietFloatingPoint&) = delete;
    QuietFloatingPoint& operator=(const QuietFloatingPoint&) = delete;

  private:
    int traps_;
};

}  // namespace platform::gtk
