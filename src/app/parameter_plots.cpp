// The parameter-distribution plots: EDITPOSTERIORPLOT (the window, then the
// dialog of form page 13) and PLOTPOSTERIOR (the window).
//
// Sections
//   1. Module state: the settings the dialog keeps for the run, the labels.
//   2. The sample file: read, cut off by weight, weighted moments.
//   3. The window: layout, drawing, copy, and its loop.
//   4. The dialog.
#include "app/parameter_plots.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <span>

#include "app/application_setup.h"
#include "app/data_file.h"
#include "app/form_pages.h"
#include "app/window_behind.h"
#include "engine/bayes_report.h"
#include "engine/constants.h"
#include "engine/nivra_file_names.h"
#include "forms/dialog_helpers.h"
#include "forms/form_events.h"
#include "forms/form_manager.h"
#include "forms/form_records.h"
#include "forms/input_validation.h"
#include "forms/plot_curves.h"
#include "forms/plot_panel.h"
#include "forms/plot_window.h"
#include "front_end_state.h"
#include "textio/fixed_format.h"
#include "textio/free_format.h"
#include "textio/host_path.h"
#include "textio/replacing_file.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/output_devices.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/vocabulary.h"

namespace NIVRAGUIMOD {

// ---- 1. Module state -----------------------------------------------------

namespace {

using PLOTUTILSMOD::MYCURVTYPE;
using PLOTUTILSMOD::MYPLOTTYPE;
using PLOTUTILSMOD::PlotControl;

// The sample file may hold at most this many parameters, which is also the room in the four-label
// array: a model has up to three parameters, plus the zero-flow parameter.
constexpr int kMostParameters = 4;
// The largest weight the importance sampling writes; no parameter comes near.
constexpr double kLargestSampleValue = 1e30;

// Kept for the whole run: any value the dialog takes holds for every later window.
int nPlotCells = 50;
// A percentage of the largest sample weight: a sample is kept only if its weight is strictly above
// it. The dialog limits it to 0 to 50. At 0, only samples with zero or negative weight are
// dropped.
double weightPercent = 0.0;

// The geometry and panels of the last window drawn, rewritten on every draw and emptied by
// resetSettings.
detail::ParameterWindowView lastView;

// Puts the dialog's settings and the recorded view back to their start-of-run values. The object
// below registers it with the front end's resets when it is constructed.
void resetSettings() {
    nPlotCells = 50;
    weightPercent = 0.0;
    lastView = {};
}
const toolkit::detail::RegisteredReset settingsReset{detail::frontEndResets(), &resetSettings};

}  // namespace

namespace detail {

int plotCells() {
    return nPlotCells;
}
double weightCutOff() {
    return weightPercent;
}

const ParameterWindowView& lastParameterWindow() {
    return lastView;
}

// Builds the settings dialog with every field editable and filled from the current settings.
// Because it is rebuilt for each Edit, it always shows the last values that passed the checks.
IOTOOLSLIB::FormRecord plotSettingsForm() {
    // The window's drawing left the small font selected.
    const auto& m = MYGRAPHDATA::graphicsState.current;
    IOTOOLSLIB::FormRecord form;
    namespace page = form_pages::ParameterDistributionsPage;
    IOTOOLSLIB::INITFORM(form, kFormFile, page::number,
                         {.nText = page::textFields,
                          .nButtons = page::buttons,
                          .nControls = page::controls,
                          .nLists = page::lists,
                          .title = "Parameter distributions",
                          .top = 7 * m.charh,
                          .left = 20 * m.charw});
    for (int& status : form.textStatus) status = IOTOOLSLIB::FieldStatus::Editable;
    // The cell count is written as I3 and the weight as F8.4, so 50 shows as " 50" and 0 as "
    // 0.0000", each padded to the field width.
    form.text[page::field::numberOfPlotCells] =
        textio::padTo(textio::fieldI(nPlotCells, 3), IOTOOLSLIB::FieldTextWidth);
    form.text[page::field::weight] =
        textio::padTo(textio::fieldF(weightPercent, 8, 4), IOTOOLSLIB::FieldTextWidth);
    return form;
}

// Gives the axis label of each sampled parameter. Models count from 1 and index the tables by
// model - 1. All four labels stay empty when the model is not a probability model, and the third
// stays blank for two-parameter models.
std::array<std::string, 4> parameterLabels(int model, int inferenceMethod, int npar) {
    std::array<std::string, 4> labels;
    if (!isProbabilityModel(model)) return labels;
    // The Bayesian parameterisation; the LH-moment fit writes its own.
    static const char* const bayes[5][3] = {
        {"Mean (ln flow)", "lln [Std dev (ln flow)]", ""},
        {"Mean (ln flow)", "loge [Std dev (ln flow)]", "Skew (ln flow)"},
        {"Location u", "ln (Scale a)", ""},
        {"Location u", "ln (Scale a)", "Shape k"},
        {"Scale a", "Shape k", "Thresh"},
    };
    static const char* const lh[5][3] = {
        {"Mean (log10 flow)", "Std dev (log10 flow)", ""},
        {"Mean (log10 flow)", "Std dev (log10 flow)", "Skew (log10 flow)"},
        {"Location u", "Scale a", ""},
        {"Location u", "Scale a", "Shape k"},
        {"Thresh", "Scale a", "Shape k"},
    };
    // Only the LH-moment fit uses the log10 table; every other inference method takes the Bayesian
    // one.
    const auto& names =
        inferenceMethod == InferenceMethod::LhMomentFit ? lh[model - 1] : bayes[model - 1];
    for (int k = 0; k < 3; ++k) labels[static_cast<std::size_t>(k)] = names[k];
    const int n = parameterCount(model);
    // A sample file with one parameter more than the model has puts the zero-flow name in that
    // slot. For example, a two-parameter model with npar 3 gets it in labels[2], in place of the
    // blank.
    if (npar == n + 1) labels[static_cast<std::size_t>(n)] = BAYESREPORTMOD::kZeroFlowParameterName;
    return labels;
}

// ---- 2. The sample file --------------------------------------------------

bool readParameterSamples(std::string_view fileName, double cutOff, ParameterSamples& samples,
                          std::string& message) {
    // The trimmed file name in quotes, used in every message below.
    const std::string shown = "\"" + std::string(textio::trimRight(fileName)) + "\"";
    std::ifstream in;
    // If the file cannot be opened, the system's reason goes into the message and samples is left
    // untouched.
    if (const int error = textio::openToRead(in, textio::hostPath(fileName)); error != 0) {
        message = "The parameter sample file " + shown +
                  " cannot be opened: " + textio::systemReason(error) + ". Fit the data again.";
        return false;
    }
    textio::FreeFormatReader reader(in);
    int npar = 0, count = 0;
    const auto unreadable = [&] {
        message = "The parameter sample file " + shown +
                  " does not hold the samples it announces. Fit the data again.";
        return false;
    };
    // The header gives the parameter count and the sample count. A file with 0 or 5 parameters, or
    // no samples, is refused before any row is read.
    if (reader.read({&npar, &count}) != textio::FreeFormatReader::Status::Ok || npar < 1 ||
        npar > kMostParameters || count < 1)
        return unreadable();
    // Each sample is one row of npar + 1 values, the weight first, stored row after row.
    const auto column = static_cast<std::size_t>(npar + 1);
    // Grown as samples are read: the count a file announces is no promise.
    std::vector<double> matrix;
    std::vector<textio::FreeTarget> targets(column);
    for (int k = 0; k < count; ++k) {
        // The matrix grows one row per sample, so a short file fails at its first missing row
        // without first taking room for the announced count. The NaN fill means a slot left unset
        // cannot pass the finite check below.
        matrix.resize(column * static_cast<std::size_t>(k + 1),
                      std::numeric_limits<double>::quiet_NaN());
        // The row pointer is taken again after each resize, because the resize may move the
        // vector's storage.
        double* sample = &matrix[column * static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < column; ++i) targets[i] = &sample[i];
        // One failed read or one infinite or NaN value refuses the whole file.
        if (reader.read(targets) != textio::FreeFormatReader::Status::Ok ||
            !std::all_of(sample, sample + column, [](double v) { return std::isfinite(v); }))
            return unreadable();
        // Beyond any weight or parameter of a fit, and where the weighted
        // moments and the plot's ranges would leave the range of a double.
        if (std::any_of(sample, sample + column,
                        [](double v) { return std::fabs(v) > kLargestSampleValue; })) {
            message =
                "Sample " + std::to_string(k + 1) + " of the parameter sample file " + shown +
                " holds a value beyond 1E+30 in size, which no fit writes. Fit the data again.";
            return false;
        }
    }

    // Samples above the cut-off, moved to the front in file order.
    double largest = 0.0;
    // Starting at 0 means negative weights never raise the largest.
    for (int k = 0; k < count; ++k) largest = std::max(largest, matrix[column * k]);
    // With a largest weight of 2.0 and a cut-off of 10, the threshold is 0.2, and a sample
    // weighing exactly 0.2 is dropped.
    const double threshold = largest * cutOff / 100.0;
    int kept = 0;
    for (int k = 0; k < count; ++k) {
        if (!(matrix[column * k] > threshold)) continue;
        // Kept rows are copied forward in place. kept never exceeds k, so a copy never lands on a
        // row not yet looked at; when kept equals k, the row is copied onto itself.
        std::copy_n(&matrix[column * k], column, &matrix[column * kept]);
        ++kept;
    }
    // The rows after kept still hold old values; samples.kept is what bounds every later use of
    // the matrix.
    if (kept == 0 || !(largest > 0.0)) {
        message = "Every sample of the parameter sample file " + shown +
                  " has a weight of 0: there is no distribution to plot.";
        return false;
    }

    // samples is only replaced once the file has passed every check.
    samples = ParameterSamples{};
    samples.npar = npar;
    samples.kept = kept;
    samples.matrix = std::move(matrix);
    double total = 0.0;
    // With a cut-off of 0 or more, each kept weight is above 0, so total is positive and the
    // divisions below are defined.
    for (int k = 0; k < kept; ++k) total += samples.matrix[column * k];
    // Weighted mean and standard deviation of parameter column j, stored from index 0. For
    // example, weights 1 and 3 on values 2 and 4 give a mean of 14 / 4 = 3.5, squares 2.25 + 0.75
    // = 3, and an sd of sqrt(3 / 4), about 0.866.
    for (int j = 1; j <= npar; ++j) {
        double sum = 0.0;
        for (int k = 0; k < kept; ++k)
            sum += samples.matrix[column * k] * samples.matrix[column * k + j];
        const double mean = sum / total;
        double squares = 0.0;
        for (int k = 0; k < kept; ++k) {
            const double d = samples.matrix[column * k + j] - mean;
            squares += samples.matrix[column * k] * d * d;
        }
        samples.mean[static_cast<std::size_t>(j - 1)] = mean;
        // Divides by the total weight, not by a sample count less one.
        samples.sd[static_cast<std::size_t>(j - 1)] = std::sqrt(squares / total);
    }
    return true;
}

}  // namespace detail

// ---- 3. The window -------------------------------------------------------

namespace {

// A modal window of npar by npar panels, which owns its samples. Panel (i, j) sits at index i *
// npar + j: the diagonal panels are weighted histograms of parameter i, and the others are
// two-dimensional frequency plots of parameter i against parameter j, weighted by the sample
// weights.
class ParameterWindow {
  public:
    ParameterWindow(detail::ParameterSamples samples, std::array<std::string, 4> labels,
                    std::string title, int cells, bool priorShown)
        : samples_(std::move(samples)),
          labels_(std::move(labels)),
          title_(std::move(title)),
          cells_(cells),
          priorShown_(priorShown) {
        const int n = samples_.npar;
        panels_.resize(static_cast<std::size_t>(n * n));
        curves_.resize(panels_.size());
        plotRect_.resize(panels_.size());
        changed_.assign(panels_.size(), 0);
        columns_.assign(static_cast<std::size_t>(n), n);
        // The small font is selected before the panels are set up and before the character sizes
        // that place the window are read.
        FNTSPC(MYGRAPHDATA::graphicsState.smallSize);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) setUpPanel(i, j);
        const auto& m = MYGRAPHDATA::graphicsState.current;
        const int H = MYGRAPHDATA::graphicsState.H, W = MYGRAPHDATA::graphicsState.W;
        // With one parameter there is a single panel (n * n = 1), and the window takes the shorter
        // extent H / 2 + 5 rows. Two or more parameters give four or more panels, and the window
        // reaches to 5 rows from the screen's edge.
        rect_ = ScreenRect{4 * m.charh, 5 * m.charw,
                           n * n > 2 ? H - 5 * m.charh : H / 2 + 5 * m.charh, W - 5 * m.charw};
    }

