// The probability-plot window on the headless twin, driven by scripted
// events: its title and default scale, the scale dialog, the rescale dialog
// with its validation, the copy to the clipboard and what a failed copy says,
// the export with its three tables (a golden file) and its refusals, the
// legend and window drags, redraw events; and the plots of the shipped
// example files fitted by both methods, kept in build/screens/.
#include "app/probability_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/support/probability_plot_screen.h"
#include "common/golden.h"
#include "platform/headless.h"
#include "platform/picture.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/test_interface.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace probability_plot_testing;
using NIVRAGUIMOD::probabilityPlotWindow;
using testing_support::readWholeFile;
using toolkit::KeyCode::Enter;
namespace fs = std::filesystem;

std::vector<std::string> dialogMessages() {
    std::vector<std::string> messages;
    for (const auto& d : toolkit::test_interface::dialogHistory()) messages.push_back(d.message);
    return messages;
}

bool shown(const std::string& message) {
    const auto messages = dialogMessages();
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

class ProbabilityPlotWindow : public ProbabilityPlotScreen {
  protected:
    // Where to click the k-th choice (1 for the first) of the Plot scale
    // dialog: its radio button, as the dialog lays it out.
    static ScreenPoint scaleChoice(int k) {
        int choice = 0;
        GETDIALOG("Select plot scale:", "Log-normal;Gumbel;Gumbel-log;Exponential;Exponential-log;",
                  0.2f, 0.2f, choice);
        const ScreenPoint at =
            toolkit::test_interface::dialogHistory().back().buttonPositions[k - 1];
        toolkit::test_interface::clearDialogHistory();
        platform::headless::reset();
        const Font f = font();
        return ScreenPoint{at.y - f.a + std::max(12, f.h) / 2, at.x};
    }
    // The rescale dialog where it first opens: a press in its field k (0 Min,
    // 1 Max), and in its OK box.
    static ScreenPoint rescaleField(int k) {
        const Font f = font();
        const int top = f.H / 4, left = f.W - 24 * f.w - f.w - 1;
        return ScreenPoint{top + 3 * f.h + (k + 1) * (3 * f.h / 2) - f.a / 2, left + 9 * f.w};
    }
    static ScreenPoint rescaleOk() {
        const Font f = font();
        const int top = f.H / 4, left = f.W - 24 * f.w - f.w - 1;
        const int maxLine = top + 3 * f.h + 2 * (3 * f.h / 2);
        return ScreenPoint{maxLine + f.s + f.s / 2, left + 12 * f.w};
    }
    static void typeInto(int k, const std::string& text) {
        const ScreenPoint p = rescaleField(k);
        click(p.y, p.x);
        answerString(text, 14);
    }
};

TEST_F(ProbabilityPlotWindow, TitleNamesModelMethodAndScale) {
    using NIVRAGUIMOD::detail::probabilityPlotTitle;
    EXPECT_EQ(probabilityPlotTitle(1, 1, 1),
              "Probability model: 2-parameter Log Normal; Fit method: Bayesian; Plot scale: "
              "Log-normal");
    EXPECT_EQ(probabilityPlotTitle(2, 2, 2),
              "Probability model: Log Pearson III; Fit method: LH moments; Plot scale: Log-normal");
    EXPECT_EQ(probabilityPlotTitle(4, 1, 4),
              "Probability model: GEV; Fit method: Bayesian; Plot scale: Gumbel");
    EXPECT_EQ(probabilityPlotTitle(5, 2, 5),
              "Probability model: Generalised Pareto; Fit method: LH moments; Plot scale: "
              "Exponential");
    EXPECT_EQ(probabilityPlotTitle(3, 1, 6),
              "Probability model: Gumbel; Fit method: Bayesian; Plot scale: Gumbel-Log");
    EXPECT_EQ(probabilityPlotTitle(3, 1, 7),
              "Probability model: Gumbel; Fit method: Bayesian; Plot scale: Exponential-Log");
}

TEST_F(ProbabilityPlotWindow, OpensOnTheModelsScaleAndClosePutsTheScreenBack) {
    handBuiltResults();
    const auto before = snapshot();
    for (int model = 1; model <= 5; ++model) {
        SCOPED_TRACE(model);
        floodDataSet.model = model;
        snap("probability_plot_model_" + std::to_string(model));
        clickAt(layout().close);
        openWindow();
        EXPECT_EQ(probabilityPlotWindow.title,
                  NIVRAGUIMOD::detail::probabilityPlotTitle(model, 1, model));
        EXPECT_EQ(snapshot(), before) << "Close puts back what the window covered";
    }
    EXPECT_TRUE(modalTexts().empty());

    // The layout the scripts click on is the window's.
    const WindowLayout l = layout();
    const auto& w = probabilityPlotWindow;
    EXPECT_EQ(w.window, l.window);
    EXPECT_EQ(w.titleBar, l.titleBar);
    EXPECT_EQ(w.plotArea, l.plotArea);
    const ScreenRect drawnButtons[] = {w.close, w.save, w.copy, w.rescale, w.plotScale};
    const ScreenRect laidOut[] = {l.close, l.save, l.copy, l.rescale, l.plotScale};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(drawnButtons[k], laidOut[k]) << k;
    EXPECT_EQ(w.origin, l.origin);
    EXPECT_EQ(w.legendRect, l.legend);
}

TEST_F(ProbabilityPlotWindow, NobodyToAnswerClosesTheWindowNamingIt) {
    handBuiltResults();
    const auto before = snapshot();
    int redraw = 5;
    openWindow(redraw);
    EXPECT_EQ(redraw, 0);
    ASSERT_EQ(modalTexts().size(), 1u);
    EXPECT_EQ(modalTexts()[0], "Probability model: GEV; Fit method: Bayesian; Plot scale: Gumbel");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ProbabilityPlotWindow, PlotScaleDialogChoosesTheScaleAndForgetsUserBounds) {
    handBuiltResults();
    const WindowLayout l = layout();
    // Rescaled first: 0 to 5000.
    clickAt(l.rescale);
    typeInto(0, "0");
    typeInto(1, "5000");
    key(Enter);
    snap("probability_plot_rescaled");
    // Gumbel-log, by its letter.
    clickAt(l.plotScale);
    key('G');
    key(Enter);
    snap("probability_plot_scale_6");
    clickAt(l.close);
    openWindow();
    const auto& w = probabilityPlotWindow;
    EXPECT_EQ(w.title, "Probability model: GEV; Fit method: Bayesian; Plot scale: Gumbel-Log");
    // log10 of the values again, bounds rounded from the data: log10(60) =
    // 1.78 down to 1.5, log10(1100) = 3.04 up to 3.2.
    EXPECT_NEAR(plottedCurves.plotY[1][3], std::log10(800.0), 1e-13);
    EXPECT_NEAR(w.scaling.ymin, 1.5, 1e-12);
    EXPECT_NEAR(w.scaling.ymax, 3.2, 1e-12);
    EXPECT_TRUE(modalTexts().empty());
}

TEST_F(ProbabilityPlotWindow, EveryScaleTheDialogOffers) {
    handBuiltResults();
    const int offered[5] = {1, 3, 6, 5, 7};
    for (int k = 1; k <= 5; ++k) {
        const ScreenPoint choice = scaleChoice(k);
        clickAt(layout().plotScale);
        click(choice.y, choice.x);
        key(Enter);
        clickAt(layout().close);
        openWindow();
        EXPECT_EQ(probabilityPlotWindow.title,
                  NIVRAGUIMOD::detail::probabilityPlotTitle(4, 1, offered[k - 1]));
    }
    EXPECT_TRUE(modalTexts().empty());
}

TEST_F(ProbabilityPlotWindow, RescaleTakesBoundsThatAreNumbersInOrder) {
    handBuiltResults();
    const WindowLayout l = layout();
    clickAt(l.rescale);
    // Not a number: refused with the validator's alert, the bound kept.
    typeInto(0, "12a");
    answerDialog();
    // Enter ends the edit of a field; a second Enter confirms the dialog.
    typeInto(0, "100");
    typeInto(1, "2500");
    key(Enter);
    clickAt(l.close);
    openWindow();
    EXPECT_TRUE(shown("Error in field: \"Min\""));
    EXPECT_EQ(probabilityPlotWindow.scaling.ymin, 100.0);
    EXPECT_EQ(probabilityPlotWindow.scaling.ymax, 2500.0);
    EXPECT_DOUBLE_EQ(probabilityPlotWindow.scaling.yscale, l.ylen / 2400.0);
    EXPECT_TRUE(modalTexts().empty());
}

// A digit typed into a bound as shown, the field not cleared, goes in where
// the caret stands: "  2000.000" (G14.7) with a 1 before its 2 is 12000.
TEST_F(ProbabilityPlotWindow, RescaleTakesADigitTypedIntoTheShownBound) {
    handBuiltResults();
    clickAt(layout().rescale);
    const ScreenPoint max = rescaleField(1);  // one character into the field
    click(max.y, max.x + font().w);           // the caret before the third character
    key('1');
    key(Enter);  // the field
    key(Enter);  // the dialog
    clickAt(layout().close);
    openWindow();
    EXPECT_EQ(probabilityPlotWindow.scaling.ymin, 50.0);
    EXPECT_EQ(probabilityPlotWindow.scaling.ymax, 12000.0);
    EXPECT_EQ(beeps(), 0);
    EXPECT_TRUE(modalTexts().empty());
}

// A refused entry keeps the dialog open with the alert, which opens over the
// dialog: one far from it goes unseen, and the keys meant for the field go to
// it (its Enter taken as the answer, the entry lost). The entry after it is
// taken as typed.
TEST_F(ProbabilityPlotWindow, RescaleRefusalShowsOverTheDialogAndTheNextEntryIsTaken) {
    handBuiltResults();
    const WindowLayout l = layout();
    clickAt(l.rescale);
    typeInto(0, "abc");
    answerDialog();  // Error in field: "Min"
    typeInto(0, "80");
    key(Enter);  // the dialog
    clickAt(l.close);
    openWindow();
    const auto& shownDialogs = toolkit::test_interface::dialogHistory();
    ASSERT_EQ(shownDialogs.size(), 1u);
    EXPECT_EQ(shownDialogs[0].message, "Error in field: \"Min\"");
    const Font f = font();
    const ScreenRect rescale{f.H / 4, f.W - 24 * f.w - f.w - 1, f.H / 4 + 10 * f.h, f.W - f.w - 1};
    const ScreenRect& alert = shownDialogs[0].box;
    EXPECT_TRUE(alert.left < rescale.right && rescale.left < alert.right &&
                alert.top < rescale.bottom && rescale.top < alert.bottom)
        << "the alert at (" << alert.top << ", " << alert.left << ")";
    EXPECT_EQ(probabilityPlotWindow.scaling.ymin, 80.0);
    EXPECT_TRUE(modalTexts().empty());
}

TEST_F(ProbabilityPlotWindow, RescaleRefusesAMaximumNotAboveTheMinimum) {
    handBuiltResults();
    for (const char* max : {"100", "500"}) {
        SCOPED_TRACE(max);
        platform::headless::reset();
        clickAt(layout().rescale);
        typeInto(0, "500");
        typeInto(1, max);
        // OK refuses with a prompt on the bottom line, which nobody answers.
        const ScreenPoint ok = rescaleOk();
        click(ok.y, ok.x);
        openWindow();
        ASSERT_GE(modalTexts().size(), 1u);
        EXPECT_EQ(modalTexts()[0], "Ymax must exceed Ymin");
        EXPECT_EQ(probabilityPlotWindow.scaling.ymin, 50.0) << "the plot's own bounds stay";
        EXPECT_EQ(probabilityPlotWindow.scaling.ymax, 2000.0);
    }
}

TEST_F(ProbabilityPlotWindow, CopyPutsThePlotAloneOnTheClipboard) {
    handBuiltResults();
    const WindowLayout l = layout();
    clickAt(l.copy);
    snap("probability_plot_copied");
    answerDialog();
    clickAt(l.close);
    openWindow();
    EXPECT_EQ(dialogMessages(), std::vector<std::string>{"Probability plot copied to clipboard"});
    const auto picture = platform::lastOfferedPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->targets, (std::vector<std::string>{"image/svg+xml", "image/png"}));
    EXPECT_NE(picture->svg.find("<svg"), std::string::npos);
    const auto image = platform::decodePng(picture->png);
    ASSERT_TRUE(image);
    // The axes' corner is in it; the title strip and the buttons are not.
    EXPECT_EQ(image->pixel(l.origin.y, l.origin.x), testing_support::kBlack);
    EXPECT_EQ(image->pixel(l.titleBar.top + 2, l.titleBar.left + 3), testing_support::kWhite);
    EXPECT_EQ(image->pixel(l.close.top + 1, l.close.left + 1), testing_support::kWhite);
    EXPECT_EQ(image->pixel(l.strip.top + 2, l.strip.left + 2), testing_support::kWhite);
    savePng("probability_plot_clipboard", picture->png);
}

