// The frame of a plot window: a blue title strip (the window's drag handle),
// a grey strip of push buttons along the bottom, a size box in the
// bottom-right corner and a grid of panels between the strips; and the drag
// of the window's corner. The zoom of a panel is MYPLOTTYPE::RESIZEPLOT.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "forms/dialog_helpers.h"
#include "forms/plot_panel.h"
#include "toolkit/screen_types.h"

namespace PLOTUTILSMOD {

// How the panels are laid out, each optional: nRows rows of nColPerRow(r)
// panels (1 each without it), nPlot panels in all; nPlot alone gives one row.
// widths, one per panel, share each row's width out (equal shares without).
struct PanelGrid {
    std::optional<int> nPlot{}, nRows{};
    std::optional<std::span<const int>> nColPerRow{};
    std::optional<std::span<const double>> widths{};
};

// Draws the window in area with the title and the first nPlotCtrl buttons of
// plotCtrl (their rectangles set here), and returns the rectangles of the
// panels (plotRect, row by row), of the title strip and of the size box.
// Leaves the small font selected.
void DRAWPLOTENVIRONS(const ScreenRect& area, std::span<PlotControl> plotCtrl, int nPlotCtrl,
                      std::string_view title, const PanelGrid& grid, std::span<ScreenRect> plotRect,
                      ScreenRect& titleRect, ScreenRect& sizeeRect);

// One push button of a plot window in its rectangle: white, the label one
// character in, outlined and raised.
void drawPlotControl(const PlotControl& control);

// After a press in the size box: the window's bottom-right corner follows the
// pointer as an inverted outline until the button comes up; rect becomes the
// new window rectangle and the screen saved under the window is put back (the
// caller saves the area at the new size and draws the window again).
void HANDLERESIZEEVENT(ScreenRect& rect);

// Two edges of a rectangle, raised or sunken: the dialogs' own.
using IOTOOLSLIB::BOXDEPTHEFFECT;

}  // namespace PLOTUTILSMOD
