// The probability-plot window: DRAWPROBPLOT with its buttons (DRAWOKCONTROL),
// the rescale dialog (GPYEDT) and the export (SAVEPLOT).
//
// Layout (large font: h, a, w, wb; drawing area W x H): the window is
// max(4H/5, 40h) high and max(4W/5, 120w) wide; a blue title strip h + 3
// high, a grey strip of buttons 2h high along the bottom, the plot between.
// The window draws itself whole at every change; the screen under it is
// saved when it is first drawn and again after every move (the title strip's
// drag, and the legend's, put it back first).
#include "app/probability_plot.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/data_file.h"
#include "app/window_behind.h"
#include "engine/constants.h"
#include "forms/dialog_helpers.h"
#include "forms/form_events.h"
#include "forms/input_validation.h"
#include "forms/plot_window.h"
#include "front_end_state.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "textio/replacing_file.h"
#include "toolkit/alerts.h"
#include "toolkit/axis_rescale.h"
#include "toolkit/colours.h"
#include "toolkit/dialog.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/output_devices.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/system_services.h"
#include "toolkit/text.h"
#include "toolkit/text_boxes.h"
#include "toolkit/text_editor.h"
#include "toolkit/vocabulary.h"
#include "toolkit/widget_groundwork.h"

namespace NIVRAGUIMOD {

ProbabilityPlotWindowState probabilityPlotWindow;

namespace {

using MYGRAPHDATA::colourTable;
using MYGRAPHDATA::graphicsState;
using toolkit::Event;
using toolkit::ModalLoop;
using toolkit::Step;

constexpr int kMetafileToClipboard = 2;
// The Plot scale dialog's choices, in the order it lists them.
constexpr std::string_view kScaleChoices =
    "Log-normal;Gumbel;Gumbel-log;Exponential;Exponential-log;";
constexpr ProbabilityPlotScale kChosenScales[] = {1, 3, 6, 5, 7};

// The export's file name and folder, kept from one export to the next.
constexpr std::size_t kExportNameLength = 200;
std::string exportFileName(kExportNameLength, ' ');
std::string exportFolder(kExportNameLength, ' ');

void resetPlotWindow() {
    probabilityPlotWindow = {};
    exportFileName.assign(kExportNameLength, ' ');
    exportFolder.assign(kExportNameLength, ' ');
}
const toolkit::detail::RegisteredReset plotReset{detail::frontEndResets(), &resetPlotWindow};

class ProbabilityPlotWindow {
  public:
    ProbabilityPlotWindow(int top, int left, int& redraw)
        : top_(top), left_(left), redraw_(redraw), scale_(floodDataSet.model) {
        w_ = ProbabilityPlotWindowState{};
    }

    void run();

  private:
    void draw();
    void drawPlot();
    Step press(const ScreenPoint& point);
    void dragLegend(const ScreenPoint& press);
    void chooseScale();
    void copyPlot();