TEST_F(ProbabilityPlotWindow, ACopyThatFailedSaysSo) {
    handBuiltResults();
    platform::headless::refuseClipboard(true);
    clickAt(layout().copy);
    answerDialog();
    answerDialog();
    clickAt(layout().close);
    openWindow();
    EXPECT_EQ(dialogMessages(),
              (std::vector<std::string>{"Unable to copy enhanced metafile to clipboard",
                                        "Failed to copy probability plot to clipboard"}));
    EXPECT_TRUE(modalTexts().empty());
}

TEST_F(ProbabilityPlotWindow, ExportWritesTheThreeTablesOfThePlot) {
    handBuiltResults();
    const WindowLayout l = layout();
    fs::create_directories("exports");
    std::ofstream("exports/old.csv") << "kept\n";
    clickAt(l.save);
    // A name that becomes an existing file's once ".csv" is added is refused.
    platform::headless::answerNextFileDialog((folder_.path() / "exports" / "old").string());
    answerDialog();  // "File already exists": the dialog comes again
    platform::headless::answerNextFileDialog((folder_.path() / "exports" / "plot").string());
    clickAt(l.save);
    platform::headless::answerNextFileDialog((folder_.path() / "exports" / "PLOT.CSV").string());
    clickAt(l.close);
    openWindow();
    EXPECT_EQ(dialogMessages(), std::vector<std::string>{"File already exists"});
    EXPECT_EQ(readWholeFile("exports/old.csv"), "kept\n");
    const auto& calls = platform::headless::fileDialogCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, platform::FileDialogKind::SaveNew)
        << "a save dialog that asks nothing about an existing name";
    EXPECT_EQ(calls[0].filters[0].name, "Comma-separated-value files (*.csv)");
    ASSERT_TRUE(fs::exists("exports/PLOT.CSV.csv")) << "only \".csv\" in lower case is kept";
    // The golden file was written by this code and checked by hand: the
    // Gumbel deviates of 1 in 1.01, 2, 10 and 100, -ln(-ln(1 - 1/T)), are
    // -1.5293, 0.36651, 2.2504 and 4.6001; the gauged flows' return periods
    // are 5.2 / (4.6 - k).
    EXPECT_MATCHES_GOLDEN((folder_.path() / "exports" / "plot.csv").string(),
                          "app/golden/probability_plot_export.csv");
    EXPECT_EQ(readWholeFile("exports/plot.csv"),
              testing_support::readWholeFile("exports/PLOT.CSV.csv"));
    const std::string text = readWholeFile("exports/plot.csv");
    EXPECT_NE(text.find("\n    4,  0.460015E+01,  0.800000E+03,  0.600000E+03,  0.110000E+04\n"),
              std::string::npos);
}

