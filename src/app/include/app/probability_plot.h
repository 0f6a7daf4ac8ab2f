// The probability-plot window after a fit: the result curves over the gauged
// flows (probability_plot_drawing.h) in a window with a title strip that
// names the model, the fit method and the plot scale, and the buttons Close,
// Save (the plotted data as comma-separated values), Copy (the plot as a
// picture on the clipboard), Rescale (the y bounds) and Plot scale.
#pragma once

#include <ostream>
#include <string>

#include "app/probability_plot_drawing.h"
#include "toolkit/axes.h"
#include "toolkit/screen_types.h"

namespace NIVRAGUIMOD {

// The window as it was drawn last (kept after it closes): its title, its
// parts, the plot's scaling and origin, and the legend's anchor and box.
struct ProbabilityPlotWindowState {
    std::string title;
    ScreenRect window, titleBar, strip, plotArea;
    ScreenRect close, save, copy, rescale, plotScale;
    PlotScaling scaling;
    ScreenPoint origin;
    ScreenPoint legendAnchor{DefaultLegendAnchor, DefaultLegendAnchor};  // the default place
    ScreenRect legendRect;
};

extern ProbabilityPlotWindowState probabilityPlotWindow;

// A modal window with its top-left corner at (top, left), on the data set's
// model scale; returns through Close. The title strip drags the window and the
// legend can be dragged inside the plot. redraw: 0, or -1 when a redraw event
// came while it was open, so that the caller draws its own window again.
void DRAWPROBPLOT(int top, int left, int& redraw);
// The window's five buttons in their rectangles.
void DRAWOKCONTROL(const ScreenRect& close, const ScreenRect& save, const ScreenRect& copy,
                   const ScreenRect& rescale, const ScreenRect& plotScale);
// The "Rescale" dialog: edits ymin and ymax of scaling until OK (or Enter)
// with ymin < ymax; each entry goes through the real-number validator. False,
// with scaling as it was, when nobody could answer.
bool GPYEDT(PlotScaling& scaling);
// Writes what the plot holds (plottedCurves) to a new ".csv" file chosen in
// the file dialog; an existing file is never overwritten, and a file that
// cannot be written whole is not left behind (an alert says so).
void SAVEPLOT();

namespace detail {

// The window's title for the model, the inference method and the scale.
std::string probabilityPlotTitle(int model, int inferenceMethod, ProbabilityPlotScale scale);

// The export's three tables: the gauged flows; the quantile with its lower
// and upper limits (empty fields where this plot has no limits); the
// expected-probability curve. A row is the point number (I5) and its values
// (E14.6), comma-separated.
void writePlotExport(std::ostream& out, const PlottedCurveSet& curves);

}  // namespace detail

}  // namespace NIVRAGUIMOD