    int top_, left_;
    int& redraw_;
    ProbabilityPlotScale scale_;
    bool rescaled_ = false;
    int repaints_ = 0;
    ProbabilityPlotWindowState& w_ = probabilityPlotWindow;
};

void ProbabilityPlotWindow::draw() {
    FNTSPC(graphicsState.largeSize);
    const auto& m = graphicsState.current;
    const int h = m.charh, w = m.charw, wb = m.charwb;
    const int W = graphicsState.W, H = graphicsState.H;

    w_.window = ScreenRect{top_, left_, top_ + std::max(4 * H / 5, 40 * h),
                           left_ + std::max(4 * W / 5, 120 * w)};
    if (repaints_ == 0) SAVESCREENAREA(w_.window);
    ++repaints_;

    SETBACKCOLOUR(toolkit::kWhite);
    RECPLT(1, w_.window);
    w_.titleBar = ScreenRect{w_.window.top, w_.window.left, w_.window.top + h + 3, w_.window.right};
    SETBACKCOLOUR(toolkit::kBlue);
    RECPLT(1, w_.titleBar);
    IOTOOLSLIB::BOXDEPTHEFFECT(w_.window, IOTOOLSLIB::BottomAndRightEdges, toolkit::kBlack, -1);
    w_.title =
        detail::probabilityPlotTitle(floodDataSet.model, floodDataSet.inferenceMethod, scale_);
    SETFORECOLOUR(toolkit::kWhite);
    TXTPOS(w_.window.top + m.ascent + 2, w_.window.left + wb, w_.title,
           std::min(NCHAR(w_.title), (w_.titleBar.right - w_.titleBar.left) / wb - 1), 1);
    SETFORECOLOUR(colourTable.defaultForeground);

    w_.strip =
        ScreenRect{w_.window.bottom - 2 * h, w_.window.left, w_.window.bottom, w_.window.right - 2};
    SETBACKCOLOUR(toolkit::kLightGrey);
    RECPLT(1, w_.strip);
    const int buttonTop = w_.strip.top + 2 * h / 4;
    int left = w_.window.left + 4 * w;
    const auto button = [&](int widthInChars) {
        const ScreenRect r{buttonTop, left, buttonTop + h, left + widthInChars * w};
        left = r.right + 2 * w;
        return r;
    };
    w_.close = button(7);
    w_.save = button(6);
    w_.copy = button(6);
    w_.rescale = button(9);
    w_.plotScale = button(12);
    DRAWOKCONTROL(w_.close, w_.save, w_.copy, w_.rescale, w_.plotScale);

    PLOT(w_.strip.top, w_.strip.left, 1);
    PLOT(w_.strip.top, w_.strip.right, 0);
    RECPLT(0, w_.window);

    w_.plotArea = ScreenRect{w_.titleBar.bottom, w_.window.left, w_.strip.top, w_.window.right};
    drawPlot();
}

void ProbabilityPlotWindow::drawPlot() {
    SETBACKCOLOUR(toolkit::kWhite);
    DRAWPLOT(w_.plotArea, w_.scaling, rescaled_, scale_, w_.legendAnchor, w_.legendRect, w_.origin);
    SETBACKCOLOUR(toolkit::kWhite);
}

// The legend's outline follows the pointer while the pointer and the whole
// box stay inside the plot; the window is drawn again when the button comes up.
void ProbabilityPlotWindow::dragLegend(const ScreenPoint& press) {
    toolkit::OutlineDrag how;
    how.allowed = [&](const ScreenRect& r, const ScreenPoint& pointer) {
        return INSIDE(pointer, w_.plotArea) && INSIDE(ScreenPoint{r.top, r.left}, w_.plotArea) &&
               INSIDE(ScreenPoint{r.bottom, r.right}, w_.plotArea);
    };
    how.onRedraw = [&] {
        redraw_ = -1;
        return Step::Stay;
    };
    const ScreenRect moved = toolkit::dragOutline(w_.legendRect, press, how).outline;
    w_.legendAnchor.y += moved.top - w_.legendRect.top;
    w_.legendAnchor.x += moved.left - w_.legendRect.left;
    RESTORESCREENAREA();
    repaints_ = 0;
    draw();
}

void ProbabilityPlotWindow::chooseScale() {
    int choice = 0;
    GETDIALOG("Select plot scale:", kScaleChoices, 0.2f, 0.2f, choice);
    if (choice >= 1 && choice <= 5) scale_ = kChosenScales[choice - 1];
    rescaled_ = false;
    draw();
}

// The plot alone (no title strip, no buttons) drawn again as a picture for
// the clipboard; the alert says whether it got there.
void ProbabilityPlotWindow::copyPlot() {
    int device = kMetafileToClipboard, status = 1;
    DEVOPEN(device);
    if (device == kMetafileToClipboard) {
        drawPlot();
        GPDUMP(device, status);
    }
    ALERTDIALOG(status == 0 ? "Probability plot copied to clipboard"
                            : "Failed to copy probability plot to clipboard");
}

Step ProbabilityPlotWindow::press(const ScreenPoint& point) {
    int moved = 0;
    const IOTOOLSLIB::EventRecord event{toolkit::EventCode::Click, 0, point.y, point.x};
    IOTOOLSLIB::MOVEDIALOG(w_.titleBar, w_.window, event, top_, left_, moved);
    if (moved != 0) {
        w_.legendAnchor = ScreenPoint{DefaultLegendAnchor, DefaultLegendAnchor};
        repaints_ = 0;
        draw();
    } else if (INSIDE(point, w_.legendRect)) {
        dragLegend(point);
    } else if (INSIDE(point, w_.close)) {
        RESTORESCREENAREA();
        return Step::Leave;
    } else if (INSIDE(point, w_.save)) {
        SAVEPLOT();
    } else if (INSIDE(point, w_.plotScale)) {
        chooseScale();
    } else if (INSIDE(point, w_.rescale)) {
        if (GPYEDT(w_.scaling)) {
            rescaled_ = true;
            draw();
        }
    } else if (INSIDE(point, w_.copy)) {
        copyPlot();
    } else if (!INSIDE(point, w_.window)) {
        BELL();
    }
    return Step::Stay;
}

void ProbabilityPlotWindow::run() {
    redraw_ = 0;
    draw();
    // The title as the window opened; a new scale renames it.
    const std::string opening = w_.title;
    ModalLoop loop(ModalLoop::Report::Text, opening);
    loop.onClick([&](Event& e) { return press(e.point); }).onRedraw([&](Event&) {
        redraw_ = -1;
        detail::drawWindowBehindPlot();
        repaints_ = 0;
        draw();
        return Step::Stay;
    });
    // Nobody to answer closes the window.
    if (loop.run() == ModalLoop::Ending::Unanswered) RESTORESCREENAREA();
}

// GPYEDT: the y bounds in two fields of 14 characters (G14.7).
class RescaleDialog : public toolkit::RescaleBox {
  public:
    explicit RescaleDialog(PlotScaling& scaling) : RescaleBox(2), scaling_(scaling) {
        const auto& m = graphicsState.current;
        top_ = graphicsState.H / 4;
        left_ = graphicsState.W - 24 * m.charw - graphicsState.largeFont.charw - 1;
    }

