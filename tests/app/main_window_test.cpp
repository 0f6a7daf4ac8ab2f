// The main window on the headless twin: the checks before a fit as a table of
// cases, and the menu loop driven by scripted keys (it ends the program when
// the script is used up), with real fits in a temporary current folder.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application_setup.h"
#include "app/data_editor.h"
#include "app/data_editor_tables.h"
#include "app/data_file.h"
#include "app/logo.h"
#include "app/probability_plot.h"
#include "app/result_curves.h"
#include "app/start_up.h"
#include "app/support/front_end.h"
#include "app/support/probability_plot_layout.h"
#include "common/golden.h"
#include "common/scoped_value.h"
#include "engine/support/bayes_fixture.h"
#include "engine/ui_seam.h"
#include "engine/verbose_report_format.h"
#include "forms/form_events.h"
#include "platform/headless.h"
#include "platform/session.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/test_interface.h"
#include "toolkit/vocabulary.h"
#include "toolkit/window_test_interface.h"

namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;
using namespace front_end_testing;
using NIVRAGUIMOD::FloodDataSet;
using NIVRAGUIMOD::floodDataSet;
using testing_support::HeadlessScreen;
namespace KeyCode = toolkit::KeyCode;

const char* const kLhQuestion =
    "You have censored gauged values. Ok to proceed with LH moment fit?";
const char* const kTooFew =
    "There are fewer than 4 uncensored gauged flows above the threshold.&Calibration is not "
    "allowed";
const char* const kNonInformative =
    "There are fewer than 4 uncensored gauged flows and the prior appears to be "
    "noninformative.&Calibration is not allowed.";
const char* const kProceed =
    "There are fewer than 4 uncensored gauged flows.&However, the prior information appears to "
    "be sufficiently informative to allow calibration.&Proceed with calibration?";

// An alert's message as its dialog shows it (long lines broken).
std::string alert(const std::string& text) {
    return toolkit::detail::formatAlertText(text);
}

// n gauged flows 101, 102, ... of the years 1901, 1902, ..., the first
// `excluded` of them left out; every prior non-informative and none used.
FloodDataSet dataSet(int n, int excluded = 0) {
    FloodDataSet d;
    NIVRAGUIMOD::detail::setDefaultPrior(d);
    d.nGauged = n;
    for (int i = 0; i < n; ++i) {
        d.flow[i] = 101 + i;
        d.year[i] = 1901 + i;
        d.censorFlag[i] = i < excluded ? 1 : 0;
    }
    return d;
}

FloodDataSet lhMoments(FloodDataSet d, int model = 2, int shift = 0) {
    d.inferenceMethod = 2;
    d.model = model;
    d.lhShift = shift;
    return d;
}

// The prior of the model used, with the given standard deviations.
FloodDataSet withPrior(FloodDataSet d, int model, std::vector<double> sd) {
    d.model = d.priorModel = model;
    for (std::size_t k = 0; k < sd.size(); ++k) d.priorMatrix[model - 1][k][k] = sd[k];
    return d;
}

std::string notPrinted(const std::string& what) {
    return what + ": the report prints values from -99999999.99 to 999999999.99.&Correct it in "
                  "the data editor.";
}

std::string refusal(const std::string& what) {
    return what + ": the fit takes values up to 1E+15 in size.&Correct it in the data editor.";
}

class MainWindow : public front_end_testing::FrontEndScreen {
  protected:
    void SetUp() override {
        front_end_testing::FrontEndScreen::SetUp();
        fillEngineSeam();
        floodDataSet = FloodDataSet{};
        NIVRAGUIMOD::AlwaysDisplayReport = false;
        NIVRAGUIMOD::GETOSINFO();
    }
    void TearDown() override {
        engine_seam::setMessageHandler(nullptr);
        engine_seam::setFatalHandler(nullptr);
        engine_seam::setClockHandler(nullptr);
        floodDataSet = FloodDataSet{};
        NIVRAGUIMOD::AlwaysDisplayReport = false;
    }
};

