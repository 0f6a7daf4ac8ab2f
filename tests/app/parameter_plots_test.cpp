// The parameter-distribution plots on the headless twin: the sample file's
// reading, cut-off and weighted moments against closed forms, its refusals,
// the labels, and the window of a Bayesian GEV fit with its prior overlay, a
// zoomed panel, a copy, Edit with a changed cell count and the dialog's
// checks, and the main window made larger behind it. The screens are kept in
// build/screens/.
#include "app/parameter_plots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/data_file.h"
#include "app/logo.h"
#include "app/main_window.h"
#include "app/support/front_end.h"
#include "app/support/probability_plot_layout.h"
#include "common/scoped_value.h"
#include "engine/constants.h"
#include "engine/nivra_file_names.h"
#include "forms/form_manager.h"
#include "forms/test_interface.h"
#include "platform/headless.h"
#include "platform/picture.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/test_interface.h"
#include "toolkit/vocabulary.h"
#include "toolkit/widget_groundwork.h"

namespace {

namespace fs = std::filesystem;
using NIVRAGUIMOD::FloodDataSet;
using NIVRAGUIMOD::floodDataSet;
using NIVRAGUIMOD::detail::ParameterSamples;
using testing_support::HeadlessScreen;
namespace KeyCode = toolkit::KeyCode;

const std::string kGolden = NIVRA_TEST_SOURCE_DIR "/engine/golden/";

bool readText(const std::string& text, double cutOff, ParameterSamples& samples,
              std::string& message) {
    std::ofstream("samples.txt") << text;
    return NIVRAGUIMOD::detail::readParameterSamples("samples.txt", cutOff, samples, message);
}

class SampleFile : public ::testing::Test {
  protected:
    toolkit_testing::TemporaryCurrentFolder folder_;
};

// Weights 0, 1, 3, 1; a sample split over two records. Closed forms: cut-off
// 0 keeps the three of positive weight (S = 5), mean1 = (2 + 12 + 6)/5 = 4,
// sd1 = sqrt((4 + 0 + 4)/5), mean2 = 40, sd2 = sqrt((400 + 400)/5); 50 %
// keeps the weight 3 alone (threshold 1.5), with sd 0.
TEST_F(SampleFile, CutOffAndWeightedMoments) {
    const std::string text =
        "           2           4\n 0.0 1.0 10.0\n 1.0 2.0 20.0\n"
        " 3.0 4.0\n 40.0\n 1.0 6.0 60.0\n";
    ParameterSamples s;
    std::string message;
    ASSERT_TRUE(readText(text, 0.0, s, message)) << message;
    EXPECT_EQ(s.npar, 2);
    EXPECT_EQ(s.kept, 3);
    EXPECT_EQ(s.matrix[0], 1.0) << "the weight-0 sample is left out, the rest move up";
    EXPECT_DOUBLE_EQ(s.mean[0], 4.0);
    EXPECT_DOUBLE_EQ(s.sd[0], std::sqrt(8.0 / 5));
    EXPECT_DOUBLE_EQ(s.mean[1], 40.0);
    EXPECT_DOUBLE_EQ(s.sd[1], std::sqrt(160.0));
    ASSERT_TRUE(readText(text, 50.0, s, message)) << message;
    EXPECT_EQ(s.kept, 1);
    EXPECT_EQ(s.mean[0], 4.0);
    EXPECT_EQ(s.sd[0], 0.0);

    // LH samples all weigh 1: any cut-off up to 50 % keeps them all.
    ASSERT_TRUE(NIVRAGUIMOD::detail::readParameterSamples(kGolden + "lh/gev_shift0_pars.txt", 50.0,
                                                          s, message))
        << message;
    EXPECT_EQ(s.npar, 3);
    EXPECT_EQ(s.kept, 40);
}

TEST_F(SampleFile, RefusesWhatCannotBePlotted) {
    const std::string unreadable =
        "The parameter sample file \"samples.txt\" does not hold the "
        "samples it announces. Fit the data again.";
    struct Case {
        std::string text;
        std::string message;
        const char* why;
    };
    const Case cases[] = {
        {"", unreadable, "an empty file"},
        {" 0 3\n", unreadable, "no parameters"},
        {" 5 1\n 1 1 1 1 1 1\n", unreadable, "more parameters than the window has panels for"},
        {" 2 3\n 1.0 2.0 3.0\n 1.0 2.0\n", unreadable, "fewer samples than the count line"},
        {" 2 2\n 1.0 2.0 3.0\n 1.0 x 3.0\n", unreadable, "a sample that is not numbers"},
        {" 2 2000000000\n 1.0 2.0 3.0\n", unreadable,
         "a count far beyond the file: nothing is set aside for it before it is read"},
        {" 2 2\n 1.0 2.0 3.0\n 1.0 -2.0E200 3.0\n",
         "Sample 2 of the parameter sample file \"samples.txt\" holds a value beyond 1E+30 in "
         "size, which no fit writes. Fit the data again.",
         "its weighted variance would overflow"},
        {" 2 2\n 0.0 2.0 3.0\n 0.0 2.5 3.5\n",
         "Every sample of the parameter sample file \"samples.txt\" has a weight of 0: there is "
         "no distribution to plot.",
         "weights all 0: the means would divide by 0"},
    };
    for (const Case& c : cases) {
        ParameterSamples s;
        std::string message;
        EXPECT_FALSE(readText(c.text, 0.0, s, message)) << c.why;
        EXPECT_EQ(message, c.message) << c.why;
    }
    ParameterSamples s;
    std::string message;
    EXPECT_FALSE(NIVRAGUIMOD::detail::readParameterSamples("Tools\\none.txt", 0.0, s, message));
    EXPECT_EQ(message,
              "The parameter sample file \"Tools\\none.txt\" cannot be opened: No such file or "
              "directory. Fit the data again.");
    // A folder opens as a stream but cannot be read: refused the same way.
    const std::string folder = std::filesystem::temp_directory_path().string();
    EXPECT_FALSE(NIVRAGUIMOD::detail::readParameterSamples(folder, 0.0, s, message));
    EXPECT_EQ(message, "The parameter sample file \"" + folder +
                           "\" cannot be opened: Is a directory. Fit the data again.");
}

TEST(ParameterLabels, ByModelMethodAndZeroFlow) {
    GETCONSTANTS();
    using Labels = std::array<std::string, 4>;
    const auto labels = NIVRAGUIMOD::detail::parameterLabels;
    EXPECT_EQ(labels(1, 1, 2), (Labels{"Mean (ln flow)", "lln [Std dev (ln flow)]", "", ""}));
    EXPECT_EQ(labels(4, 1, 3), (Labels{"Location u", "ln (Scale a)", "Shape k", ""}));
    EXPECT_EQ(labels(5, 1, 3), (Labels{"Scale a", "Shape k", "Thresh", ""}));
    // The zero-flow parameter follows the model's, with the report's name.
    EXPECT_EQ(labels(2, 1, 4), (Labels{"Mean (ln flow)", "loge [Std dev (ln flow)]",
                                       "Skew (ln flow)", "loge(P/(1-P)) zero flow"}));
    EXPECT_EQ(labels(3, 1, 3),
              (Labels{"Location u", "ln (Scale a)", "loge(P/(1-P)) zero flow", ""}));
    // LH samples are in that method's own order and units.
    EXPECT_EQ(labels(4, 2, 3), (Labels{"Location u", "Scale a", "Shape k", ""}));
    EXPECT_EQ(labels(5, 2, 3), (Labels{"Thresh", "Scale a", "Shape k", ""}));
    EXPECT_EQ(labels(0, 1, 3), Labels{});
}

// What the screen showed at each event the window or dialog took, and the
// names under which to keep some of them.
std::vector<std::vector<platform::Rgb>> seen;
std::vector<std::string> keepAs;

void observe(int, const ScreenPoint&, int) {
    seen.push_back(HeadlessScreen::snapshot());
    const std::size_t k = seen.size() - 1;
    if (k < keepAs.size() && !keepAs[k].empty()) HeadlessScreen::saveScreen(keepAs[k]);
}

class ParameterPlots : public front_end_testing::FrontEndScreen {
  protected:
    void SetUp() override {
        front_end_testing::FrontEndScreen::SetUp();
        GETCONSTANTS();
        front_end_testing::copyShippedFormFile();
        fs::copy_file(kGolden + "bayes_gev_rating_prior_verbose_pars.txt",
                      "Tools/nivra_Bayes_Pars.txt");
        floodDataSet = FloodDataSet{};
        NIVRAGUIMOD::detail::setDefaultPrior(floodDataSet);
        floodDataSet.model = floodDataSet.priorModel = 4;
        floodDataSet.inferenceMethod = 1;
        // A prior a little wider than the posterior, around its means.
        ParameterSamples s;
        std::string message;
        ASSERT_TRUE(NIVRAGUIMOD::detail::readParameterSamples("Tools/nivra_Bayes_Pars.txt", 0.0, s,
                                                              message));
        for (int k = 0; k < 3; ++k) {
            floodDataSet.priorMean[3][k] = s.mean[k];
            floodDataSet.priorMatrix[3][k][k] = 1.5 * s.sd[k];
        }
        seen.clear();
        keepAs.clear();
        toolkit::test_interface::setEventObserver(observe);
        toolkit::test_interface::clearDialogHistory();
    }
    void TearDown() override {
        toolkit::test_interface::setEventObserver(nullptr);
        HeadlessScreen::TearDown();
    }
    // The window drawn once with nobody to answer, so that a test knows where
    // its buttons and panels are.
    static const NIVRAGUIMOD::detail::ParameterWindowView& layOut() {
        int edit = 0;
        NIVRAGUIMOD::PLOTPOSTERIOR(NIVRAGUIMOD::detail::weightCutOff(),
                                   NIVRAGUIMOD::detail::plotCells(), edit);
        seen.clear();
        return NIVRAGUIMOD::detail::lastParameterWindow();
    }
    static ScreenPoint centre(const ScreenRect& r) {
        return {(r.top + r.bottom) / 2, (r.left + r.right) / 2};
    }
    static void clickOn(const ScreenRect& r) {
        const ScreenPoint p = centre(r);
        click(p.y, p.x);
    }
    static int differingPixels(const std::vector<platform::Rgb>& a,
                               const std::vector<platform::Rgb>& b, const ScreenRect& r) {
        const int w = buffer().width();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += !(a[static_cast<std::size_t>(y * w + x)] ==
                       b[static_cast<std::size_t>(y * w + x)]);
        return n;
    }