// An existing export file is never overwritten: a name that exists as the
// dialog handed it back is refused, whatever the dialog asked before, and the
// dialog comes again.
TEST_F(ProbabilityPlotWindow, ExportRefusesANameTheDialogHandsBackThatExists) {
    handBuiltResults();
    std::ofstream("old.csv") << "kept\n";
    platform::headless::answerNextFileDialog((folder_.path() / "old.csv").string());
    clickAt(layout().save);
    answerDialog();  // "File already exists"
    platform::headless::answerNextFileDialog(std::nullopt);
    clickAt(layout().close);
    openWindow();
    EXPECT_EQ(dialogMessages(), std::vector<std::string>{"File already exists"});
    EXPECT_EQ(platform::headless::fileDialogCalls().size(), 2u) << "asked again";
    EXPECT_EQ(readWholeFile("old.csv"), "kept\n");
}

TEST_F(ProbabilityPlotWindow, ExportWritesOnlyWhatThisPlotHolds) {
    // A plot with limits, then one whose fit gave none (and an LH fit, with no
    // expected-probability curve): its rows have empty limit fields, never
    // the earlier plot's limits.
    handBuiltResults();
    openWindow();
    resultCurves.curvePoints[2] = resultCurves.curvePoints[3] = 0;
    resultCurves.curvePoints[4] = 0;
    floodDataSet.inferenceMethod = 2;
    platform::headless::answerNextFileDialog((folder_.path() / "plot.csv").string());
    clickAt(layout().save);
    clickAt(layout().close);
    openWindow();
    std::istringstream lines(readWholeFile("plot.csv"));
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 1u + 5 + 1 + 4 + 1);
    EXPECT_EQ(rows[7], "    1, -0.152934E+01,  0.800000E+02,,");
    EXPECT_EQ(rows[10], "    4,  0.460015E+01,  0.800000E+03,,");
    EXPECT_EQ(rows[11], "Number,Deviate,Expected_probability_quantitle");
}