    // Runs until Close or Edit: -1 after Edit, 0 after Close (or nobody to answer).
    int run() {
        // The screen under the window is saved before the first draw, so that Close and Edit can
        // put it back.
        SAVESCREENAREA(rect_);
        draw(true);
        int editRequested = 0;
        toolkit::ModalLoop loop;
        // Clicks go to press. A redraw event draws the window behind, saves the screen under this
        // window again, and redraws it while keeping the panels' zooms.
        loop.onClick([&](toolkit::Event& e) { return press(e.point, editRequested); })
            .onRedraw([&](toolkit::Event&) {
                detail::drawWindowBehindPlot();
                SAVESCREENAREA(rect_);
                draw(false);
                return toolkit::Step::Stay;
            });
        // When the loop ends because nobody can answer, press never restored the screen, so it is
        // restored here. editRequested then stays 0.
        if (loop.run() == toolkit::ModalLoop::Ending::Unanswered) RESTORESCREENAREA();
        return editRequested;
    }

  private:
    MYPLOTTYPE& panel(int i, int j) {
        return panels_[static_cast<std::size_t>(i * samples_.npar + j)];
    }
    MYCURVTYPE& curve(int i, int j) {
        return curves_[static_cast<std::size_t>(i * samples_.npar + j)];
    }

