// Plot panels on the headless screen: a fresh screen with the small font
// current and the plot module as at the start of a run, and short makers of
// curves and panels.
#pragma once

#include <initializer_list>
#include <vector>

#include "forms/plot_panel.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"

namespace plot_testing {

using PLOTUTILSMOD::MYCURVTYPE;
using PLOTUTILSMOD::MYPLOTTYPE;

class PlotScreen : public testing_support::HeadlessScreen {
  protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        PLOTUTILSMOD::detail::forgetFirstSetUp();
        FNTSPC(MYGRAPHDATA::graphicsState.smallSize);
    }
};

inline MYCURVTYPE curveOf(const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& z = {}) {
    MYCURVTYPE curve;
    curve.SETMYCURV({.nPoints = static_cast<int>(x.size()), .x = x, .y = y, .z = z});
    return curve;
}

inline platform::Rgb colourOf(int index) {
    return MYGRAPHDATA::pixelColour(index);
}

}  // namespace plot_testing