TEST_F(MainWindow, ChecksBeforeAFit) {
    const auto gev = [](FloodDataSet d) { return withPrior(d, 4, {10000, 2, 2}); };
    FloodDataSet hugeFlow = dataSet(10);
    hugeFlow.flow[1] = 2e15;
    FloodDataSet bigFlow = dataSet(10);
    bigFlow.flow[2] = 1.5e9;
    FloodDataSet lowThreshold = dataSet(10);
    lowThreshold.nCensored = 1;
    lowThreshold.censoredThreshold[0] = -1e10;
    lowThreshold.yearsBelow[0] = 20;
    FloodDataSet oddYear = dataSet(10);
    oddYear.year[3] = -2147483647 - 1;
    FloodDataSet hugePrior = dataSet(10);
    hugePrior.priorMean[4][2] = -1e16;
    FloodDataSet longRecord = dataSet(10);
    longRecord.nCensored = 1;
    longRecord.censoredThreshold[0] = 500;
    longRecord.yearsBelow[0] = 200000;
    FloodDataSet hugeThreshold = dataSet(10);
    hugeThreshold.model = 1;
    hugeThreshold.zeroThreshold = 1e16;
    FloodDataSet ignoredThreshold = hugeThreshold;  // the engine reads it for models 1 and 2 only
    ignoredThreshold.model = 3;
    FloodDataSet manySamples = dataSet(10);
    manySamples.parameterSamples = 100000000;
    FloodDataSet farPlot = dataSet(10);
    farPlot.maxPlotAep = 200000;
    const std::string mostSamples = std::to_string(NIVRAGUIMOD::detail::largestParameterSamples());
    FloodDataSet otherMethod = dataSet(10);
    otherMethod.inferenceMethod = 0;
    // 1800-1809 and 1805-1809, both above every flow.
    FloodDataSet overlapping = dataSet(10);
    overlapping.nCensored = 2;
    overlapping.censoredThreshold = {500, 600};
    overlapping.yearsBelow = {10, 5};
    overlapping.startYear = {1800, 1805};
    overlapping.endYear = {1809, 1809};
    // Every flow (101 to 110) at or below the threshold.
    FloodDataSet allZero = dataSet(10);
    allZero.model = 1;
    allZero.zeroThreshold = 110;
    // Two error groups, the second from 105.
    const auto errorGroups = [](double cv1, double cv2) {
        FloodDataSet d = dataSet(10);
        d.ratingOption = 2;
        d.nGroups = 2;
        d.groupCv = {cv1, cv2};
        d.groupLowerBound = {0, 105};
        return d;
    };
    FloodDataSet farFirstBound = errorGroups(0.1, 0.2);
    farFirstBound.groupLowerBound[0] = 2e9;
    farFirstBound.nGroups = 1;
    FloodDataSet otherSearch = dataSet(10);
    otherSearch.searchMethod = 3;
    // One year above 50 in 1800, below every flow, and no year below it.
    FloodDataSet unplaced = dataSet(10);
    unplaced.nCensored = 1;
    unplaced.censoredThreshold[0] = 50;
    unplaced.yearsAbove[0] = 1;
    unplaced.startYear[0] = unplaced.endYear[0] = 1800;
    const std::string kUnplaced =
        "Censored record 1 has no plotting position: its threshold is below every uncensored "
        "gauged flow and no record at or below it has years below.&Raise the threshold or enter "
        "years below it (page \"Censoring of observed values\").";

    struct Case {
        const char* name;
        FloodDataSet data;
        std::string answers;  // the letter chosen in each dialog, in order; '.' confirms an alert
        bool allowed;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"Bayesian, 10 flows", dataSet(10), "", true, {}},
        {"LH moments, 1 of 10 excluded, No", lhMoments(dataSet(10, 1)), "N", false, {kLhQuestion}},
        {"LH moments, 1 of 10 excluded, Yes", lhMoments(dataSet(10, 1)), "Y", true, {kLhQuestion}},
        {"LH moments: the question first, then the count",
         lhMoments(dataSet(4, 1)),
         "Y.",
         false,
         {kLhQuestion, alert(kTooFew)}},
        {"3 of 4 flows used, no prior for the model", dataSet(4, 1), ".", false, {alert(kTooFew)}},
        {"3 flows, informative log-normal prior (sd 5 and 1), Yes",
         withPrior(dataSet(3), 1, {5, 1}),
         "Y",
         true,
         {kProceed}},
        {"3 flows, informative log-normal prior (sd 5 and 1), No",
         withPrior(dataSet(3), 1, {5, 1}),
         "N",
         false,
         {kProceed}},
        {"3 flows, log-normal prior of sd 5 and 3",
         withPrior(dataSet(3), 1, {5, 3}),
         ".",
         false,
         {alert(kNonInformative)}},
        {"3 flows, GEV prior at its limits", gev(dataSet(3)), "Y", true, {kProceed}},
        {"3 flows, GEV prior of shape sd 2.01",
         withPrior(dataSet(3), 4, {10000, 2, 2.01}),
         ".",
         false,
         {alert(kNonInformative)}},
        // An LH-moment fit takes no prior: with too few flows it cannot be made.
        {"LH moments, 3 flows, informative prior",
         lhMoments(gev(dataSet(3)), 4),
         ".",
         false,
         {alert(kTooFew)}},
        {"LH moments, GEV shift 3, 6 flows",
         lhMoments(dataSet(6), 4, 3),
         ".",
         false,
         {alert("An LH moment fit of the GEV with shift H = 3 needs at least 7 uncensored gauged "
                "flows.&Calibration is not allowed")}},
        {"LH moments, GEV shift 3, 7 flows", lhMoments(dataSet(7), 4, 3), "", true, {}},
        {"LH moments, GEV best shift, 7 flows",
         lhMoments(dataSet(7), 4, -1),
         ".",
         false,
         {alert("An LH moment fit of the GEV with the best shift needs at least 8 uncensored "
                "gauged flows.&Calibration is not allowed")}},
        {"LH moments, GEV best shift, 8 flows", lhMoments(dataSet(8), 4, -1), "", true, {}},
        {"LH moments, shift 3 of the Gumbel is taken as 0",
         lhMoments(dataSet(4), 3, 3),
         "",
         true,
         {}},
        // Values the engine's reader refuses would end the program in the fit.
        {"a flow of 2E+15",
         hugeFlow,
         ".",
         false,
         {alert(notPrinted("Gauged value 2 (year 1902) is 2E+15"))}},
        // Values the report cannot print: asterisks in place of a number.
        {"a flow of 1.5E+09",
         bigFlow,
         ".",
         false,
         {alert(notPrinted("Gauged value 3 (year 1903) is 1.5E+09"))}},
        {"a threshold of -1E+10",
         lowThreshold,
         ".",
         false,
         {alert(notPrinted("The threshold of censored record 1 is -1E+10"))}},
        {"a year of -2147483648",
         oddYear,
         ".",
         false,
         {alert("The year of Gauged value 4 is -2147483648: years run from 0 to 9999.&Correct it "
                "in the data editor.")}},
        {"a prior value of -1E+16",
         hugePrior,
         ".",
         false,
         {alert(refusal("A prior value of the Generalised Pareto model is -1E+16"))}},
        {"200000 years below a threshold",
         longRecord,
         ".",
         false,
         {alert("The censored record 1 has 200000 years below its threshold: the fit takes up to "
                "100000.&Correct it in the data editor.")}},
        {"a log-normal zero threshold of 1E+16",
         hugeThreshold,
         ".",
         false,
         {alert(refusal("The zero threshold is 1E+16"))}},
        {"a Gumbel zero threshold of 1E+16", ignoredThreshold, "", true, {}},
        // What the machine cannot hold, from a file written elsewhere: the
        // General page's alert.
        {"10^8 parameter samples",
         manySamples,
         ".",
         false,
         {alert("The value \"Parameter samples\" > upper limit of " + mostSamples)}},
        // The plot shows what its curves hold, however far the period.
        {"a largest return period of 200000", farPlot, "", true, {}},
        // The fit takes any method but LH moments as Bayesian inference, and
        // the checks with it.
        {"inference method 0", otherMethod, "", true, {}},
        {"inference method 0 and a threshold below every flow, no year below it",
         [&] {
             FloodDataSet d = unplaced;
             d.inferenceMethod = 0;
             return d;
         }(),
         ".",
         false,
         {alert(kUnplaced)}},
        // What would stop the fit, said before it.
        {"search method 3",
         otherSearch,
         ".",
         false,
         {alert("The search method is 3: it must be 1 (quasi-Newton gradient search) or 2 "
                "(global probabilistic search).&The data editor has no field for it: correct it "
                "in the data file, after the probability model.")}},
        {"LH moments make no search", lhMoments(otherSearch), "", true, {}},
        // The pages "Errors in observed values" and "Censoring of observed
        // values" check what they show; the fit reads neither the order of
        // the coefficients nor the years of a record.
        {"CV(2) below CV(1)", errorGroups(0.3, 0.2), "", true, {}},
        // The fit's reader would stop on it.
        {"a CV(2) of 11",
         errorGroups(0.3, 11),
         ".",
         false,
         {alert("The coefficient of variation of error group 2 is 11: the fit takes up to "
                "10.&Correct it on the page \"Errors in observed values\" of the data editor.")}},
        {"the rated lower bound of group 1 beyond what the report prints",
         farFirstBound,
         ".",
         false,
         {alert("The rated lower bound of error group 1 is 2E+09: the report prints values from "
                "-99999999.99 to 999999999.99.&The data editor has no field for it: correct it "
                "in the data file, after the coefficient of variation of error group 1.")}},
        {"censored records that share years", overlapping, "", true, {}},
        {"an older file: a record of 0 and 0 years, one of 10 and 990 over the gauged years, "
         "their periods derived from 1000 on",
         [] {
             int status = -1;
             std::string message;
             NIVRAGUIMOD::READNIVRAFILE(
                 NIVRA_TEST_SOURCE_DIR "/app/data/version300_derived_periods.nvd", status,
                 message);
             EXPECT_EQ(status, 0) << message;
             EXPECT_EQ(floodDataSet.startYear[0], 1000);
             EXPECT_EQ(floodDataSet.endYear[0], 999);
             EXPECT_EQ(floodDataSet.endYear[1], 1999);
             return floodDataSet;
         }(),
         "",
         true,
         {}},
        {"every log-normal flow at or below the zero threshold",
         allZero,
         ".",
         false,
         {alert("Every uncensored gauged flow is at or below the zero threshold of 110: the fit "
                "needs one above it.&Lower the zero threshold on the page \"General\" of the "
                "data editor.")}},
        {"LH moments take no zero flows", lhMoments(allZero, 1), "", true, {}},
        {"LH moments of 10 equal flows, after the count",
         [] {
             FloodDataSet d = lhMoments(dataSet(10), 3);
             d.flow.fill(100);
             return d;
         }(),
         ".",
         false,
         {alert("LH moments: all gauged flows are equal, so no model can be fitted")}},
        {"a threshold below every flow, no year below it", unplaced, ".", false, {alert(kUnplaced)}},
        {"the same with a year below",
         [&] {
             FloodDataSet d = unplaced;
             d.yearsBelow[0] = 1;
             d.endYear[0] = 1801;
             return d;
         }(),
         "",
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startScreen();
        floodDataSet = c.data;
        for (char letter : c.answers) answerDialog(letter == '.' ? 0 : letter);
        EXPECT_EQ(NIVRAGUIMOD::detail::fitAllowed(), c.allowed);
        EXPECT_EQ(dialogMessages(), c.shown);
        EXPECT_TRUE(headless::modalTexts().empty()) << "a dialog was left unanswered";
    }
}