    toolkit_testing::TemporaryCurrentFolder folder_;
};

// The screen seen at the next event the window or dialog takes is kept as name.
void keepNext(const std::string& name) {
    keepAs.resize(HeadlessScreen::pending() + 1);
    keepAs.back() = name;
    HeadlessScreen::move(1, 1);
}

// The window of a Bayesian GEV fit with its prior: nine panels, the prior
// drawn over the three histograms only; a zoom on one panel; a copy of the
// panels alone; Edit ends the window with the main window as it was.
TEST_F(ParameterPlots, PriorOverlayZoomCopyAndEdit) {
    const auto mainWindow = snapshot();
    const auto view = layOut();
    ASSERT_EQ(view.panels.size(), 9u);
    EXPECT_EQ(snapshot(), mainWindow) << "nobody to answer: the window closes by itself";

    // The same window for a prior of another model: no overlay.
    floodDataSet.priorModel = 2;
    keepNext("parameter_plots_posterior_only");
    int edit = 0;
    NIVRAGUIMOD::PLOTPOSTERIOR(0.0, 50, edit);
    ASSERT_FALSE(seen.empty());
    const auto withoutPrior = seen[0];
    floodDataSet.priorModel = 4;
    seen.clear();
    keepAs.clear();

    keepNext("parameter_plots_prior");
    const ScreenRect& area = view.panels[1].dataRect;
    const int midY = (area.top + area.bottom) / 2, midX = (area.left + area.right) / 2;
    const int dy = (area.bottom - area.top) / 4, dx = (area.right - area.left) / 4;
    press(midY - dy, midX - dx);
    move(midY, midX);
    move(midY + dy, midX + dx);
    release(midY + dy, midX + dx);
    keepNext("parameter_plots_zoomed");
    clickOn(view.buttons[1]);  // Copy
    keepNext("parameter_plots_after_copy");
    clickOn(view.buttons[2]);  // Edit
    platform::forgetOfferedPicture();
    NIVRAGUIMOD::PLOTPOSTERIOR(0.0, 50, edit);
    EXPECT_EQ(edit, -1);
    EXPECT_EQ(snapshot(), mainWindow) << "Edit puts the main window back";

    // The prior's density over the histograms on the diagonal, nowhere else.
    const auto& withPrior = seen.at(0);
    for (int k = 0; k < 9; ++k) {
        const int changed = differingPixels(withPrior, withoutPrior, view.panels[k].dataRect);
        if (k % 4 == 0)
            EXPECT_GT(changed, 20) << "panel " << k;
        else
            EXPECT_EQ(changed, 0) << "panel " << k;
    }

    // The zoomed panel shows the dragged range; the others theirs.
    const auto& zoomed = NIVRAGUIMOD::detail::lastParameterWindow().panels;
    EXPECT_GT(zoomed[1].requestedScaling.xmin, view.panels[1].requestedScaling.xmin);
    EXPECT_LT(zoomed[1].requestedScaling.xmax, view.panels[1].requestedScaling.xmax);
    EXPECT_EQ(zoomed[2].requestedScaling.xmin, view.panels[2].requestedScaling.xmin);

    // The copy: SVG with a PNG beside it, the panels at their screen places
    // without the title strip.
    const auto picture = platform::lastOfferedPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->targets, (std::vector<std::string>{"image/svg+xml", "image/png"}));
    const auto image = platform::decodePng(picture->png);
    ASSERT_TRUE(image);
    const ScreenPoint strip = centre(view.titleStrip);
    EXPECT_EQ(image->pixel(strip.y, strip.x), testing_support::kWhite);
    const auto at = [](const std::string& name) {
        return seen.at(static_cast<std::size_t>(std::find(keepAs.begin(), keepAs.end(), name) -
                                                keepAs.begin()));
    };
    EXPECT_EQ(at("parameter_plots_after_copy"), at("parameter_plots_zoomed"))
        << "the window drawn again as it was, zoom and all";
    savePng("parameter_plots_copied", picture->png);
}

