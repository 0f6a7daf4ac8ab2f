// The main window: NIVRAMAIN with its menu dispatch, DRAWMAINWINDOW, the fit
// request (the pre-fit checks, RUNNIVRA, the read-back and the views after a
// fit) and the report of the fit.
#include "app/main_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/data_editor.h"
#include "app/data_editor_tables.h"
#include "app/data_file.h"
#include "app/parameter_plots.h"
#include "app/probability_plot.h"
#include "app/report_viewers.h"
#include "app/result_curves.h"
#include "app/start_page.h"
#include "engine/constants.h"
#include "engine/nivra_file_names.h"
#include "engine/read_nivra_data.h"
#include "engine/run_bayes_nivra.h"
#include "forms/form_events.h"
#include "menu_loop.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/dialog.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"

namespace NIVRAGUIMOD {

bool AlwaysDisplayReport = false;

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

// A prior whose standard deviations are all at or below these (parameters 1
// to 3 of models 1 to 5; 0 where the model has no such parameter) carries
// enough to fit fewer than 4 gauged flows.
constexpr std::array<std::array<double, 3>, 5> kInformativeLimits{{
    {10, 2, 0},
    {10, 2, 2},
    {10000, 2, 0},
    {10000, 2, 2},
    {10000, 2, 10000},
}};
constexpr int kFewestFlows = 4;

const char* const kTooFewFlows =
    "There are fewer than 4 uncensored gauged flows above the threshold.&Calibration is not "
    "allowed";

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

std::string shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7G", value);
    return text;
}

// The first value of the data set that the engine's reader would refuse
// (which would end the program in the middle of the fit), said for an alert;
// empty when there is none. The same values as the reader looks at.
std::string valueTheFitRefuses(const FloodDataSet& d) {
    const auto tooLarge = [](double value) { return !(std::fabs(value) <= LargestDataValue); };
    const auto refused = [](const std::string& what, double value) {
        return what + " is " + shown(value) + ": the fit takes values up to " +
               shown(LargestDataValue) + " in size.&Correct it in the data editor.";
    };
    if ((d.model == 1 || d.model == 2) && tooLarge(d.zeroThreshold))
        return refused("The zero threshold", d.zeroThreshold);
    // Flows, thresholds and bounds are printed in the report's 12 columns.
    const auto unprintable = [](double value) {
        return !(value >= SmallestReportedValue && value <= LargestReportedValue);
    };
    const auto notPrinted = [](const std::string& what, double value) {
        return what + " is " + shown(value) + ": the report prints values from " +
               textio::fieldF(SmallestReportedValue, 12, 2) + " to " +
               textio::fieldF(LargestReportedValue, 12, 2) + ".&Correct it in the data editor.";
    };
    if (d.ratingOption == 2) {
        for (int g = 0; g < std::clamp(d.nGroups, 1, 2); ++g)
            if (unprintable(d.groupLowerBound[g]))
                return notPrinted("The rated lower bound of error group " + std::to_string(g + 1),
                                  d.groupLowerBound[g]);
    }
    for (int i = 0; i < d.gaugedCount(); ++i) {
        const std::string value = "Gauged value " + std::to_string(i + 1);
        if (unprintable(d.flow[i]))
            return notPrinted(value + " (year " + std::to_string(d.year[i]) + ")", d.flow[i]);
        if (d.year[i] < 0 || d.year[i] > LargestYear)
            return "The year of " + value + " is " + std::to_string(d.year[i]) +
                   ": years run from 0 to " + std::to_string(LargestYear) +
                   ".&Correct it in the data editor.";
    }
    for (int j = 0; j < d.censoredCount(); ++j) {
        const std::string record = "censored record " + std::to_string(j + 1);
        if (unprintable(d.censoredThreshold[j]))
            return notPrinted("The threshold of " + record, d.censoredThreshold[j]);
        for (const auto& [years, side] :
             {std::pair{d.yearsAbove[j], "above"}, std::pair{d.yearsBelow[j], "below"}}) {
            if (years > LargestYearCount)
                return "The " + record + " has " + std::to_string(years) + " years " + side +
                       " its threshold: the fit takes up to " + std::to_string(LargestYearCount) +
                       ".&Correct it in the data editor.";
        }
    }
    for (int m = 0; m < 5; ++m) {
        const std::string prior = "A prior value of the " + modelName(m + 1) + " model";
        for (int k = 0; k < parameterCount(m + 1); ++k) {
            if (tooLarge(d.priorMean[m][k])) return refused(prior, d.priorMean[m][k]);
            for (int j = 0; j <= k; ++j)
                if (tooLarge(d.priorMatrix[m][k][j])) return refused(prior, d.priorMatrix[m][k][j]);
        }
    }
    return {};
}