TEST_F(ProbabilityPlotWindow, AnExportThatCannotBeWrittenSaysSoAndLeavesNoFile) {
    handBuiltResults();
    const std::string path = (folder_.path() / "missing" / "plot.csv").string();
    platform::headless::answerNextFileDialog(path);
    clickAt(layout().save);
    answerDialog();
    clickAt(layout().close);
    openWindow();
    ASSERT_EQ(dialogMessages().size(), 1u);
    EXPECT_EQ(dialogMessages()[0],
              toolkit::detail::formatAlertText("Unable to write file: \"" + path +
                                               "\": No such file or directory"));
    EXPECT_FALSE(fs::exists(folder_.path() / "missing"));
}

TEST_F(ProbabilityPlotWindow, LegendFollowsTheDragInsideThePlot) {
    handBuiltResults();
    const WindowLayout l = layout();
    const ScreenPoint from = centreOf(l.legend);
    // 40 down and 100 right, then on past the right edge of the plot: the
    // legend stops where it last fitted.
    press(from.y, from.x);
    move(from.y + 20, from.x + 50);
    move(from.y + 40, from.x + 100);
    snap("probability_plot_legend_dragging");
    move(from.y + 40, l.plotArea.right + 50);
    release(from.y + 40, l.plotArea.right + 50);
    snap("probability_plot_legend_dragged");
    clickAt(l.close);
    openWindow();
    const auto& w = probabilityPlotWindow;
    const ScreenPoint defaultAnchor{l.legend.top + font().h, l.legend.left + font().w};
    EXPECT_EQ(w.legendAnchor, (ScreenPoint{defaultAnchor.y + 40, defaultAnchor.x + 100}));
    EXPECT_EQ(w.legendRect.top, l.legend.top + 40);
    EXPECT_EQ(w.legendRect.left, l.legend.left + 100);
    EXPECT_TRUE(modalTexts().empty());
}