// Every model's window, Bayesian (with the zero-flow parameter where a log
// model has one) and by LH moments, on the program's window of a 1280 x 1024
// screen (980 x 700, where sixteen panels leave axes of 102 and 56 pixels)
// and of a 1920 x 1080 one: every axis title is written whole, in one line
// or two (the lines the panels' axes wrote, joined again). The 980 x 700
// windows are kept as parameter_plots_980x700_*.png.
TEST_F(ParameterPlots, EveryAxisTitleIsWholeAtTheDefaultSizes) {
    struct Case {
        const char* name;
        int model, method;
        const char* samples;  // of tests/engine/golden
        int npar;
    };
    const Case cases[] = {
        {"log_normal", 1, 1, "bayes_lognormal_pars.txt", 2},
        {"log_normal_zero_flows", 1, 1, "bayes_lognormal_zero_prior_verbose_pars.txt", 3},
        {"log_pearson3", 2, 1, "lh/logpearson3_pars.txt", 3},
        {"log_pearson3_zero_flows", 2, 1, "bayes_lp3_zero_verbose_pars.txt", 4},
        {"gumbel", 3, 1, "bayes_gumbel_censored_verbose_pars.txt", 2},
        {"gev", 4, 1, "bayes_gev_two_groups_pars.txt", 3},
        {"gen_pareto", 5, 1, "bayes_gp_pars.txt", 3},
        {"lh_log_normal", 1, 2, "lh/lognormal_pars.txt", 2},
        {"lh_log_pearson3", 2, 2, "lh/logpearson3_pars.txt", 3},
        {"lh_gumbel", 3, 2, "lh/gumbel_pars.txt", 2},
        {"lh_gev", 4, 2, "lh/gev_shift0_pars.txt", 3},
        {"lh_gen_pareto", 5, 2, "lh/gpareto_pars.txt", 3},
    };
    const auto& files = NIVRAFILENAMES::EngineOutputFiles;
    for (const auto& [width, height] : {std::pair(1280, 1024), std::pair(1920, 1080)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on a screen " + std::to_string(width) + " wide");
            startScreen(width, height);
            toolkit::test_interface::setEventObserver(observe);  // the start reset it
            const std::string sampleFile =
                textio::hostPath(c.method == 2 ? files.lhSampleFile : files.bayesSampleFile);
            fs::remove(sampleFile);
            fs::copy_file(kGolden + c.samples, sampleFile);
            floodDataSet.model = c.model;
            floodDataSet.inferenceMethod = c.method;
            floodDataSet.priorModel = 0;
            seen.clear();
            keepAs.clear();
            if (width == 1280) keepNext("parameter_plots_980x700_" + std::string(c.name));
            int edit = 0;
            NIVRAGUIMOD::PLOTPOSTERIOR(0.0, 50, edit);
            const auto labels = NIVRAGUIMOD::detail::parameterLabels(c.model, c.method, c.npar);
            const auto titles = IOTOOLSLIB::test_interface::axisTitlesWritten();
            const auto n = static_cast<std::size_t>(c.npar);
            ASSERT_GE(titles.size(), 2 * n * n);
            // Panel (i, j) is drawn i * n + j-th, its x title before its y title.
            const std::size_t first = titles.size() - 2 * n * n;
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = 0; j < n; ++j) {
                    const auto& x = titles[first + 2 * (i * n + j)];
                    const auto& y = titles[first + 2 * (i * n + j) + 1];
                    const auto joined = [](const IOTOOLSLIB::test_interface::AxisTitle& t) {
                        std::string text;
                        for (const auto& line : t.lines)
                            text += (text.empty() ? "" : " ") + line.text;
                        return text;
                    };
                    EXPECT_EQ(joined(x), labels[i]) << "panel " << i << ", " << j;
                    EXPECT_EQ(joined(y), i == j ? "Density" : labels[j])
                        << "panel " << i << ", " << j;
                }
        }
    }
}