// The main window is drawn in its own font whatever closed before it: the
// data editor leaves the small font current, a plot the large one.
TEST_F(MainWindow, TheMenuBarIsDrawnInOneFontWhateverClosedBefore) {
    startScreen();
    auto& gs = MYGRAPHDATA::graphicsState;
    FNTSPC(gs.largeSize);
    NIVRAGUIMOD::DRAWMAINWINDOW();
    const auto afterPlot = snapshot();
    FNTSPC(gs.smallSize);
    NIVRAGUIMOD::DRAWMAINWINDOW();
    EXPECT_TRUE(snapshot() == afterPlot) << "the menu bar differs after the small font";
    saveScreen("main_window_after_editor");
}

// Runs the main loop on a copy of an example in a temporary current folder
// with its Tools folder; the loop ends the program once the script is used up.
class MainLoop : public MainWindow {
  protected:
    void SetUp() override {
        MainWindow::SetUp();
        copyShippedFormFile();
        std::string message;
        ASSERT_EQ(readExampleAsSite("backcreek.nvd", message), 0) << message;
    }
    // The exit status the loop ended the program with.
    static int runMainLoop(const std::string& fileName = "site.nvd") {
        return statusOf([&] { NIVRAGUIMOD::NIVRAMAIN(fileName); });
    }
    // After a fit the probability plot opens: its Close button.
    static void closeProbabilityPlot() {
        const ScreenPoint close = probability_plot_testing::centreOf(
            probability_plot_testing::probabilityPlotLayout().close);
        click(close.y, close.x);
    }
    static std::string optionMenu() {
        return std::string(textio::trimRight(IOTOOLSLIB::menuBar.drops.at(1)));
    }
    // A fresh screen and the data set of a fixture of the engine's as
    // "site.nvd", with no report of an earlier fit.
    static void openFixture(const std::string& fixture) {
        startScreen();
        fs::remove("site.nvd");
        fs::remove("Tools/nivra_Bayes_Out.txt");
        fs::copy_file(testing_support::fixturePath(fixture), "site.nvd");
        floodDataSet = FloodDataSet{};
        int status = -1;
        std::string message;
        NIVRAGUIMOD::READNIVRAFILE("site.nvd", status, message);
        ASSERT_EQ(status, 0) << message;
    }
    static std::string firstLine(const std::string& file) {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        return line;
    }