TEST_F(ProbabilityPlotWindow, MovingTheWindowPutsTheLegendBack) {
    handBuiltResults();
    const WindowLayout l = layout();
    const ScreenPoint legend = centreOf(l.legend);
    press(legend.y, legend.x);
    move(legend.y + 30, legend.x + 30);
    release(legend.y + 30, legend.x + 30);
    // The title strip, 20 down and 30 right.
    const ScreenPoint title{l.titleBar.top + 5, l.titleBar.left + 200};
    press(title.y, title.x);
    move(title.y + 10, title.x + 10);
    move(title.y + 20, title.x + 30);
    release(title.y + 20, title.x + 30);
    snap("probability_plot_window_moved");
    const WindowLayout moved = layoutAt(l.window.top + 20, l.window.left + 30);
    clickAt(moved.close);
    const auto before = snapshot();
    openWindow();
    EXPECT_EQ(probabilityPlotWindow.window, moved.window);
    EXPECT_EQ(probabilityPlotWindow.legendRect, moved.legend) << "at its default place again";
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(modalTexts().empty());
}

TEST_F(ProbabilityPlotWindow, RedrawEventsRedrawAndTellTheCaller) {
    handBuiltResults();
    redraw();
    snap("probability_plot_after_redraw");
    click(2, 2);  // outside the window: a beep
    key('x');     // keys do nothing
    clickAt(layout().close);
    int redrawn = 0;
    const int beepsBefore = beeps();
    openWindow(redrawn);
    EXPECT_EQ(redrawn, -1);
    EXPECT_EQ(beeps(), beepsBefore + 1);
    EXPECT_TRUE(modalTexts().empty());
}

