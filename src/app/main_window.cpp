// The main window: NIVRAMAIN with its menu dispatch, DRAWMAINWINDOW, the fit
// request (the pre-fit checks, RUNNIVRA, the read-back and the views after a
// fit) and the report of the fit.
#include "app/main_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/data_checks.h"
#include "app/data_editor.h"
#include "app/data_editor_tables.h"
#include "app/data_file.h"
#include "app/help_menu.h"
#include "app/logo.h"
#include "app/parameter_plots.h"
#include "app/probability_plot.h"
#include "app/report_viewers.h"
#include "app/result_curves.h"
#include "app/window_behind.h"
#include "engine/constants.h"
#include "engine/nivra_file_names.h"
#include "engine/read_nivra_data.h"
#include "engine/report_checks.h"
#include "engine/run_bayes_nivra.h"
#include "forms/form_events.h"
#include "front_end_state.h"
#include "menu_loop.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/dialog.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"

namespace NIVRAGUIMOD {

namespace {

constexpr std::string_view kHelpMenu = "|Help;Help;About;License Agreement";
constexpr std::string_view kFileMenu = "|File;New;Open$O;Save$S;Save as;Exit$x";
constexpr std::string_view kUnfittedOptions = "|Option;Edit data$E;Fit model$F";
// The empty item leaves a gap in the string only: View report file is item 3.
constexpr std::string_view kFittedOptions =
    "|Option;Plot frequency curve$P;Plot parameter distributions$d;;View report file$r;"
    "Edit data$E";
constexpr std::size_t kNameLength = 600;
constexpr std::size_t kMessageLength = 256;
constexpr double kMaxReturnPeriod = 100000.0;

bool askYesNo(std::string_view question) {
    int choice = 0;
    GETDIALOG(question, "Yes;No;", 0.2f, 0.2f, choice);
    return choice == 1;
}

// Writes the data set to its file; a failure is shown. True when written.
bool saveDataSet() {
    int status = 0;
    std::string message;
    WRITENIVRAFILE(floodDataSet.currentFileName, status, message);
    if (status != 0) ALERTDIALOG(message);
    return status == 0;
}

// The views after a fit whose results stand. Returns whether to redraw (always).
bool showFit() {
    FloodDataSet& d = floodDataSet;
    d.fitted = 1;
    DRAWMAINWINDOW();
    // The plot's place in the main window's font: the built-in viewer of the
    // report leaves its own current.
    const auto& m = MYGRAPHDATA::graphicsState.current;
    const int top = 4 * m.charh, left = 5 * m.charw;
    int status = 0;
    std::string message;
    GETRESULTS(status, message);
    if (status != 0) ALERTDIALOG(message);
    // A batch fit fails on such a report; here its results are shown.
    if (const std::string note = engine_run::overflowNote(); !note.empty()) {
        const bool cut = status == 0 && resultCurves.endsAtAsterisks(d.maxPlotAep);
        ALERTDIALOG(engine_run::evenLines(
            note + (cut ? ".&The plot's curves end where the asterisks start." : ".")));
    }
    if (AlwaysDisplayReport) detail::showReport();
    // Curves that could not be read back are not plotted.
    if (status == 0) {
        int redraw = 0;
        DRAWPROBPLOT(top, left, redraw);
    }
    return true;
}

bool requestFit() {
    if (!detail::fitAllowed()) return true;
    int status = 0;
    RUNNIVRA(floodDataSet.currentFileName, status);
    // The program's own warnings on whole results (a thin sample, a soft
    // range) have been shown: the results follow. A warning of the search or
    // of the report (the skew beyond 2) leaves the data unfitted.
    const bool resultsStand = status == 0 || (status == -1 && engine_run::warnedOfResultsOnly());
    // A report without a flood is no result: said as a batch fit says it,
    // then the report, which the menu of unfitted data cannot show.
    if (resultsStand && engine_run::quantileTableEmpty()) {
        ALERTDIALOG(engine_run::evenLines(engine_run::kNoFloodAboveZero));
        detail::showReport();
        return true;
    }
    if (resultsStand) return showFit();
    // The alert sent the user to the report's end for the warnings it could
    // not hold, and the menu of unfitted data has no item that shows it.
    if (status == -1 && engine_run::warningsLeftToTheReport()) detail::showReport();
    return true;
}

// New (1) or Open (2): the present data may be saved first; a save that
// fails keeps the present file, so that nothing is lost.
bool replaceDataFile(int item) {
    FloodDataSet& d = floodDataSet;
    if (askYesNo("Save NIVRA file?") && !saveDataSet()) return true;
    std::string name(kNameLength, ' ');
    GETNIVRAFILE(item, name);
    if (!textio::trimRight(name).empty()) d.currentFileName = textio::trimRight(name);
    d.fitted = 0;
    return true;
}

bool fileMenu(int item) {
    switch (item) {
        case 1:
        case 2:
            return replaceDataFile(item);
        case 3:
            saveDataSet();
            return false;
        case 4:
            GETNIVRAFILE(4, floodDataSet.currentFileName);
            return true;
        case 5:
            // A failed save leaves the program running: the data are still there.
            if (askYesNo("Save data file?") && !saveDataSet()) return true;
            FINISH();
        default:
            return false;
    }
}

bool unfittedOption(int item) {
    if (item == 1) EDITNIVRADATA();
    if (item == 2) return requestFit();
    return true;
}

bool fittedOption(int item) {
    const auto& m = MYGRAPHDATA::graphicsState.current;
    int redraw = 0;
    switch (item) {
        case 1:
            DRAWPROBPLOT(4 * m.charh, 5 * m.charw, redraw);
            break;
        case 2:
            EDITPOSTERIORPLOT();
            SETBACKCOLOUR(toolkit::kWhite);
            break;
        case 3:
            detail::showReport();
            break;
        case 4:
            // The results no longer belong to the data, even if the editor is cancelled.
            floodDataSet.fitted = 0;
            EDITNIVRADATA();
            break;
        default:
            break;
    }
    return true;
}

// About and License Agreement are answered as on the start page.
bool helpMenu(int item) {
    if (item == 1) GETHELP();
    if (item == 2) GETABOUT();
    if (item == 3) GETEULA();
    return true;
}

bool chooseFromMenu(int menu, int item) {
    switch (menu) {
        case 1:
            return fileMenu(item);
        case 2:
            return floodDataSet.fitted == 1 ? fittedOption(item) : unfittedOption(item);
        case 3:
            return helpMenu(item);
        default:
            return false;
    }
}

}  // namespace

namespace detail {

bool firstDrawing = true;

namespace {

// The main window stands behind every dialog from the program's start (see
// the end of this file); the start page takes its place while it is on show.
void standBehindTheDialogs() {
    setWindowBehind(DRAWMAINWINDOW);
}

void resetMainWindow() {
    firstDrawing = true;
    standBehindTheDialogs();
}
const toolkit::detail::RegisteredReset mainWindowReset{frontEndResets(), &resetMainWindow};

}  // namespace

bool fitAllowed() {
    const FloodDataSet& d = floodDataSet;
    if (const auto refused = fitRefusal(d)) {
        ALERTDIALOG(refused->text);
        return false;
    }
    // A count of samples the machine cannot hold, from a file written
    // elsewhere: refused as the General page does.
    if (detail::outputOptionsRefused(d)) return false;
    int excluded = 0;
    for (int i = 0; i < d.gaugedCount(); ++i) excluded += d.censorFlag[i];
    if (d.inferenceMethod == InferenceMethod::LhMomentFit && excluded >= 1 &&
        !askYesNo("You have censored gauged values. Ok to proceed with LH moment fit?"))
        return false;
    const FlowCountCheck count = flowCountCheck(d);
    if (!count.refusal.empty()) {
        ALERTDIALOG(count.refusal);
        return false;
    }
    if (const auto refused = lhMomentRefusal(d)) {
        ALERTDIALOG(refused->text);
        return false;
    }
    return !count.askToProceed || askYesNo(kProceedWithFewFlows);
}

void showReport() {
    const auto& files = NIVRAFILENAMES::EngineOutputFiles;
    if (floodDataSet.inferenceMethod == InferenceMethod::Bayesian)
        DISPLAYINNOTEPADWINDOW(files.bayesReportFile, "NIVRA output using Bayesian inference");
    else if (floodDataSet.inferenceMethod == InferenceMethod::LhMomentFit)
        DISPLAYINNOTEPADWINDOW(files.lhReportFile, "NIVRA output using LH moment inference");
}

}  // namespace detail

void DRAWMAINWINDOW() {
    // The window is drawn in its own font, whatever the dialog or plot that
    // closed before it left current.
    FNTSPC(MYGRAPHDATA::graphicsState.largeSize);
    // The menu bar leaves light grey the current background: the window is
    // cleared in its own white every time.
    SETBACKCOLOUR(MYGRAPHDATA::colourTable.defaultBackground);
    CLRSCR();
    detail::drawLogo();
    std::string menus(kFileMenu);
    menus += floodDataSet.fitted == 1 ? kFittedOptions : kUnfittedOptions;
    menus += kHelpMenu;
    int barHeight = 0;
    IOTOOLSLIB::DRAWMENUBAR(
        menus, "NIVRA data file: " + std::string(textio::trimRight(floodDataSet.currentFileName)),
        barHeight);
}

void RUNNIVRA(std::string_view fileName, int& status) {
    std::string message;
    WRITENIVRAFILE(fileName, status, message);
    // A data set that could not be saved is not fitted: the engine would read
    // the file as it was before.
    if (status != 0) {
        ALERTDIALOG(message);
        return;
    }
    bool reportDone = false, samplingDone = false;
    message.assign(kMessageLength, ' ');
    RUNBAYESNIVRA(std::string(fileName), kMaxReturnPeriod, status, reportDone, samplingDone,
                  message, std::nullopt, std::nullopt, floodDataSet.parameterSamples);
    if (status == 0) return;
    // The run is over: its last phase ("Writing to output file") must not
    // stay on the status line under the alert.
    DRAWMAINWINDOW();
    ALERTDIALOG(textio::trimRight(message));
}

void NIVRAMAIN(std::string_view fileName) {
    floodDataSet.currentFileName = std::string(fileName);
    detail::setWindowBehind(DRAWMAINWINDOW);
    DRAWMAINWINDOW();
    if (detail::firstDrawing) {
        detail::firstDrawing = false;
        EDITNIVRADATA();
    }
    detail::runMenuLoop(chooseFromMenu, DRAWMAINWINDOW);
}

}  // namespace NIVRAGUIMOD

// Set as the program loads. The library's link options name this, so every
// program that links the front end takes this file in, and a dialog opened
// before any window is drawn (a test's, a demo's) stands on the main window.
extern "C" const bool nivraMainWindowBehind = (NIVRAGUIMOD::detail::standBehindTheDialogs(), true);