bool priorIsInformative(const FloodDataSet& d) {
    const int m = d.model - 1;
    for (int k = 0; k < parameterCount(d.model); ++k)
        if (!(d.priorMatrix[m][k][k] <= kInformativeLimits[m][k])) return false;
    return true;
}

// The gauged flows an LH-moment fit of the data set needs: h + 4 for the GEV
// at shift h, 8 when the best shift is sought (every shift up to 4 is
// tried), 4 for the other models, which always take shift 0.
int flowsAnLhFitNeeds(const FloodDataSet& d) {
    if (d.model != 4) return kFewestFlows;
    if (d.lhShift >= 0 && d.lhShift <= 4) return d.lhShift + kFewestFlows;
    return 4 + kFewestFlows;
}

// The views after a fit with status 0. Returns whether to redraw (always).
bool showFit() {
    FloodDataSet& d = floodDataSet;
    d.fitted = 1;
    DRAWMAINWINDOW();
    int status = 0;
    std::string message;
    GETRESULTS(status, message);
    if (status != 0) ALERTDIALOG(message);
    if (AlwaysDisplayReport) detail::showReport();
    // Curves that could not be read back are not plotted.
    if (status == 0) {
        const auto& m = MYGRAPHDATA::graphicsState.current;
        int redraw = 0;
        DRAWPROBPLOT(4 * m.charh, 5 * m.charw, redraw);
    }
    return true;
}

bool requestFit() {
    if (!detail::fitAllowed()) return true;
    int status = 0;
    RUNNIVRA(floodDataSet.currentFileName, status);
    if (status != 0) return true;
    return showFit();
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

bool fitAllowed() {
    const FloodDataSet& d = floodDataSet;
    if (const std::string refused = valueTheFitRefuses(d); !refused.empty()) {
        ALERTDIALOG(refused);
        return false;
    }
    // A count of samples the machine cannot hold, from a file written
    // elsewhere: refused as the General page does.
    if (detail::outputOptionsRefused(d)) return false;
    int excluded = 0;
    for (int i = 0; i < d.gaugedCount(); ++i) excluded += d.censorFlag[i];
    const bool lhMoments = d.inferenceMethod == 2;
    if (lhMoments && excluded >= 1 &&
        !askYesNo("You have censored gauged values. Ok to proceed with LH moment fit?"))
        return false;
    const int used = d.nGauged - excluded;
    if (lhMoments) {
        // A prior plays no part in an LH-moment fit, and the engine cannot fit
        // fewer flows than its moments need.
        if (used < kFewestFlows) {
            ALERTDIALOG(kTooFewFlows);
            return false;
        }
        const int needed = flowsAnLhFitNeeds(d);
        if (used < needed) {
            const std::string shift = d.lhShift >= 0 && d.lhShift <= 4
                                          ? "shift H = " + std::to_string(d.lhShift)
                                          : std::string("the best shift");
            ALERTDIALOG("An LH moment fit of the GEV with " + shift + " needs at least " +
                        std::to_string(needed) +
                        " uncensored gauged flows.&Calibration is not "
                        "allowed");
            return false;
        }
        return true;
    }
    if (used >= kFewestFlows) return true;
    if (d.model != d.priorModel) {
        ALERTDIALOG(kTooFewFlows);
        return false;
    }
    if (!priorIsInformative(d)) {
        ALERTDIALOG(
            "There are fewer than 4 uncensored gauged flows and the prior appears to be "
            "noninformative.&Calibration is not allowed.");
        return false;
    }
    return askYesNo(
        "There are fewer than 4 uncensored gauged flows.&However, the prior information appears "
        "to be sufficiently informative to allow calibration.&Proceed with calibration?");
}

void showReport() {
    const auto& files = NIVRAFILENAMES::EngineOutputFiles;
    if (floodDataSet.inferenceMethod == 1)
        DISPLAYINNOTEPADWINDOW(files.bayesReportFile, "NIVRA output using Bayesian inference");
    else if (floodDataSet.inferenceMethod == 2)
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

void detail::drawMainWindowBehindPlot() {
    RESTORESCREENAREA();
    DRAWMAINWINDOW();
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
    if (status != 0) ALERTDIALOG(textio::trimRight(message));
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