    toolkit_testing::TemporaryCurrentFolder folder_;
    // The data editor's opening at the first drawing has a test of its own.
    testing_support::ScopedValue<bool> firstDrawing_{NIVRAGUIMOD::detail::firstDrawing, false};
};

// The first drawing of the run opens the data editor (nobody answers it here,
// and the data stay as they were); the drawings after it do not.
TEST_F(MainLoop, TheFirstDrawingOfTheRunOpensTheDataEditor) {
    NIVRAGUIMOD::detail::firstDrawing = true;
    const NIVRAGUIMOD::FloodDataSet opened = floodDataSet;
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(headless::modalTexts(), std::vector<std::string>{"Form page 1: NIVRA Editor"});
    EXPECT_EQ(floodDataSet.flow, opened.flow);
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(headless::modalTexts().size(), 1u);
}

TEST_F(MainLoop, FitModelSavesFitsAndSwitchesToTheFittedMenu) {
    fs::remove("Tools/nivra_Bayes_Out.txt");
    floodDataSet.title1 = textio::padTo("Edited in memory", 70);
    key(KeyCode::ctrl('F'));
    closeProbabilityPlot();
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(floodDataSet.fitted, 1);
    EXPECT_TRUE(fs::exists("Tools/nivra_Bayes_Out.txt"));
    EXPECT_TRUE(fs::exists("Tools/nivra_Bayes_Pars.txt"));
    // The file was saved first: the fit read the edited title from it.
    std::ifstream data("site.nvd");
    std::string line;
    std::getline(data, line);
    std::getline(data, line);
    EXPECT_EQ(textio::trimRight(line), "Edited in memory");
    EXPECT_EQ(optionMenu(),
              "Plot frequency curve$P;Plot parameter distributions$d;;View report file$r;Edit "
              "data$E");
    EXPECT_EQ(textio::trimRight(IOTOOLSLIB::menuBar.titleBuffer), "NIVRA data file: site.nvd");
    EXPECT_TRUE(headless::modalTexts().empty());
    EXPECT_TRUE(headless::programStarts().empty()) << "the report is shown only when asked";
}

