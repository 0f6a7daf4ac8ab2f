// What the list-box, drop-box and hierarchy files share privately: the
// current font's measures and colours put back on the way out.
#pragma once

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

}  // namespace IOTOOLSLIB::detail