// A small window (about 790 x 490): tick labels that would run together are
// left out and titles cut, kept for a person to look at.
TEST_F(ParameterPlots, ASmallWindowKeepsItsLabelsApart) {
    startScreen(790, 490);
    toolkit::test_interface::setEventObserver(observe);
    keepNext("parameter_plots_small_window");
    int edit = 0;
    NIVRAGUIMOD::PLOTPOSTERIOR(0.0, 50, edit);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(NIVRAGUIMOD::detail::lastParameterWindow().panels.size(), 9u);
}

// Edit, then the dialog: counts of 4 and 201 and a weight of 50.0001 are
// refused with their alerts, a count that passed is kept; Plot opens the
// window again with 20 cells, Close ends it all.
TEST_F(ParameterPlots, EditChangesTheCellCountForTheRun) {
    const auto view = layOut();
    IOTOOLSLIB::FormRecord dialog = NIVRAGUIMOD::detail::plotSettingsForm();
    dialog.display = 1;
    IOTOOLSLIB::FORMMANAGER(dialog);
    IOTOOLSLIB::CLOSEFORM();
    const auto tables = IOTOOLSLIB::test_interface::lastPageTables();
    const auto enter = [&](int j, const std::string& text) {
        const auto& f = tables.fields.at(static_cast<std::size_t>(j - 1));
        click(f.y - 2, f.x + 4);
        key(KeyCode::Escape);
        for (char c : text) key(static_cast<unsigned char>(c));
    };
    const auto plot = [&] { clickOn(tables.controls.at(0).rect); };

    move(1, 1);
    clickOn(view.buttons[2]);  // Edit
    move(1, 1);                // the dialog's first pass
    enter(1, "4");
    plot();
    answerDialog();
    move(1, 1);
    enter(1, "201");
    plot();
    answerDialog();
    move(1, 1);
    enter(1, "20");
    enter(2, "50.0001");
    plot();
    answerDialog();
    move(1, 1);
    enter(2, "50");
    plot();
    keepNext("parameter_plots_20_cells");
    clickOn(view.buttons[0]);  // Close
    NIVRAGUIMOD::EDITPOSTERIORPLOT();

    const auto alert = toolkit::detail::formatAlertText;
    EXPECT_EQ(
        front_end_testing::dialogMessages(),
        (std::vector<std::string>{alert("The value \"Number of plot cells\" < lower limit of 5"),
                                  alert("The value \"Number of plot cells\" > upper limit of 200"),
                                  alert("The value \"Weight %\" > upper limit of 50")}));
    EXPECT_EQ(NIVRAGUIMOD::detail::plotCells(), 20);
    EXPECT_EQ(NIVRAGUIMOD::detail::weightCutOff(), 50.0);
}