    bool run();

  private:
    static constexpr int kFieldWidth = 14;
    static constexpr std::size_t kEditLength = 80;
    static constexpr const char* kNames[2] = {"Min", "Max"};

    double& bound(int k) { return k == 0 ? scaling_.ymin : scaling_.ymax; }
    std::string shown(int k) { return textio::fieldG(bound(k), kFieldWidth, 7); }
    void draw(bool save) override;
    bool edit(int k, ScreenPoint& point) override;
    bool accepted() override;

    PlotScaling& scaling_;
};

void RescaleDialog::draw(bool save) {
    const auto& m = graphicsState.current;
    const int h = m.charh, w = m.charw, wb = m.charwb, s = m.lineSpacing;
    box_ = ScreenRect{top_, left_, top_ + 10 * h, left_ + 24 * w};
    if (save) SAVESCREENAREA(box_);
    RECPLT(1, box_);
    RECPLT(0, box_);
    titleStrip_ = ScreenRect{top_ + 2, left_ + 2, top_ + s + 2, box_.right - 2};
    TXTPOS(top_ + 2 + m.ascent + h - s / 2, (box_.left + box_.right) / 2 - 3 * wb, "Rescale", 7, 1);
    RECPLT(2, titleStrip_);
    int y = top_ + 3 * h;
    TXTPOS(y, left_ + 7 * w, "Y Axis", 6, 1);
    for (int k = 0; k < 2; ++k) {
        y += 3 * h / 2;
        TXTPOS(y, left_ + w, kNames[k], 3, 0);
        fieldAt_[k] = ScreenPoint{y, left_ + 8 * w};
        widths_[k] = kFieldWidth;
        TXTBOX(fieldAt_[k], shown(k), kFieldWidth);
    }
    const int okLeft = (box_.left + box_.right - 3 * wb) / 2;
    ok_ = ScreenRect{y + s, okLeft, y + 2 * s, okLeft + 3 * wb};
    RECPLT(0, ok_);
    TXTPOS(ok_.top + h, ok_.left + wb / 2, "OK", 2, 1);
}

// Edits field k from the press at point; a refused entry keeps the bound.
// What ended an edit that ended normally counts as a press where the editor
// left point, when that lies on the window (after Tab or Enter it does not).
bool RescaleDialog::edit(int k, ScreenPoint& point) {
    std::string text = textio::padTo(shown(k), kEditLength);
    int redraw = 0;
    TXTEDT(fieldAt_[k], point, text, kFieldWidth, 1, redraw);
    if (redraw != 0) {
        draw(false);
        return false;
    }
    double value = 0.0;
    // The refusal opens over this dialog: an alert the user does not see
    // would take the keys meant for the field.
    const toolkit::AlertPlace over(static_cast<float>(fieldAt_[k].y) / graphicsState.H,
                                   static_cast<float>(box_.left) / graphicsState.W);
    const bool refused = IOTOOLSLIB::STRINGCHECKFAILEDREAL8(text, kNames[k], value);
    if (!refused) bound(k) = value;
    TXTBOX(fieldAt_[k], shown(k), kFieldWidth);
    return !refused && point.y > 0;
}

bool RescaleDialog::accepted() {
    if (scaling_.ymin < scaling_.ymax) return true;
    PROMPT("Ymax must exceed Ymin");
    return false;
}

bool RescaleDialog::run() {
    const PlotScaling before = scaling_;
    // Enter alone takes the values from the keyboard.
    const bool done = runEditLoop(false);
    if (!done) scaling_ = before;
    return done;
}

}  // namespace

namespace detail {

std::string probabilityPlotTitle(int model, int inferenceMethod, ProbabilityPlotScale scale) {
    std::string title = "Probability model: ";
    title += modelName(model);
    if (inferenceMethod == InferenceMethod::Bayesian) title += "; Fit method: Bayesian";
    if (inferenceMethod == InferenceMethod::LhMomentFit) title += "; Fit method: LH moments";
    const std::string_view name = plotScaleName(scale);
    if (!name.empty()) title += "; Plot scale: " + std::string(name);
    return title;
}

void writePlotExport(std::ostream& out, const PlottedCurveSet& c) {
    // Point k's values; a value this plot does not have is an empty field.
    const auto row = [&](int k, std::initializer_list<std::pair<int, bool>> curvesY, int curveX) {
        std::string line =
            textio::fieldI(k + 1, 5) + "," + textio::fieldE(c.plotX[curveX][k], 14, 6);
        for (const auto& [curve, present] : curvesY)
            line += "," + (present ? textio::fieldE(c.plotY[curve][k], 14, 6) : std::string());
        out << line << '\n';
    };
    out << "Number,Deviate,Gauged_value\n";
    for (int k = 0; k < c.points[0]; ++k) row(k, {{0, true}}, 0);
    out << "Number,Deviate,Expected_par_quantile,Lower_90%_probabilty_limit,"
           "Upper_90%_probability_limit\n";
    for (int k = 0; k < c.points[1]; ++k)
        row(k, {{1, true}, {2, k < c.points[2]}, {3, k < c.points[3]}}, 1);
    out << "Number,Deviate,Expected_probability_quantitle\n";
    for (int k = 0; k < c.points[4]; ++k) row(k, {{4, true}}, 4);
}

}  // namespace detail

void DRAWPROBPLOT(int top, int left, int& redraw) {
    ProbabilityPlotWindow window(top, left, redraw);
    window.run();
}

void DRAWOKCONTROL(const ScreenRect& close, const ScreenRect& save, const ScreenRect& copy,
                   const ScreenRect& rescale, const ScreenRect& plotScale) {
    PLOTUTILSMOD::drawPlotControl({"Close", close});
    PLOTUTILSMOD::drawPlotControl({"Save", save});
    PLOTUTILSMOD::drawPlotControl({"Copy", copy});
    PLOTUTILSMOD::drawPlotControl({"Rescale", rescale});
    PLOTUTILSMOD::drawPlotControl({"Plot scale", plotScale});
}

bool GPYEDT(PlotScaling& scaling) {
    RescaleDialog dialog(scaling);
    return dialog.run();
}

void SAVEPLOT() {
    for (;;) {
        MYSAVEFILEDIALOG("Comma-separated-value files (*.csv)", "*.csv", exportFileName,
                         exportFolder, "New");
        std::string path(textio::trimRight(exportFolder));
        path += textio::trimRight(exportFileName);
        if (path.empty()) return;
        if (!path.ends_with(".csv")) path += ".csv";
        // An export never replaces a file: a name that exists, as chosen or
        // once ".csv" is added, is refused and the dialog comes again.
        const std::string hostPath = textio::hostPath(path);
        std::error_code ignored;
        if (std::filesystem::exists(std::filesystem::symlink_status(hostPath, ignored))) {
            ALERTDIALOG("File already exists");
            continue;
        }
        textio::ReplacingFile file(hostPath);
        detail::writePlotExport(file.stream(), plottedCurves);
        if (!file.commit()) {
            std::string message = "Unable to write file: \"" + path + "\"";
            if (file.error() != 0) message += ": " + std::generic_category().message(file.error());
            ALERTDIALOG(message);
        }
        return;
    }
}

}  // namespace NIVRAGUIMOD