    // The values of row r (0 the weight) of the kept samples.
    std::vector<double> row(int r) const {
        const auto column = static_cast<std::size_t>(samples_.npar + 1);
        std::vector<double> values(static_cast<std::size_t>(samples_.kept));
        for (std::size_t k = 0; k < values.size(); ++k) values[k] = samples_.matrix[column * k + r];
        return values;
    }

    // Diagonal panels plot the parameter values with the weights as y and show the mean and sd in
    // the title. Off-diagonal panels carry parameter j as y and the weights as z.
    void setUpPanel(int i, int j) {
        MYPLOTTYPE& p = panel(i, j);
        MYCURVTYPE& c = curve(i, j);
        const std::vector<double> x = row(i + 1), weights = row(0);
        const std::string& xLabel = labels_[static_cast<std::size_t>(i)];
        if (i == j) {
            c.SETMYCURV({.nPoints = samples_.kept, .x = x, .y = weights});
            // (2(A,F10.3)) with every blank taken out: "Mean=4.123;stdDev=0.357".
            std::string title = textio::format(
                "(2(A,F10.3))", {"Mean=", samples_.mean[static_cast<std::size_t>(i)],
                                 "; std Dev=", samples_.sd[static_cast<std::size_t>(i)]});
            std::erase(title, ' ');
            p.SETPLOTPARS({.reset = true,
                           .xLabel = xLabel,
                           .yLabel = "Density",
                           .curves = std::span(&c, 1),
                           .title = title,
                           .symbolThinning = 3});
        } else {
            const std::vector<double> y = row(j + 1);
            c.SETMYCURV({.nPoints = samples_.kept, .x = x, .y = y, .z = weights});
            p.SETPLOTPARS({.reset = true,
                           .xLabel = xLabel,
                           .yLabel = labels_[static_cast<std::size_t>(j)],
                           .curves = std::span(&c, 1),
                           .symbolThinning = 2});
        }
    }

