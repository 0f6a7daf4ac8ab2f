// The prior editor on the headless twin: the stored form of parameter 2
// (natural units shown, logarithms stored) round trip for every model, the
// field checks and the correlation check with their alerts, Cancel, the
// import of a regional report for log-Pearson III and, through the
// conversion, for GEV, and a fit with an imported prior. The pages are kept
// in build/screens/.
#include "app/prior_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/main_window.h"
#include "app/support/front_end.h"
#include "common/scoped_value.h"
#include "engine/random_numbers.h"
#include "forms/form_manager.h"
#include "platform/headless.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/test_interface.h"
#include "toolkit/vocabulary.h"

namespace {

namespace fs = std::filesystem;
using IOTOOLSLIB::FormRecord;
using NIVRAGUIMOD::FloodDataSet;
using NIVRAGUIMOD::floodDataSet;
using testing_support::HeadlessScreen;
using testing_support::ScopedValue;
namespace KeyCode = toolkit::KeyCode;

const std::string kFixture = NIVRA_TEST_SOURCE_DIR "/app/data/arr_rffe_report.txt";

class PriorEditor : public front_end_testing::FrontEndScreen {
  protected:
    void SetUp() override {
        front_end_testing::FrontEndScreen::SetUp();
        front_end_testing::copyShippedFormFile();
        floodDataSet = FloodDataSet{};
        NIVRAGUIMOD::detail::setDefaultPrior(floodDataSet);
    }

    // Lays the page out once without a user, so that a test knows where its
    // fields and controls are.
    static void layOut() {
        FormRecord form = NIVRAGUIMOD::detail::priorEditorForm(floodDataSet);
        form.display = 1;
        IOTOOLSLIB::FORMMANAGER(form);
        IOTOOLSLIB::CLOSEFORM();
        move(1, 1);  // the null event that lets the dialog's pass begin
    }
    static ScreenPoint centre(const ScreenRect& r) {
        return {(r.top + r.bottom) / 2, (r.left + r.right) / 2};
    }
    // The page runs again after a dialog: the null event of its next pass.
    static void nextPass() { move(1, 1); }
    static void clickControl(int k) {
        const ScreenPoint p =
            centre(IOTOOLSLIB::test_interface::lastPageTables().controls.at(k - 1).rect);
        click(p.y, p.x);
    }
    // Clears field j and types text into it.
    static void enter(int j, const std::string& text) {
        const auto& f = IOTOOLSLIB::test_interface::lastPageTables().fields.at(j - 1);
        click(f.y - 2, f.x + 4);
        key(KeyCode::Escape);
        for (char c : text) key(static_cast<unsigned char>(c));
    }
    // The page as the dialog shows the data set, kept for a person to look at.
    static void keepPage(const std::string& name) {
        FormRecord form = NIVRAGUIMOD::detail::priorEditorForm(floodDataSet);
        form.display = 1;
        IOTOOLSLIB::FORMMANAGER(form);
        saveScreen(name);
        IOTOOLSLIB::CLOSEFORM();
    }
    static bool edit() {
        bool ok = false;
        NIVRAGUIMOD::EDITPRIOR(ok);
        return ok;
    }
    // A field's text without its blanks.
    static std::string field(const FormRecord& form, int k) {
        std::string text(textio::trimRight(form.text[k]));
        return text.substr(text.find_first_not_of(' '));
    }

