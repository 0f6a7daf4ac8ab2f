// The parameter-distribution plots of the last fit, from its parameter-sample
// file: a modal plot window with a histogram of each parameter on the
// diagonal and a frequency plot of each pair off it, the weighted means, and
// for a Bayesian fit with the fitted model's prior its density; and the
// dialog for the number of plot cells and the weight cut-off.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form_records.h"
#include "forms/plot_panel.h"
#include "toolkit/screen_types.h"

namespace NIVRAGUIMOD {

// The window, then the dialog after Edit, until the window is closed or the
// dialog ends other than by Plot. The caller sets the background colour back
// to white and draws its window again.
void EDITPOSTERIORPLOT();

// Shows the window until Close (editRequested 0) or Edit (-1). A sample file
// that cannot be read, or whose samples all weigh 0, is reported in an alert
// and shows no window (editRequested 0).
void PLOTPOSTERIOR(double weightPercent, int nPlotCells, int& editRequested);

namespace detail {

// The largest number of plot cells the dialog takes: the frequency plot draws
// (n + 1)^2 cells, more than a panel has pixels beyond this.
inline constexpr int kMostPlotCells = 200;

// The samples the window shows: column k of (npar + 1) values is the weight
// and the parameters of sample k; the first `kept` columns passed the weight
// cut-off, in file order. Means and standard deviations are weighted.
struct ParameterSamples {
    int npar = 0;
    int kept = 0;
    std::vector<double> matrix;
    std::array<double, 4> mean{}, sd{};
};

// Reads the sample file and keeps the samples whose weight is above
// weightPercent % of the largest. Uses no screen: false, with the alert's
// text, for a file that cannot be read, holds no whole sample, holds a
// value beyond 1E+30 in size, or whose samples all weigh 0.
bool readParameterSamples(std::string_view fileName, double weightPercent,
                          ParameterSamples& samples, std::string& message);

// The axis label of each parameter: the model's for the Bayesian fit,
// the LH-moment fit's own order and units for LH, and the zero-flow
// parameter's when npar is one more than the model's count.
std::array<std::string, 4> parameterLabels(int model, int inferenceMethod, int npar);

// The module's settings, as the dialog leaves them for the run.
int plotCells();
double weightCutOff();

// The dialog of page 13 as it opens, with the settings in its fields.
IOTOOLSLIB::FormRecord plotSettingsForm();

// The window as it was drawn last (for tests, which click on it).
struct ParameterWindowView {
    ScreenRect window, titleStrip, sizeBox;
    std::array<ScreenRect, 3> buttons;  // Close, Copy, Edit
    std::vector<PLOTUTILSMOD::MYPLOTTYPE> panels;
};
const ParameterWindowView& lastParameterWindow();

}  // namespace detail

}  // namespace NIVRAGUIMOD