    // The whole window. A full set-up gives every panel the range of its
    // samples again, but for one just zoomed; a window-only one keeps zooms.
    void draw(bool fullSetUp) {
        const int n = samples_.npar;
        // Lays out the frame, the three buttons, the title and n rows of n panels, filling
        // plotRect_, titleRect_ and sizeeRect_.
        PLOTUTILSMOD::DRAWPLOTENVIRONS(rect_, buttons_, 3, title_,
                                       {.nPlot = n * n, .nRows = n, .nColPerRow = columns_},
                                       plotRect_, titleRect_, sizeeRect_);
        for (std::size_t k = 0; k < panels_.size(); ++k) {
            // A window-only draw just gives each panel its new place. A full one also hands back
            // the curve, which resets the panel's range, to every panel not flagged as just
            // zoomed.
            if (!fullSetUp)
                panels_[k].SETPLOTPARS({.windowRect = plotRect_[k]});
            else if (changed_[k] == 0)
                panels_[k].SETPLOTPARS(
                    {.windowRect = plotRect_[k], .curves = std::span(&curves_[k], 1)});
            drawPanel(static_cast<int>(k));
        }
        // Flags are cleared, so the next full set-up resets every panel again.
        std::fill(changed_.begin(), changed_.end(), 0);
        SETBACKCOLOUR(toolkit::kLightGrey);
        lastView = {rect_,
                    titleRect_,
                    sizeeRect_,
                    {buttons_[0].rect, buttons_[1].rect, buttons_[2].rect},
                    panels_};
    }