// A data set whose largest return period lies beyond the report's tables
// (the General page takes any from 2 up, as a batch fit does) is fitted from
// the menu, and its plot shows the curves as far as they go, 1 in 100000.
TEST_F(MainLoop, ALargestReturnPeriodBeyondTheTablesIsFittedAndPlotted) {
    floodDataSet.maxPlotAep = 200000;
    key(KeyCode::ctrl('F'));
    closeProbabilityPlot();
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(floodDataSet.fitted, 1);
    EXPECT_TRUE(dialogMessages().empty());
    EXPECT_TRUE(headless::modalTexts().empty());
    const auto& c = NIVRAGUIMOD::resultCurves;
    ASSERT_GT(c.curvePoints[1], 0);
    EXPECT_EQ(c.curveX[1][c.curvePoints[1] - 1], 100000.0) << "the quantile table's last row";
    EXPECT_EQ(NIVRAGUIMOD::plottedCurves.points[1], c.curvePoints[1]);
}

TEST_F(MainLoop, TheProbabilityPlotOpensAfterTheFitAndFromTheFittedMenu) {
    key(KeyCode::ctrl('F'));
    closeProbabilityPlot();
    // Plot frequency curve, on the Gumbel-log scale this time.
    key(KeyCode::ctrl('P'));
    const ScreenPoint scale = probability_plot_testing::centreOf(
        probability_plot_testing::probabilityPlotLayout().plotScale);
    click(scale.y, scale.x);
    answerDialog('G');
    closeProbabilityPlot();
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(NIVRAGUIMOD::probabilityPlotWindow.title,
              "Probability model: Log Pearson III; Fit method: Bayesian; Plot scale: Gumbel-Log");
    EXPECT_EQ(NIVRAGUIMOD::plottedCurves.points[0], 56) << "every gauged flow of Back Creek";
    EXPECT_EQ(dialogMessages(), std::vector<std::string>{"Select plot scale:"});
    EXPECT_TRUE(headless::modalTexts().empty());
}

TEST_F(MainLoop, AfterAFitTheReportOpensInTheEditorWithItsPathAsOneArgument) {
    NIVRAGUIMOD::AlwaysDisplayReport = true;
    key(KeyCode::ctrl('F'));
    closeProbabilityPlot();
    key(KeyCode::ctrl('R'));  // View report file, once the menu is fitted
    EXPECT_EQ(runMainLoop(), 0);
    const auto& starts = headless::programStarts();
    ASSERT_EQ(starts.size(), 2u);
    for (const auto& start : starts) {
        EXPECT_EQ(start.arguments,
                  (std::vector<std::string>{"/usr/bin/xdg-open", "Tools/nivra_Bayes_Out.txt"}));
        EXPECT_EQ(start.folder, fs::current_path().string());
        EXPECT_FALSE(start.waited);
    }
}

TEST_F(MainLoop, AFitThatFailsLeavesTheDataUnfitted) {
    // A normal error model with a coefficient of variation above 0.3.
    floodDataSet.ratingOption = 2;
    floodDataSet.errorModel = 1;
    floodDataSet.groupCv[0] = 0.5;
    key(KeyCode::ctrl('F'));
    answerDialog();
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(floodDataSet.fitted, 0);
    ASSERT_EQ(dialogMessages().size(), 1u);
    EXPECT_EQ(dialogMessages()[0],
              alert("Due to high error CV incremental error model must be log-normal"));
    EXPECT_EQ(optionMenu(), "Edit data$E;Fit model$F");
}