// A fit that left no sample file: an alert, and no window.
TEST_F(ParameterPlots, MissingSampleFileIsReported) {
    fs::remove("Tools/nivra_Bayes_Pars.txt");
    const auto before = snapshot();
    NIVRAGUIMOD::EDITPOSTERIORPLOT();
    EXPECT_EQ(front_end_testing::dialogMessages(),
              (std::vector<std::string>{toolkit::detail::formatAlertText(
                  "The parameter sample file \"Tools\\nivra_Bayes_Pars.txt\" cannot be opened: "
                  "No such file or directory. Fit the data again.")}));
    EXPECT_EQ(snapshot(), before);
}

// A log-Pearson III fit with zero flows has four parameters: sixteen panels,
// the prior over the model's three only. An LH-moment fit's window has no
// prior.
TEST_F(ParameterPlots, ZeroFlowAndLhWindows) {
    fs::copy_file(kGolden + "bayes_lp3_zero_verbose_pars.txt", "Tools/nivra_Bayes_Pars.txt",
                  fs::copy_options::overwrite_existing);
    floodDataSet.model = floodDataSet.priorModel = 2;
    for (int k = 0; k < 3; ++k) floodDataSet.priorMatrix[1][k][k] = 0.5;
    floodDataSet.priorMean[1] = {4.0, -0.5, -1.5};
    keepNext("parameter_plots_zero_flow");
    int edit = 0;
    NIVRAGUIMOD::PLOTPOSTERIOR(0.0, 50, edit);
    EXPECT_EQ(NIVRAGUIMOD::detail::lastParameterWindow().panels.size(), 16u);

    fs::copy_file(kGolden + "lh/gev_shift0_pars.txt", "Tools/nivra_LHMoments_Pars.txt");
    floodDataSet.model = 4;
    floodDataSet.inferenceMethod = 2;
    keepAs.clear();
    seen.clear();
    keepNext("parameter_plots_lh");
    NIVRAGUIMOD::PLOTPOSTERIOR(0.0, 50, edit);
    EXPECT_EQ(NIVRAGUIMOD::detail::lastParameterWindow().panels.size(), 9u);
}

}  // namespace