// The shipped example files fitted by both methods, each plot on its model's
// scale (log-Pearson III: Log-normal), one file on every scale, and GEV fits
// on their own scale: screens for a hydrologist to look at. Orestimba Creek
// has years without flow, which an LH fit of log-Pearson III cannot take: it
// is fitted as GEV there.
TEST_F(ProbabilityPlotWindow, ExampleFilesFittedByBothMethods) {
    for (const char* file : {"backcreek", "orestimba", "santacruz"}) {
        for (int method : {1, 2}) {
            SCOPED_TRACE(std::string(file) + (method == 1 ? " Bayesian" : " LH"));
            const int model = method == 2 && std::string(file) == "orestimba" ? 4 : 2;
            fitExample(std::string(file) + ".nvd", method, model);
            snap(std::string("probability_plot_") + file + (method == 1 ? "_bayes" : "_lh"));
            clickAt(layout().close);
            openWindow();
            EXPECT_EQ(probabilityPlotWindow.title,
                      NIVRAGUIMOD::detail::probabilityPlotTitle(model, method, model));
            EXPECT_GT(plottedCurves.points[0], 40);
            EXPECT_GT(plottedCurves.points[1], 10);
            EXPECT_EQ(plottedCurves.points[4] > 0, method == 1);
        }
    }
    fitExample("backcreek.nvd", 1);
    const int offered[5] = {1, 3, 6, 5, 7};
    for (int k = 1; k <= 5; ++k) {
        const ScreenPoint choice = scaleChoice(k);
        clickAt(layout().plotScale);
        click(choice.y, choice.x);
        key(Enter);
        snap("probability_plot_backcreek_scale_" + std::to_string(offered[k - 1]));
        clickAt(layout().close);
        openWindow();
    }
    // A GEV fit, on the Gumbel scale.
    fitExample("santacruz.nvd", 1, 4);
    snap("probability_plot_santacruz_gev_bayes");
    clickAt(layout().close);
    openWindow();
    EXPECT_EQ(probabilityPlotWindow.title,
              "Probability model: GEV; Fit method: Bayesian; Plot scale: Gumbel");
}

}  // namespace