// A fit whose results carry only the program's own warnings (a thin sample,
// a soft range) shows the alert, then the report and the plot as after a
// success, and the fitted menu; the report's skew warning leaves the data
// unfitted, and where its alert leaves a thin sample's warning to the end of
// the report, which the unfitted menu cannot show, the report follows it.
// gev_thin_limits's 1-in-100 limits carry a Monte Carlo error of about 11 %;
// bayes_lp3_skewed has a skew of ln flow of 2.6, beyond 2, and its 300 draws
// rest on few effective ones, its 100000 on enough; Back Creek times 1e-7 as
// log-Pearson III has a mean of ln flow below -5.
TEST_F(MainLoop, AFitWithOnlyItsOwnWarningsIsShownAsASuccess) {
    struct Case {
        const char* fixture;
        int samples;
        bool verbose;
        const char* alertStart;
        bool fitted, reportShown;
    };
    const Case cases[] = {
        {"gev_thin_limits.nvd", 20000, false,
         "The results rest on an effective sample of 9018 of the 20000", true, true},
        {"backcreek_lp3_x1e-7.nvd", 2000, false, "The most probable mean of ln flow", true, true},
        {"bayes_lp3_skewed.nvd", 300, true, "WARNING The absolute value of skew exceeds 2", false,
         true},
        {"bayes_lp3_skewed.nvd", 100000, true, "WARNING The absolute value of skew exceeds 2",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ASSERT_NO_FATAL_FAILURE(openFixture(c.fixture));
        floodDataSet.parameterSamples = c.samples;
        NIVRAGUIMOD::AlwaysDisplayReport = true;
        const testing_support::ScopedValue<bool> verbose(VerboseReportFormat, c.verbose);
        key(KeyCode::ctrl('F'));
        answerDialog();  // the warning
        if (c.fitted) closeProbabilityPlot();
        EXPECT_EQ(runMainLoop(), 0);
        const auto messages = dialogMessages();
        ASSERT_EQ(messages.size(), 1u);
        std::string flat = messages[0];  // the alert's lines run together
        std::replace(flat.begin(), flat.end(), '&', ' ');
        EXPECT_TRUE(flat.starts_with(c.alertStart)) << messages[0];
        EXPECT_EQ(floodDataSet.fitted, c.fitted ? 1 : 0);
        EXPECT_EQ(optionMenu(), c.fitted ? "Plot frequency curve$P;Plot parameter distributions$d;;"
                                           "View report file$r;Edit data$E"
                                         : "Edit data$E;Fit model$F");
        // The report, complete with its warnings at the end.
        EXPECT_EQ(headless::programStarts().size(), c.reportShown ? 1u : 0u);
        EXPECT_EQ(messages[0].ends_with("More warnings at the end of the report."),
                  !c.fitted && c.reportShown)
            << messages[0];
        const std::string report = testing_support::readWholeFile("Tools/nivra_Bayes_Out.txt");
        EXPECT_NE(report.find("\n WARNING: "), std::string::npos);
        EXPECT_TRUE(headless::modalTexts().empty()) << "a dialog was left unanswered";
        if (c.fitted) {
            EXPECT_GT(NIVRAGUIMOD::plottedCurves.points[1], 0) << "the quantile curve read back";
        }
    }
}

// The screen as the last event was taken.
std::vector<platform::Rgb> lastSeen;
void keepLastSeen(int, const ScreenPoint&, int) {
    lastSeen = HeadlessScreen::snapshot();
}

// The status line's last text, "Writing to output file", goes with the run:
// under the alert of a fit that ends with a warning (gev_thin_limits, a thin
// sample) the window's top strip shows the menu bar again, as the main
// window draws it.
TEST_F(MainLoop, TheStatusLineIsGoneUnderTheAlertOfAWarning) {
    fs::remove("site.nvd");
    fs::copy_file(testing_support::fixturePath("gev_thin_limits.nvd"), "site.nvd");
    int status = -1;
    std::string message;
    NIVRAGUIMOD::READNIVRAFILE("site.nvd", status, message);
    ASSERT_EQ(status, 0) << message;
    floodDataSet.parameterSamples = 20000;
    NIVRAGUIMOD::DRAWMAINWINDOW();
    const auto window = snapshot();
    lastSeen.clear();
    toolkit::test_interface::setEventObserver(keepLastSeen);
    answerDialog();
    NIVRAGUIMOD::RUNNIVRA("site.nvd", status);
    toolkit::test_interface::setEventObserver(nullptr);
    ASSERT_EQ(status, -1) << "a warning";
    ASSERT_EQ(dialogMessages().size(), 1u);
    ASSERT_FALSE(lastSeen.empty());
    const int width = buffer().width();
    const int strip = 2 * MYGRAPHDATA::graphicsState.current.charh;
    int differing = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(strip * width); ++k)
        differing += !(lastSeen[k] == window[k]);
    EXPECT_EQ(differing, 0) << "the top strip under the alert";
}