    void drawPanel(int k) {
        // For npar 3, k = 5 gives row 1 and column 2.
        const int i = k / samples_.npar, j = k % samples_.npar;
        MYPLOTTYPE& p = panels_[static_cast<std::size_t>(k)];
        const std::span c(&curves_[static_cast<std::size_t>(k)], 1);
        const double meanI = samples_.mean[static_cast<std::size_t>(i)];
        const double atMeanI[] = {meanI, meanI};
        if (i == j)
            p.DRAWHISTOGRAM(c, cells_, true);
        else
            p.DRAW2DFREQUENCYPLOT(c, cells_, true);
        MYCURVTYPE line;
        // A two-point red line at the mean of parameter i along x. Off-diagonal panels also get
        // one at the mean of parameter j along y, and diagonal panels get the prior curve only
        // when it is shown.
        line.SETMYCURV(
            {.nPoints = 2, .curveStyle = -1, .curveColour = toolkit::kRed, .x = atMeanI});
        p.ADDLINE(line, false, true);
        if (i != j) {
            const double meanJ = samples_.mean[static_cast<std::size_t>(j)];
            const double atMeanJ[] = {meanJ, meanJ};
            line.SETMYCURV(
                {.nPoints = 2, .curveStyle = -1, .curveColour = toolkit::kRed, .y = atMeanJ});
            p.ADDLINE(line, false, false, true);
        } else if (priorShown_) {
            drawPrior(p, i);
        }
    }

