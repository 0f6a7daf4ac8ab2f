// Plot panels on the headless screen: a fresh screen with the small font
// current and the plot module as at the start of a run, and short makers of
// curves and panels.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "forms/plot_panel.h"
#include "forms/support/forms_screen.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"

namespace plot_testing {

using PLOTUTILSMOD::MYCURVTYPE;
using PLOTUTILSMOD::MYPLOTTYPE;

class PlotScreen : public forms_testing::FormsScreen {
  protected:
    void SetUp() override {
        forms_testing::FormsScreen::SetUp();
        FNTSPC(MYGRAPHDATA::graphicsState.smallSize);
    }
};

inline MYCURVTYPE curveOf(const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& z = {}) {
    MYCURVTYPE curve;
    curve.SETMYCURV({.nPoints = static_cast<int>(x.size()), .x = x, .y = y, .z = z});
    return curve;
}

// The requested range of a panel and the scales that go with its data area.
inline void expectRequestedRange(const MYPLOTTYPE& panel, double xmin, double xmax, double ymin,
                                 double ymax) {
    const PlotScaling& s = panel.requestedScaling;
    EXPECT_DOUBLE_EQ(s.xmin, xmin);
    EXPECT_DOUBLE_EQ(s.xmax, xmax);
    EXPECT_DOUBLE_EQ(s.ymin, ymin);
    EXPECT_DOUBLE_EQ(s.ymax, ymax);
    EXPECT_DOUBLE_EQ(s.xscale, panel.dataWidth / (xmax - xmin));
    EXPECT_DOUBLE_EQ(s.yscale, panel.dataHeight / (ymax - ymin));
}

inline platform::Rgb colourOf(int index) {
    return MYGRAPHDATA::pixelColour(index);
}

}  // namespace plot_testing