// What a batch fit fails on is said in the screens too. A fit whose every
// flood quantile is zero or negative (Port Pirie's sea levels negated, as a
// GEV) has no result: an alert says why, as a batch fit does, the report
// follows (it says so at its end too) and the data stay unfitted, with no
// plot. A report with values printed as asterisks (Orestimba's flows times
// 1000 as a GEV, whose thin sample reaches 1-in-100 limits of 1E+10 and
// more: the limits from 1 in 2000 and the expected-probability curve from 1
// in 3986 outgrow their fields) says so after the fit's own warning, and
// that the plot's curves end there when they do within its range. The fit's
// own warning advises a prior or another model, not more samples.
TEST_F(MainLoop, WhatABatchFitFailsOnIsSaid) {
    const std::string noFlood =
        "Every flood quantile of the fit is zero or negative: the report's quantile table, which "
        "lists positive floods only, holds no row.";
    const std::string asterisks =
        "Values too wide for their columns were printed as asterisks in: quantile table; "
        "expected probability table.";
    // Orestimba's limits are not known to orders of magnitude: more samples
    // do not settle them (tests/engine/run/sampling_warnings_test.cpp).
    const std::string thin =
        "The results rest on an effective sample of 75 of the 20000 importance samples: the "
        "1-in-100 limits' Monte Carlo error is over 100 times their value. More samples will not "
        "settle them: try an informative prior on the shape k, or another flood model.";
    struct Case {
        const char* fixture;
        double maxPlotAep;
        std::string lastAlert;
        bool fitted;
    };
    const Case cases[] = {
        {"gev_all_negative.nvd", 500, noFlood, false},
        {"orestimba_gev_x1000.nvd", 500, asterisks, true},
        {"orestimba_gev_x1000.nvd", 100000,
         asterisks + " The plot's curves end where the asterisks start.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " to 1 in " + std::to_string(c.maxPlotAep));
        ASSERT_NO_FATAL_FAILURE(openFixture(c.fixture));
        floodDataSet.maxPlotAep = c.maxPlotAep;
        NIVRAGUIMOD::plottedCurves = {};
        key(KeyCode::ctrl('F'));
        answerDialog();  // the thin sample's warning, or the alert of no result
        if (c.fitted) {
            answerDialog();
            closeProbabilityPlot();
        }
        EXPECT_EQ(runMainLoop(), 0);
        // The alerts' lines run together.
        std::vector<std::string> messages = dialogMessages();
        for (std::string& m : messages) std::replace(m.begin(), m.end(), '&', ' ');
        ASSERT_EQ(messages.size(), c.fitted ? 2u : 1u);
        EXPECT_EQ(messages.back(), c.lastAlert);
        if (c.fitted) {
            EXPECT_EQ(messages.front(), thin);
        }
        EXPECT_EQ(floodDataSet.fitted, c.fitted ? 1 : 0);
        EXPECT_EQ(optionMenu(), c.fitted ? "Plot frequency curve$P;Plot parameter distributions$d;;"
                                           "View report file$r;Edit data$E"
                                         : "Edit data$E;Fit model$F");
        EXPECT_EQ(NIVRAGUIMOD::plottedCurves.points[1] > 0, c.fitted);
        // Only the report of no result follows by itself.
        EXPECT_EQ(headless::programStarts().size(), c.fitted ? 0u : 1u);
        const std::string report = testing_support::readWholeFile("Tools/nivra_Bayes_Out.txt");
        EXPECT_TRUE(report.ends_with(
            " " + (c.fitted ? asterisks.substr(0, asterisks.size() - 1) : noFlood) + "\n"))
            << report.substr(report.size() - std::min<std::size_t>(report.size(), 300));
        EXPECT_TRUE(headless::modalTexts().empty()) << "a dialog was left unanswered";
    }
}

// A data file whose folder has gone cannot be written.
const char* const kUnwritable = "gone/site.nvd";

TEST_F(MainLoop, ADataSetThatCannotBeSavedIsNotFitted) {
    fs::remove("Tools/nivra_Bayes_Out.txt");
    key(KeyCode::ctrl('F'));
    answerDialog();
    EXPECT_EQ(runMainLoop(kUnwritable), 0);
    EXPECT_EQ(floodDataSet.fitted, 0);
    EXPECT_FALSE(fs::exists("Tools/nivra_Bayes_Out.txt"));
    ASSERT_EQ(dialogMessages().size(), 1u);
    EXPECT_EQ(dialogMessages()[0].rfind("Unable to save NIVRA data file: \"gone/site.nvd\"", 0), 0u)
        << dialogMessages()[0];
}

TEST_F(MainLoop, ExitAsksWhetherToSave) {
    const std::string before = firstLine("site.nvd");
    floodDataSet.title1 = textio::padTo("Edited", 70);
    key(KeyCode::ctrl('X'));
    answerDialog('N');
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(dialogMessages(), std::vector<std::string>{"Save data file?"});
    std::ifstream data("site.nvd");
    std::string line;
    std::getline(data, line);
    std::getline(data, line);
    EXPECT_NE(textio::trimRight(line), "Edited");

    startScreen();
    key(KeyCode::ctrl('X'));
    answerDialog('Y');
    EXPECT_EQ(runMainLoop(), 0);
    std::ifstream saved("site.nvd");
    std::getline(saved, line);
    std::getline(saved, line);
    EXPECT_EQ(textio::trimRight(line), "Edited");
}

TEST_F(MainLoop, ExitWithASaveThatFailsKeepsTheProgramRunning) {
    key(KeyCode::ctrl('X'));
    answerDialog('Y');
    answerDialog();  // the writer's message
    key(KeyCode::ctrl('X'));
    answerDialog('N');
    EXPECT_EQ(runMainLoop(kUnwritable), 0);
    const auto messages = dialogMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Save data file?");
    EXPECT_EQ(messages[2], "Save data file?") << "the program was still there to ask again";
}

TEST_F(MainLoop, OpenCancelledKeepsTheFileButReturnsToTheUnfittedMenu) {
    key(KeyCode::ctrl('F'));
    closeProbabilityPlot();
    key(KeyCode::ctrl('O'));
    answerDialog('N');  // do not save
    headless::answerNextFileDialog(std::nullopt);
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(floodDataSet.fitted, 0);
    EXPECT_EQ(floodDataSet.currentFileName, "site.nvd");
    EXPECT_EQ(optionMenu(), "Edit data$E;Fit model$F");
}

TEST_F(MainLoop, OpenAfterASaveThatFailsKeepsThePresentFile) {
    fs::copy_file(NIVRA_SOURCE_DIR "/data/Examples/santacruz.nvd", "other.nvd");
    floodDataSet.title1 = textio::padTo("Unsaved", 70);
    key(KeyCode::ctrl('O'));
    answerDialog('Y');
    answerDialog();
    headless::answerNextFileDialog((fs::current_path() / "other.nvd").string());
    EXPECT_EQ(runMainLoop(kUnwritable), 0);
    EXPECT_TRUE(headless::fileDialogCalls().empty()) << "no other file was offered";
    EXPECT_EQ(floodDataSet.currentFileName, kUnwritable);
    EXPECT_EQ(textio::trimRight(floodDataSet.title1), "Unsaved");
}

TEST_F(MainLoop, SaveAsRenamesTheCurrentFileAndKeepsTheFittedMenu) {
    key(KeyCode::ctrl('F'));
    closeProbabilityPlot();
    // Save as has no shortcut: the File menu is opened on its title, where
    // the main window draws it.
    floodDataSet.currentFileName = "site.nvd";
    NIVRAGUIMOD::DRAWMAINWINDOW();
    ASSERT_EQ(IOTOOLSLIB::menuBar.menuCount, 3);
    const ScreenRect title = IOTOOLSLIB::menuBar.titleRects[0];
    const int y = (title.top + title.bottom) / 2, x = (title.left + title.right) / 2;
    click(y, x);
    // The fourth item of the drop list under it.
    const Font f = font();
    click(title.bottom + 3 * f.s + f.s / 2, x);
    headless::answerNextFileDialog((fs::current_path() / "copy").string());
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(floodDataSet.currentFileName, (fs::current_path() / "copy.nvd").string());
    EXPECT_TRUE(fs::exists("copy.nvd"));
    EXPECT_EQ(floodDataSet.fitted, 1);
    EXPECT_EQ(textio::trimRight(IOTOOLSLIB::menuBar.titleBuffer),
              "NIVRA data file: " + floodDataSet.currentFileName);
}

TEST_F(MainLoop, EditDataAfterAFitReturnsToTheUnfittedMenu) {
    key(KeyCode::ctrl('F'));
    closeProbabilityPlot();
    key(KeyCode::ctrl('E'));
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(floodDataSet.fitted, 0);
    EXPECT_EQ(optionMenu(), "Edit data$E;Fit model$F");
}

// The screen as it was when the loop read a right press, the test's mark.
std::vector<platform::Rgb> markedScreen;
void keepMarkedScreen(int type, const ScreenPoint&, int) {
    if (type != toolkit::EventCode::RightDown) return;
    markedScreen = HeadlessScreen::snapshot();
    HeadlessScreen::saveScreen("main_window_enlarged_behind_probability_plot");
}

// The window made larger while the probability plot is open: the menu bar
// and the caption run across the new width, as the plot's redraw left them.
TEST_F(MainLoop, AWindowMadeLargerWithThePlotOpenIsDrawnWhole) {
    FNTSPC(MYGRAPHDATA::graphicsState.largeSize);  // the main window's
    const Font before = font();
    const int W = before.W + 40 * before.w, H = before.H + 6 * before.h;
    // The twin's pixels at the new size; the program still draws at the old
    // one until the size reaches it.
    HeadlessScreen::buffer().resize(W, H);
    toolkit::test_interface::setEventObserver(&keepMarkedScreen);
    key(KeyCode::ctrl('F'));  // the fit, then the plot
    headless::pushEvent({platform::EventKind::Resized, 0, 0, 0, W, H});
    otherEvent(toolkit::EventCode::RightDown, 0, 0);
    EXPECT_EQ(runMainLoop(), 0);
    toolkit::test_interface::setEventObserver(nullptr);
    ASSERT_EQ(markedScreen.size(), static_cast<std::size_t>(W) * H);
    const auto at = [&](int y, int x) { return markedScreen[static_cast<std::size_t>(y) * W + x]; };
    // The bar's black strip, one row above its labels; the caption strip
    // inside its outline, as grey at the right as at the left.
    const int captionRow = before.h + 8;
    for (int x = before.W; x < W - 2; ++x) {
        ASSERT_EQ(at(1, x), testing_support::kBlack) << "menu bar at x " << x;
        ASSERT_EQ(at(captionRow, x), at(captionRow, 4)) << "caption at x " << x;
    }
}

TEST_F(MainLoop, ARedrawDrawsTheWindowAgain) {
    fs::copy_file(NIVRA_SOURCE_DIR "/data/Tools/VombraNivraIcon.bmp", "Tools/VombraNivraIcon.bmp");
    NIVRAGUIMOD::detail::setUpLogo(NIVRAGUIMOD::detail::logoFile);
    redraw();
    EXPECT_EQ(runMainLoop(), 0);
    // The caption strip and the logo are back on a white window.
    EXPECT_EQ(textio::trimRight(IOTOOLSLIB::menuBar.titleBuffer), "NIVRA data file: site.nvd");
    const Font f = font();
    EXPECT_EQ(pixel(f.H - 2, 2), testing_support::kWhite);
    EXPECT_GT(inkedPixelsIn({f.H / 2 - 80, f.W / 2 - 128, f.H / 2 + 80, f.W / 2 + 128}), 5000)
        << "the logo";
}

}  // namespace