    // The prior density of parameter i over its histogram, from mu - 2.88
    // sigma to mu + 3 sigma. The zero-flow parameter has no prior, and a
    // prior without spread no density.
    void drawPrior(MYPLOTTYPE& p, int i) {
        // Models count from 1, so the prior tables are indexed by model - 1. Any i at or beyond
        // the model's parameter count is the zero-flow parameter.
        const auto model = static_cast<std::size_t>(floodDataSet.model - 1);
        if (i >= parameterCount(floodDataSet.model)) return;
        const double mu = floodDataSet.priorMean[model][static_cast<std::size_t>(i)];
        // The spread is taken from the diagonal of the prior matrix.
        const double sigma =
            floodDataSet
                .priorMatrix[model][static_cast<std::size_t>(i)][static_cast<std::size_t>(i)];
        if (!(sigma > 0.0)) return;
        std::vector<double> x(50), y(50);
        for (int t = 1; t <= 50; ++t) {
            const auto at = static_cast<std::size_t>(t - 1);
            // At t = 25, 6 * 25 / 50 - 3 = 0, so x is mu, z is 0 and y is the peak of the normal
            // density with mean mu and spread sigma.
            x[at] = mu + sigma * (6.0 * t / 50 - 3.0);
            const double z = (x[at] - mu) / sigma;
            y[at] = std::exp(-z * z / 2.0) / (2.5066282746310002 * sigma);
        }
        MYCURVTYPE prior;
        prior.SETMYCURV(
            {.nPoints = 50, .curveStyle = -1, .curveColour = toolkit::kBlack, .x = x, .y = y});
        p.ADDLINE(prior);
    }

    // The panels alone, at their places on the screen, through the clipboard
    // picture device; the window is then drawn again.
    void copy() {
        // Device 2 is opened and the panels are drawn on white at their screen places, then
        // dumped. Device 0 is reopened and the window redrawn with its zooms kept.
        int device = 2, status = 0;
        DEVOPEN(device);
        SETBACKCOLOUR(toolkit::kWhite);
        for (std::size_t k = 0; k < panels_.size(); ++k) {
            panels_[k].SETPLOTPARS({.windowRect = plotRect_[k]});
            drawPanel(static_cast<int>(k));
        }
        GPDUMP(2, status);
        device = 0;
        DEVOPEN(device);
        draw(false);
    }

    toolkit::Step press(const ScreenPoint& at, int& editRequested) {
        // An event record is built from the click for MOVEDIALOG, which drags the window by its
        // title bar.
        const IOTOOLSLIB::EventRecord event{toolkit::EventCode::Click, 0, at.y, at.x};
        int top = rect_.top, left = rect_.left, moved = 0;
        IOTOOLSLIB::MOVEDIALOG(titleRect_, rect_, event, top, left, moved, true);
        // The order of the tests matters: a title drag first, then Close, Copy, Edit and the
        // resize box, and only then the panels.
        if (moved != 0) {
            SAVESCREENAREA(rect_);
            draw(false);
            return toolkit::Step::Stay;
        }
        if (INSIDE(at, buttons_[0].rect)) {
            // Close leaves editRequested at 0.
            RESTORESCREENAREA();
            return toolkit::Step::Leave;
        }
        if (INSIDE(at, buttons_[1].rect)) {
            copy();
            return toolkit::Step::Stay;
        }
        if (INSIDE(at, buttons_[2].rect)) {
            editRequested = -1;
            RESTORESCREENAREA();
            return toolkit::Step::Leave;
        }
        if (INSIDE(at, sizeeRect_)) {
            PLOTUTILSMOD::HANDLERESIZEEVENT(rect_);
            SAVESCREENAREA(rect_);
            draw(false);
            return toolkit::Step::Stay;
        }
        // Each panel is offered the click in turn. The first one that reports a change triggers a
        // full redraw, which resets the other panels' ranges but keeps that panel's zoom.
        for (std::size_t k = 0; k < panels_.size(); ++k) {
            panels_[k].RESIZEPLOT(at, changed_[k]);
            if (changed_[k] != 0) {
                draw(true);
                return toolkit::Step::Stay;
            }
        }
        // A click outside the window rings the bell; a click inside it on nothing is ignored.
        if (!INSIDE(at, rect_)) BELL();
        return toolkit::Step::Stay;
    }