namespace {

// The main window's "Plot parameter distributions" after a fit of Back Creek
// (log-Pearson III, Bayesian) opens the window on the fit's sample file.
class FromTheMainWindow : public ParameterPlots {
  protected:
    void SetUp() override {
        ParameterPlots::SetUp();
        fs::remove("Tools/nivra_Bayes_Pars.txt");
        std::string message;
        ASSERT_EQ(front_end_testing::readExampleAsSite("backcreek.nvd", message), 0) << message;
    }

    // The data editor's opening at the first drawing has a test of its own.
    testing_support::ScopedValue<bool> firstDrawing_{NIVRAGUIMOD::detail::firstDrawing, false};
};

TEST_F(FromTheMainWindow, PlotParameterDistributionsAfterAFit) {
    key(KeyCode::ctrl('F'));
    const ScreenPoint close =
        probability_plot_testing::centreOf(probability_plot_testing::probabilityPlotLayout().close);
    click(close.y, close.x);  // the probability plot that opens after the fit
    key(KeyCode::ctrl('D'));
    keepNext("parameter_plots_after_fit");
    EXPECT_EQ(front_end_testing::statusOf([] { NIVRAGUIMOD::NIVRAMAIN("site.nvd"); }), 0);
    const auto& view = NIVRAGUIMOD::detail::lastParameterWindow();
    EXPECT_EQ(view.panels.size(), 9u);
    EXPECT_EQ(view.panels[0].xLabel, "Mean (ln flow)");
    EXPECT_EQ(view.panels[8].xLabel, "Skew (ln flow)");
}

// The screen at each right press, the test's marks (the window ignores them);
// the first is kept for a person to look at.
std::vector<std::vector<platform::Rgb>> marked;
void keepMarked(int type, const ScreenPoint&, int) {
    if (type != toolkit::EventCode::RightDown) return;
    marked.push_back(HeadlessScreen::snapshot());
    if (marked.size() == 1) HeadlessScreen::saveScreen("parameter_plots_enlarged_main_window");
}

// The main window made larger with the window open: the menu bar and the
// caption run across the new width, and a move of the window then puts back
// the main window as it is now (the logo at its new place), not the old one.
TEST_F(FromTheMainWindow, AWindowMadeLargerIsDrawnWholeBehindTheWindow) {
    fs::copy_file(NIVRA_SOURCE_DIR "/data/Tools/VombraNivraIcon.bmp", "Tools/VombraNivraIcon.bmp");
    NIVRAGUIMOD::detail::setUpLogo(NIVRAGUIMOD::detail::logoFile);
    FNTSPC(MYGRAPHDATA::graphicsState.smallSize);  // the window's
    const Font small = font();
    FNTSPC(MYGRAPHDATA::graphicsState.largeSize);  // the main window's
    const Font before = font();
    const int W = before.W + 40 * before.w, H = before.H + 6 * before.h;
    // The twin's pixels at the new size; the program still draws at the old
    // one until the size reaches it.
    buffer().resize(W, H);
    marked.clear();
    toolkit::test_interface::setEventObserver(&keepMarked);

    key(KeyCode::ctrl('F'));
    const ScreenPoint close =
        probability_plot_testing::centreOf(probability_plot_testing::probabilityPlotLayout().close);
    click(close.y, close.x);
    key(KeyCode::ctrl('D'));
    platform::headless::pushEvent({platform::EventKind::Resized, 0, 0, 0, W, H});
    otherEvent(toolkit::EventCode::RightDown, 0, 0);
    // The window as it opened, and its title strip dragged down past the
    // logo's new place, H/2 + 80.
    const ScreenRect opened{4 * small.h, 5 * small.w, before.H - 5 * small.h,
                            before.W - 5 * small.w};
    const ScreenPoint title{opened.top + small.h / 2, opened.left + 40 * small.w};
    const int dy = H / 2 + 100 - opened.top;
    press(title.y, title.x);
    move(title.y + dy, title.x);
    release(title.y + dy, title.x);
    otherEvent(toolkit::EventCode::RightDown, 0, 0);
    EXPECT_EQ(front_end_testing::statusOf([] { NIVRAGUIMOD::NIVRAMAIN("site.nvd"); }), 0);
    toolkit::test_interface::setEventObserver(nullptr);
    ASSERT_EQ(marked.size(), 2u);
    ASSERT_EQ(marked[0].size(), static_cast<std::size_t>(W) * H);
    const auto& enlarged = marked[0];
    const auto at = [&](int y, int x) { return enlarged[static_cast<std::size_t>(y) * W + x]; };
    // The bar's black strip, one row above its labels; the caption strip
    // inside its outline, as grey at the right as at the left.
    const int captionRow = before.h + 8;
    for (int x = before.W; x < W - 2; ++x) {
        ASSERT_EQ(at(1, x), testing_support::kBlack) << "menu bar at x " << x;
        ASSERT_EQ(at(captionRow, x), at(captionRow, 4)) << "caption at x " << x;
    }
    // What the move uncovered is the main window at its new size.
    NIVRAGUIMOD::DRAWMAINWINDOW();
    const auto now = snapshot();
    const ScreenRect uncovered{opened.top, opened.left, opened.top + dy, opened.right};
    EXPECT_EQ(differingPixels(marked[1], now, uncovered), 0);
    EXPECT_GT(differingPixels(now, std::vector<platform::Rgb>(now.size(), testing_support::kWhite),
                              uncovered),
              5000)
        << "the logo lies in what the move uncovered";
}

}  // namespace
