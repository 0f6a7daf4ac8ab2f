// What the list-box, drop-box and hierarchy files share privately: the
// current font's measures, colours put back on the way out, and the frame of
// a list box.
#pragma once

#include "forms/form_records.h"
#include "toolkit/colours.h"
#include "toolkit/graphics_state.h"
#include "toolkit/vocabulary.h"

namespace IOTOOLSLIB::detail {

struct Font {
    int h, a, w;  // character height, ascent, average width
};
inline Font font() {
    const auto& c = MYGRAPHDATA::graphicsState.current;
    return {c.charh, c.ascent, c.charw};
}

// Foreground and background put back when a drawing routine leaves.
class KeepColours {
  public:
    KeepColours()
        : foreground_(MYGRAPHDATA::colourTable.foreground),
          background_(MYGRAPHDATA::colourTable.background) {}
    ~KeepColours() {
        SETFORECOLOUR(foreground_);
        SETBACKCOLOUR(background_);
    }
    KeepColours(const KeepColours&) = delete;
    KeepColours& operator=(const KeepColours&) = delete;

  private:
    int foreground_, background_;
};

// Erases the box and draws its frame, arrows and track, or the outline of
// the rows without a scroll bar, on the form's background.
void drawFrame(const ListRecord& list);

}  // namespace IOTOOLSLIB::detail