    toolkit_testing::TemporaryCurrentFolder folder_;
};

// Natural units shown, logarithms stored: a prior entered in natural units
// comes back as entered, for each model, after OK with no change.
TEST_F(PriorEditor, StoredFormRoundTripsThroughThePage) {
    struct Case {
        int model;
        std::array<double, 3> mean, sd;
        std::array<double, 3> correlation;  // 2-1, 3-1, 3-2
        bool logStored;
    };
    const Case cases[] = {
        {1, {4.25, 0.5, 0}, {0.75, 0.125, 0}, {0.125, 0, 0}, true},
        {2, {4.25, 0.5, -0.25}, {0.75, 0.125, 0.5}, {0.125, -0.25, 0.25}, true},
        {3, {120.5, 3.75, 0}, {20.0, 0.25, 0}, {-0.5, 0, 0}, false},
        {4, {120.5, 40.0, -0.125}, {20.0, 5.0, 0.125}, {0.25, 0.125, -0.375}, true},
        {5, {40.0, -0.125, 10.5}, {5.0, 0.125, 2.0}, {0.25, 0.125, -0.375}, false},
    };
    for (const Case& c : cases) {
        floodDataSet.priorModel = c.model;
        const int n = c.model == 1 || c.model == 3 ? 2 : 3;
        FormRecord form = NIVRAGUIMOD::detail::priorEditorForm(floodDataSet);
        for (int k = 1; k <= 9; ++k) form.text[k] = textio::padTo("", 300);
        // The fields as typed, in natural units.
        int f = 0;
        for (int k = 0; k < n; ++k) {
            form.text[++f] = textio::padTo(textio::fieldF(c.mean[k], 15, 3), 300);
            form.text[++f] = textio::padTo(textio::fieldF(c.sd[k], 15, 3), 300);
            for (int j = 0; j < k; ++j)
                form.text[++f] = textio::padTo(textio::fieldF(c.correlation[k + j - 1], 6, 3), 300);
        }
        IOTOOLSLIB::detail::buildFieldOrder(form);
        ASSERT_TRUE(NIVRAGUIMOD::detail::storePriorFields(form, floodDataSet, c.model)) << c.model;
        const auto& mean = floodDataSet.priorMean[c.model - 1];
        const auto& matrix = floodDataSet.priorMatrix[c.model - 1];
        const double s = c.logStored ? c.mean[1] : 1.0;
        // Closed form: ln s, and the spread and correlations of parameter 2 over s.
        EXPECT_DOUBLE_EQ(mean[1], c.logStored ? std::log(c.mean[1]) : c.mean[1]) << c.model;
        EXPECT_DOUBLE_EQ(matrix[1][1], c.sd[1] / s) << c.model;
        EXPECT_DOUBLE_EQ(matrix[1][0], c.correlation[0] / s) << c.model;
        if (n == 3) {
            EXPECT_DOUBLE_EQ(matrix[2][0], c.correlation[1]) << c.model;
            EXPECT_DOUBLE_EQ(matrix[2][1], c.correlation[2] / s) << c.model;
        }
        // Shown again: the texts as typed.
        const FormRecord shown = NIVRAGUIMOD::detail::priorEditorForm(floodDataSet);
        for (int k = 1; k <= f; ++k)
            EXPECT_EQ(shown.text[k], form.text[k]) << c.model << " field " << k;
        EXPECT_EQ(shown.page, 7 + c.model);
        EXPECT_EQ(shown.nText, n == 2 ? 5 : 9);
        EXPECT_EQ(shown.nControls, c.model == 2 || c.model == 4 ? 3 : 2);
    }
    floodDataSet.priorModel = 4;
    keepPage("prior_editor_gev");
}

// The dialog itself: a log-normal parameter-2 mean of 0.5 is stored as its
// logarithm and shown as 0.500 again; Cancel right after opening leaves all
// as it was.
TEST_F(PriorEditor, OkStoresAndCancelRestores) {
    floodDataSet.priorModel = 1;
    layOut();
    enter(3, "0.5");
    enter(4, "0.25");
    clickControl(1);
    EXPECT_TRUE(edit());
    EXPECT_EQ(floodDataSet.priorMean[0][1], std::log(0.5));
    EXPECT_EQ(floodDataSet.priorMatrix[0][1][1], 0.25 / 0.5);
    keepPage("prior_editor_log_normal");
    const FormRecord shown = NIVRAGUIMOD::detail::priorEditorForm(floodDataSet);
    EXPECT_EQ(field(shown, 3), "0.500");
    EXPECT_EQ(field(shown, 4), "0.250");

    const FloodDataSet before = floodDataSet;
    layOut();
    enter(1, "99");
    clickControl(2);  // Cancel
    EXPECT_TRUE(edit());
    EXPECT_EQ(floodDataSet.priorMean, before.priorMean);
    EXPECT_EQ(floodDataSet.priorMatrix, before.priorMatrix);
}

// Each field check refuses with its validator's alert and shows the form
// again; the correlation check runs on the stored values.
TEST_F(PriorEditor, FieldAndCorrelationChecks) {
    struct Case {
        int model;
        int field;
        std::string text;
        std::string alert;
        const char* why;
    };
    const Case cases[] = {
        {2, 5, "1", "The value \"Prior correlation\" >= upper limit of 1", "a correlation of 1"},
        {2, 8, "-1", "The value \"Prior correlation\" <= lower limit of -1", "a correlation of -1"},
        {3, 2, "0", "The value \"Prior std dev\" <= lower limit of 0", "a standard deviation of 0"},
        {4, 3, "0", "The value \"Prior mean\" <= lower limit of 0",
         "a GEV scale mean of 0 has no logarithm"},
        {1, 3, "-2", "The value \"Prior mean\" <= lower limit of 0",
         "a log-normal spread mean below 0 has no logarithm"},
        {2, 5, "0.6",
         "Correlation matrix is not positive definite. Try setting correlations to zero or import "
         "from ARR.",
         "0.6 with a parameter-2 mean of 0.5 is checked as 1.2"},
    };
    for (const Case& c : cases) {
        floodDataSet = FloodDataSet{};
        NIVRAGUIMOD::detail::setDefaultPrior(floodDataSet);
        floodDataSet.priorModel = c.model;
        toolkit::test_interface::clearDialogHistory();
        layOut();
        enter(3, "0.5");
        enter(c.field, c.text);
        clickControl(c.model == 2 || c.model == 4 ? 2 : 1);  // OK
        answerDialog();
        nextPass();
        clickControl(c.model == 2 || c.model == 4 ? 3 : 2);  // then Cancel
        const bool ok = edit();
        EXPECT_EQ(front_end_testing::dialogMessages(),
                  std::vector<std::string>{toolkit::detail::formatAlertText(c.alert)})
            << c.why;
        EXPECT_EQ(ok, c.field != 5 || c.text != "0.6") << c.why << ": a failed check clears ok";
        FloodDataSet defaults;
        NIVRAGUIMOD::detail::setDefaultPrior(defaults);
        EXPECT_EQ(floodDataSet.priorMean, defaults.priorMean) << c.why;
    }
}

TEST(PriorCorrelationCheck, DeterminantThenPivots) {
    struct Case {
        int model;
        double r21, r31, r32;
        NIVRAGUIMOD::detail::CorrelationCheck expected;
        const char* why;
    };
    using Check = NIVRAGUIMOD::detail::CorrelationCheck;
    const Case cases[] = {
        {3, 0.0, 0, 0, Check::Passed, "the identity"},
        {5, 0.5, 0.3, -0.2, Check::Passed, "det 0.62 (closed form)"},
        {1, 1.2, 0, 0, Check::NotPositiveDefinite, "det 1 - 1.44 < 0"},
        {4, 0.9, 0.9, -0.9, Check::NotPositiveDefinite, "det 1 - 3(0.81) - 2(0.729) < 0"},
        {3, 1.0 - 1e-11, 0, 0, Check::NotInvertible, "det 2e-11 > 0 but a pivot below 1e-9"},
    };
    for (const Case& c : cases) {
        FloodDataSet data;
        auto& m = data.priorMatrix[c.model - 1];
        m[1][0] = c.r21;
        m[2][0] = c.r31;
        m[2][1] = c.r32;
        EXPECT_EQ(NIVRAGUIMOD::detail::checkPriorCorrelations(data, c.model), c.expected) << c.why;
    }
}

// A third mean of magnitude below 0.001 is stored as -0.001.
TEST_F(PriorEditor, SmallThirdMeanBecomesMinusOneThousandth) {
    floodDataSet.priorModel = 5;
    layOut();
    enter(6, "0.0005");
    clickControl(1);
    EXPECT_TRUE(edit());
    EXPECT_EQ(floodDataSet.priorMean[4][2], -0.001);
}

// The regional report into the log-Pearson III prior: the page shows it in
// natural units, stored with parameter 2 as its logarithm; a report without
// its first line is refused and changes nothing.
TEST_F(PriorEditor, ImportsTheRegionalReportForLogPearson3) {
    floodDataSet.priorModel = 2;
    layOut();
    clickControl(1);  // Import from ARR RFFE
    platform::headless::answerNextFileDialog(kFixture);
    nextPass();
    clickControl(2);  // OK
    EXPECT_TRUE(edit());
    const auto& mean = floodDataSet.priorMean[1];
    const auto& matrix = floodDataSet.priorMatrix[1];
    // The fixture's numbers, parameter 2 in stored form (closed form).
    EXPECT_EQ(mean[0], 3.812);
    EXPECT_EQ(mean[1], std::log(1.105));
    EXPECT_EQ(mean[2], -0.352);
    EXPECT_EQ(matrix[0][0], 0.512);
    EXPECT_EQ(matrix[1][1], 0.078 / 1.105);
    EXPECT_EQ(matrix[2][2], 0.085);
    EXPECT_EQ(matrix[1][0], -0.330 / 1.105);
    EXPECT_EQ(matrix[2][0], 0.155);
    EXPECT_EQ(matrix[2][1], -0.290 / 1.105);
    keepPage("prior_editor_imported_log_pearson3");
    const FormRecord shown = NIVRAGUIMOD::detail::priorEditorForm(floodDataSet);
    EXPECT_EQ(field(shown, 3), "1.105");
    EXPECT_EQ(field(shown, 4), "0.078");
    EXPECT_EQ(field(shown, 9), "-0.290");

    const FloodDataSet before = floodDataSet;
    std::ofstream("no_header.txt") << " Parameter   Most probable value   Std dev   Correlation\n"
                                   << " 1 5.0 0.5\n 2 1.0 0.1 0.0\n 3 0.1 0.1 0.0 0.0\n";
    std::ofstream("no_sd.txt") << " RESULTS FROM ARR\n Most probable Std dev Correlation\n"
                               << " 1 5.0 0.5\n 2 -1.0 0.1 0.0\n 3 0.1 0.1 0.0 0.0\n";
    toolkit::test_interface::clearDialogHistory();
    for (const char* file : {"no_header.txt", "no_sd.txt"}) {
        layOut();
        clickControl(1);
        platform::headless::answerNextFileDialog((fs::current_path() / file).string());
        answerDialog();
        nextPass();
        clickControl(3);  // Cancel
        EXPECT_TRUE(edit());
    }
    EXPECT_EQ(
        front_end_testing::dialogMessages(),
        (std::vector<std::string>{
            toolkit::detail::formatAlertText(
                "Import file does not have correct format for ARR RFFA file"),
            toolkit::detail::formatAlertText("The regional standard deviation of ln flow "
                                             "must be above 0: the prior is not imported.")}));
    EXPECT_EQ(floodDataSet.priorMean, before.priorMean);
    EXPECT_EQ(floodDataSet.priorMatrix, before.priorMatrix);
}

// For GEV the report goes through the conversion (at a reduced size here):
// the prior stored is the conversion's, the scale as its logarithm; "No" to
// the warning imports nothing.
TEST_F(PriorEditor, ImportsTheRegionalReportForGevThroughTheConversion) {
    const ScopedValue<NIVRAGUIMOD::detail::ConversionSize> size(
        NIVRAGUIMOD::detail::conversionSize, {.draws = 200, .seriesLength = 2000});
    floodDataSet.priorModel = 4;
    const FloodDataSet before = floodDataSet;
    layOut();
    clickControl(1);
    answerDialog('N');
    nextPass();
    clickControl(3);
    EXPECT_TRUE(edit());
    EXPECT_EQ(floodDataSet.priorMean, before.priorMean);

    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    layOut();
    clickControl(1);
    answerDialog('Y');
    platform::headless::answerNextFileDialog(kFixture);
    nextPass();
    clickControl(2);
    EXPECT_TRUE(edit());

    // The same conversion from the same place in the stream, as the page
    // shows it (OK took the fields back, rounded as shown).
    std::array<double, 3> mean{3.812, 1.105, -0.352};
    NIVRAGUIMOD::Matrix3 matrix{{{0.512, 0, 0}, {-0.330, 0.078, 0}, {0.155, -0.290, 0.085}}};
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    std::string message;
    ASSERT_EQ(engine::convertRegionalPriorToGev(mean, matrix, 200, 2000, message), 0);
    const FormRecord shown = NIVRAGUIMOD::detail::priorEditorForm(floodDataSet);
    const std::string expected[] = {
        textio::fieldF(mean[0], 15, 3),      textio::fieldF(matrix[0][0], 15, 3),
        textio::fieldF(mean[1], 15, 3),      textio::fieldF(matrix[1][1], 15, 3),
        textio::fieldF(matrix[1][0], 6, 3),  textio::fieldF(mean[2], 15, 3),
        textio::fieldF(matrix[2][2], 15, 3), textio::fieldF(matrix[2][0], 6, 3),
        textio::fieldF(matrix[2][1], 6, 3)};
    for (int k = 1; k <= 9; ++k)
        EXPECT_EQ(field(shown, k), expected[k - 1].substr(expected[k - 1].find_first_not_of(' ')))
            << "field " << k;
    EXPECT_EQ(floodDataSet.priorMean[3][1], std::log(std::stod(expected[2])))
        << "the scale stored as its logarithm";
    keepPage("prior_editor_imported_gev");
}

// A fit with the imported prior: the report's summary of the prior holds it.
TEST_F(PriorEditor, FitWithTheImportedPrior) {
    std::string message;
    ASSERT_EQ(front_end_testing::readExampleAsSite("backcreek.nvd", message), 0) << message;
    floodDataSet.model = floodDataSet.priorModel = 2;
    floodDataSet.inferenceMethod = 1;
    layOut();
    clickControl(1);
    platform::headless::answerNextFileDialog(kFixture);
    nextPass();
    clickControl(2);
    ASSERT_TRUE(edit());
    int status = -1;
    NIVRAGUIMOD::RUNNIVRA("site.nvd", status);
    ASSERT_EQ(status, 0);
    std::ifstream report("Tools/nivra_Bayes_Out.txt");
    std::stringstream text;
    text << report.rdbuf();
    const std::string all = text.str();
    const std::size_t summary = all.find(" Summary of Prior Parameter Information");
    ASSERT_NE(summary, std::string::npos);
    const std::string table = all.substr(summary, 400);
    EXPECT_NE(table.find("3.8120"), std::string::npos) << table;
    EXPECT_NE(table.find("-0.35200"), std::string::npos) << table;
}

}  // namespace