    // Only the first samples_.kept rows of the matrix are used.
    detail::ParameterSamples samples_;
    std::array<std::string, 4> labels_;
    std::string title_;
    int cells_;
    bool priorShown_;
    ScreenRect rect_, titleRect_, sizeeRect_;
    // Their order is the order press tests them in: 0 is Close, 1 Copy and 2 Edit.
    PlotControl buttons_[3] = {{"Close", {}}, {"Copy", {}}, {"Edit", {}}};
    std::vector<MYPLOTTYPE> panels_;
    std::vector<MYCURVTYPE> curves_;
    std::vector<ScreenRect> plotRect_;
    // A panel's flag is non-zero after it has been zoomed, until the next draw clears it.
    std::vector<int> changed_;
    // The panel count of each row, here n for every one of the n rows.
    std::vector<int> columns_;
};

}  // namespace

// Reads the sample file of the current inference method. If the read fails, the alert is shown and
// editRequested stays 0, so EDITPOSTERIORPLOT ends.
void PLOTPOSTERIOR(double weightCut, int cells, int& editRequested) {
    editRequested = 0;
    const FloodDataSet& data = floodDataSet;
    const auto& files = NIVRAFILENAMES::EngineOutputFiles;
    const std::string& fileName = data.inferenceMethod == InferenceMethod::LhMomentFit
                                      ? files.lhSampleFile
                                      : files.bayesSampleFile;
    detail::ParameterSamples samples;
    std::string message;
    if (!detail::readParameterSamples(fileName, weightCut, samples, message)) {
        ALERTDIALOG(message);
        return;
    }
    const bool bayesian = data.inferenceMethod == InferenceMethod::Bayesian;
    // The prior is drawn only for a Bayesian fit whose prior model is the model being fitted.
    const bool priorShown = bayesian && data.priorModel == data.model;
    std::string title = priorShown ? "Posterior and prior parameter plots: "
                        : bayesian ? "Posterior parameter plots: "
                                   : "Parameter sampling distributions: ";
    title += modelName(data.model);
    // Labels follow the file's parameter count, so an extra zero-flow column gets its name.
    auto labels = detail::parameterLabels(data.model, data.inferenceMethod, samples.npar);
    ParameterWindow window(std::move(samples), std::move(labels), title, cells, priorShown);
    editRequested = window.run();
}

// ---- 4. The dialog -------------------------------------------------------

void EDITPOSTERIORPLOT() {
    using IOTOOLSLIB::fieldText;
    namespace page = form_pages::ParameterDistributionsPage;
    // Each pass plots with the current settings. Close ends the loop. Edit opens the dialog, and
    // its Plot button with valid values plots again; any other way out of the dialog returns.
    for (;;) {
        int editRequested = 0;
        PLOTPOSTERIOR(weightPercent, nPlotCells, editRequested);
        if (editRequested == 0) return;
        IOTOOLSLIB::FormRecord form = detail::plotSettingsForm();
        for (;;) {
            IOTOOLSLIB::FORMMANAGER(form);
            // On a redraw, the window behind is drawn and the form is shown again.
            if (form.redraw) {
                detail::drawWindowBehind();
                continue;
            }
            if (form.exitCode != page::control::plot) return;
            // The validators store each value as it passes.
            const std::string most = std::to_string(detail::kMostPlotCells);
            // Cells must lie from 5 to kMostPlotCells and the weight from 0 to 50, both inclusive.
            // Cells are checked first, so a count that passes is kept even when the weight then
            // fails and the form is shown again.
            if (IOTOOLSLIB::STRINGCHECKFAILEDINTEGER4(
                    fieldText(form, page::field::numberOfPlotCells), "Number of plot cells",
                    nPlotCells, {.lowerInclusive = "5", .upperInclusive = most}) ||
                IOTOOLSLIB::STRINGCHECKFAILEDREAL8(fieldText(form, page::field::weight), "Weight %",
                                                   weightPercent,
                                                   {.lowerInclusive = "0", .upperInclusive = "50"}))
                continue;
            // Valid settings leave the dialog and the outer loop plots again with them.
            break;
        }
    }
}

}  // namespace NIVRAGUIMOD
