// The data editor: first its rules that need no page (codes a data file may
// hold that the buttons cannot show, the prior reset, the censoring of low
// outliers: its record created, replaced, refused with 140 records in use),
// then the editor itself on the headless twin, driven by scripted presses and
// keys on its pages as the shipped form file lays them out.
#include "app/data_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/data_editor_tables.h"
#include "app/data_file.h"
#include "app/main_window.h"
#include "app/support/editor_places.h"
#include "app/support/front_end.h"
#include "engine/constants.h"
#include "engine/grubbs_beck.h"
#include "engine/verbose_report_format.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "textio/fixed_format.h"
#include "toolkit/alerts.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/test_interface.h"
#include "toolkit/vocabulary.h"
#include "toolkit/widget_groundwork.h"

namespace {

using NIVRAGUIMOD::FloodDataSet;
using NIVRAGUIMOD::floodDataSet;
using namespace NIVRAGUIMOD::detail;
using namespace front_end_testing;

// An alert's message as its dialog shows it (long lines broken).
std::string alertText(const std::string& text) {
    return toolkit::detail::formatAlertText(text);
}

using testing_support::HeadlessScreen;
namespace KeyCode = toolkit::KeyCode;
namespace places = editor_testing;

TEST(DataEditor, CodesTheButtonsCannotShowBecomeDefaults) {
    struct Case {
        int inference, shift, model, errorModel;  // as read
        int inferenceAfter, shiftAfter, modelAfter, errorModelAfter;
    };
    const Case cases[] = {
        {2, -1, 4, 1, 2, -1, 4, 1},  // all in range: kept
        {1, 4, 5, 0, 1, 4, 5, 0},
        {0, -2, 0, 2, 1, 0, 2, 0},  // each out of range
        {3, 5, 6, -1, 1, 0, 2, 0},
    };
    for (const Case& c : cases) {
        FloodDataSet d;
        d.inferenceMethod = c.inference;
        d.lhShift = c.shift;
        d.model = c.model;
        d.errorModel = c.errorModel;
        mapCodesToDefaults(d);
        EXPECT_EQ(d.inferenceMethod, c.inferenceAfter) << c.inference;
        EXPECT_EQ(d.lhShift, c.shiftAfter) << c.shift;
        EXPECT_EQ(d.model, c.modelAfter) << c.model;
        EXPECT_EQ(d.errorModel, c.errorModelAfter) << c.errorModel;
    }
}

// Means 1 and standard deviations 1e8 in the stored form: the second mean of
// the log-normal and log-Pearson III models is ln 1 = 0; only the model reset
// changes.
TEST(DataEditor, PriorResetOfOneModel) {
    const double expectedMean[5][3] = {{1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}, {1, 1, 1}};
    for (int model = 1; model <= 5; ++model) {
        FloodDataSet d;
        for (auto& means : d.priorMean) means.fill(7);
        for (auto& matrix : d.priorMatrix)
            for (auto& row : matrix) row.fill(0.5);
        resetPrior(d, model);
        const int n = model == 1 || model == 3 ? 2 : 3;
        for (int m = 1; m <= 5; ++m) {
            for (int k = 0; k < n; ++k) {
                if (m != model) {
                    EXPECT_EQ(d.priorMean[m - 1][k], 7);
                    continue;
                }
                EXPECT_EQ(d.priorMean[m - 1][k], expectedMean[m - 1][k]) << m << " " << k;
                for (int j = 0; j < n; ++j)
                    EXPECT_EQ(d.priorMatrix[m - 1][k][j], j == k ? 1e8 : 0) << m << k << j;
            }
        }
    }
}

// Ten values above a zero threshold of 1, three of them low outliers below a
// threshold of 12.345 (the test sets it 0.001 below the smallest value kept).
FloodDataSet afterTest() {
    FloodDataSet d;
    d.zeroThreshold = 1;
    d.nGauged = 10;
    const double flows[] = {0.5, 1, 3, 5, 12.34495, 12.346, 40, 50, 60, 70};
    for (int i = 0; i < 10; ++i) d.flow[i] = flows[i];
    d.censorFlag.fill(1);
    d.nLowOutliers = 3;
    d.lowOutlierThreshold = 12.345;
    return d;
}

void expectOutlierRecord(const FloodDataSet& d, int j) {
    EXPECT_EQ(d.censoredThreshold[j], 12.345);
    EXPECT_EQ(d.yearsAbove[j], 0);
    EXPECT_EQ(d.yearsBelow[j], 3);
    EXPECT_EQ(d.startYear[j], -1000);
    EXPECT_EQ(d.endYear[j], -998);  // three years from -1000
}

TEST(DataEditor, LowOutliersCensoredInTheirOwnRecord) {
    // Created after the records present.
    FloodDataSet d = afterTest();
    d.nCensored = 2;
    d.startYear[0] = 1900;
    d.startYear[1] = 1950;
    ASSERT_TRUE(censorLowOutliers(d));
    EXPECT_EQ(d.nCensored, 3);
    expectOutlierRecord(d, 2);
    // At or below the zero threshold, and within 0.0001 under the outlier
    // threshold, a value stays in; every slot past the values follows the rule.
    const int flags[] = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(d.censorFlag[i], flags[i]) << i;
    for (int i = 10; i < CONSTANTSMOD::nsx; ++i) ASSERT_EQ(d.censorFlag[i], 0) << i;

    // Run again, the test's own record is replaced rather than a second added.
    d.yearsBelow[2] = 7;
    d.censoredThreshold[2] = 99;
    ASSERT_TRUE(censorLowOutliers(d));
    EXPECT_EQ(d.nCensored, 3);
    expectOutlierRecord(d, 2);

    // With 140 records in use nothing changes, even though one is the test's.
    FloodDataSet full = afterTest();
    full.nCensored = CONSTANTSMOD::nhx;
    full.startYear[5] = -1000;
    const FloodDataSet before = full;
    EXPECT_FALSE(censorLowOutliers(full));
    EXPECT_EQ(full.nCensored, CONSTANTSMOD::nhx);
    EXPECT_EQ(full.censorFlag, before.censorFlag);
    EXPECT_EQ(full.censoredThreshold, before.censoredThreshold);
}

// --- the editor on its pages ------------------------------------------------------------

using namespace editor_testing::pages;

// The null event that lets each run of a page begin, then presses and keys.
void pass() {
    HeadlessScreen::move(1, 1);
}
void pressAt(ScreenPoint p) {
    pass();
    HeadlessScreen::click(p.y, p.x);
}
void type(const std::string& text) {
    for (char c : text) HeadlessScreen::key(static_cast<unsigned char>(c));
}
// A field or cell pressed, its old text deleted and the new one typed.
void retype(ScreenPoint p, const std::string& text, int oldLength = 20) {
    pressAt(p);
    HeadlessScreen::key(KeyCode::Home);
    for (int k = 0; k < oldLength; ++k) HeadlessScreen::key(KeyCode::Delete);
    type(text);
}
void answerAlert() {
    HeadlessScreen::key(KeyCode::Enter);
}

class Editor : public front_end_testing::FrontEndScreen {
  protected:
    void SetUp() override {
        front_end_testing::FrontEndScreen::SetUp();
        pages_testing::compileShippedPages();
        for (int page : {kGeneral, kObserved, kCensoring, kImport, kErrors}) places::places(page);
        floodDataSet = FloodDataSet{};
        NIVRAGUIMOD::AlwaysDisplayReport = false;
        VerboseReportFormat = false;
    }
    void TearDown() override {
        floodDataSet = FloodDataSet{};
        NIVRAGUIMOD::AlwaysDisplayReport = false;
        VerboseReportFormat = false;
    }
    static void open(const std::string& example) {
        int status = -1;
        std::string message;
        NIVRAGUIMOD::READNIVRAFILE(NIVRA_SOURCE_DIR "/data/Examples/" + example, status, message);
        ASSERT_EQ(status, 0) << message;
    }
    // The data set as its file would hold it.
    static std::string saved() {
        int status = -1;
        std::string message;
        NIVRAGUIMOD::WRITENIVRAFILE("saved.nvd", status, message);
        EXPECT_EQ(status, 0) << message;
        std::ifstream in("saved.nvd");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Runs the editor on the script; the dialogs it showed.
    static std::vector<std::string> edit() {
        toolkit::test_interface::clearDialogHistory();
        NIVRAGUIMOD::EDITNIVRADATA();
        EXPECT_EQ(HeadlessScreen::pending(), 0u) << "the script was not used up";
        return dialogMessages();
    }

    toolkit_testing::TemporaryCurrentFolder folder_;
};

TEST_F(Editor, EveryPageShownThenOkLeavesEachExampleAsItWas) {
    for (const char* example : {"backcreek.nvd", "orestimba.nvd", "santacruz.nvd"}) {
        SCOPED_TRACE(example);
        open(example);
        // Without prior information, OK on "General" resets the model's prior
        // to the editor's own form of it (the second mean as ln 1).
        resetPrior(floodDataSet, floodDataSet.model);
        const std::string before = saved();
        pressAt(places::tab(kGeneral, 2));
        pressAt(places::tab(kObserved, 3));
        pressAt(places::tab(kCensoring, 4));
        pressAt(places::tab(kErrors, 1));
        pressAt(places::control(general::control::ok));
        EXPECT_EQ(edit(), std::vector<std::string>{});
        EXPECT_EQ(saved(), before);
        EXPECT_TRUE(HeadlessScreen::modalTexts().empty());
    }
}

TEST_F(Editor, NobodyToAnswerLeavesTheDataSetAsItWas) {
    open("backcreek.nvd");
    const std::string before = saved();
    edit();
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(HeadlessScreen::modalTexts(), std::vector<std::string>{"Form page 1: NIVRA Editor"});
}

TEST_F(Editor, CancelUndoesTheEditsOfEveryPage) {
    open("backcreek.nvd");
    const std::string before = saved();
    retype(places::field(general::field::title1), "A new title");
    pressAt(places::tab(kGeneral, 2));
    pressAt(places::control(observed::control::deleteAllValues));
    pressAt(places::tab(kObserved, 3));
    pressAt(places::control(censoring::control::deleteAllRecords));
    pressAt(places::control(censoring::control::cancel));
    edit();
    EXPECT_EQ(saved(), before);
}

TEST_F(Editor, ZeroThresholdIsCheckedEvenOnCancel) {
    open("backcreek.nvd");
    const std::string before = saved();
    retype(places::field(general::field::zeroThreshold), "20");
    pressAt(places::control(general::control::cancel));
    answerAlert();
    retype(places::field(general::field::zeroThreshold), "5");
    pressAt(places::control(general::control::cancel));
    EXPECT_EQ(edit(), std::vector<std::string>{"The value \"Zero threshold\" > upper limit of 10"});
    EXPECT_EQ(saved(), before);
}

// A zero threshold above the field's range, as a data file may hold one (130.1
// in ft3/s) and the fit takes it, lets every exit go while the field shows it
// as it was written, and is kept exactly; a value typed keeps to the range.
TEST_F(Editor, AZeroThresholdReadAboveTheRangeHoldsNoExit) {
    open("backcreek.nvd");
    floodDataSet.zeroThreshold = 130.1;
    const std::string before = saved();
    pressAt(places::control(general::control::cancel));
    EXPECT_EQ(edit(), std::vector<std::string>{});
    EXPECT_EQ(saved(), before);

    pressAt(places::tab(kGeneral, 2));
    pressAt(places::tab(kObserved, 1));
    retype(places::field(general::field::parameterSamples), "30000");
    pressAt(places::control(general::control::ok));
    EXPECT_EQ(edit(), std::vector<std::string>{});
    EXPECT_EQ(floodDataSet.zeroThreshold, 130.1);
    EXPECT_EQ(floodDataSet.parameterSamples, 30000);

    retype(places::field(general::field::zeroThreshold), "130.1");
    pressAt(places::control(general::control::cancel));
    answerAlert();
    retype(places::field(general::field::zeroThreshold), "5");
    pressAt(places::control(general::control::ok));
    EXPECT_EQ(edit(), std::vector<std::string>{"The value \"Zero threshold\" > upper limit of 10"});
    EXPECT_EQ(floodDataSet.zeroThreshold, 5.0);
}

// The field shows a threshold of any size the file may hold in its eight
// columns, with fewer decimals where four do not fit.
TEST(DataEditor, TheZeroThresholdFieldShowsLargeThresholds) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "  0.0000"},     {130.1, "130.1000"}, {1300.25, "1300.250"},
        {21000.0, "21000.00"}, {1.5e6, "1500000."}, {-1.0, " -1.0000"},
    };
    for (const auto& [threshold, text] : cases) EXPECT_EQ(zeroThresholdText(threshold), text);
}

TEST_F(Editor, GeneralPageStoresMethodModelPriorAndOptions) {
    open("backcreek.nvd");
    floodDataSet.priorModel = 2;
    floodDataSet.priorMean[1] = {5, 0.5, 0.1};
    pressAt(places::button(general::button::lhMoments));
    pressAt(places::button(general::button::shiftH2));  // shift 2
    pressAt(places::button(general::button::gumbel));
    pressAt(places::button(general::button::noPriorInformation));
    pressAt(places::cell(general::list::outputOptions, 2, 1));  // verbose report format
    retype(places::field(general::field::maxPlotAep1InY), "500");
    pressAt(places::control(general::control::ok));
    answerAlert();  // a shift only for the GEV
    pressAt(places::control(general::control::ok));
    EXPECT_EQ(edit(), std::vector<std::string>{
                          alertText("For L moments fitting H=0 for all models except GEV")});
    const FloodDataSet& d = floodDataSet;
    EXPECT_EQ(d.inferenceMethod, 2);
    EXPECT_EQ(d.lhShift, 0);
    EXPECT_EQ(d.model, 3);
    EXPECT_EQ(d.priorModel, 0);
    EXPECT_EQ(d.priorMean[2][0], 1.0);
    EXPECT_EQ(d.maxPlotAep, 500);
    EXPECT_TRUE(VerboseReportFormat);
    EXPECT_FALSE(NIVRAGUIMOD::AlwaysDisplayReport);

    // The GEV keeps any shift; with prior information the prior model is the model.
    pressAt(places::button(general::button::shiftH2));
    pressAt(places::button(general::button::gev));
    pressAt(places::button(general::button::priorInformation));
    retype(places::field(general::field::parameterSamples), "19999");
    pressAt(places::control(general::control::ok));
    answerAlert();
    retype(places::field(general::field::parameterSamples), "25000");
    pressAt(places::control(general::control::ok));
    EXPECT_EQ(edit(), std::vector<std::string>{
                          alertText("The value \"Parameter samples\" < lower limit of 20000")});
    EXPECT_EQ(d.lhShift, 2);
    EXPECT_EQ(d.model, 4);
    EXPECT_EQ(d.priorModel, 4);
    EXPECT_EQ(d.parameterSamples, 25000);
}

// A sample count the field cannot show or the machine cannot hold is
// refused, with the limit in the validator's alert. The largest return period
// has no upper limit: the plot shows what its curves hold.
TEST_F(Editor, OutputOptionsHaveUpperLimits) {
    open("backcreek.nvd");
    const std::string most = std::to_string(largestParameterSamples());
    retype(places::field(general::field::parameterSamples), "1000000");
    pressAt(places::control(general::control::ok));
    answerAlert();
    retype(places::field(general::field::parameterSamples), "30000");
    retype(places::field(general::field::maxPlotAep1InY), "200000");
    pressAt(places::control(general::control::ok));
    EXPECT_EQ(edit(), (std::vector<std::string>{
                          alertText("The value \"Parameter samples\" > upper limit of " + most)}));
    EXPECT_LE(largestParameterSamples(), 999999) << "the six digits the page shows";
    EXPECT_EQ(floodDataSet.parameterSamples, 30000);
    EXPECT_EQ(floodDataSet.maxPlotAep, 200000);
}

// Nothing typed or held is cut without a word: a field or cell takes no key
// past its width, nor one that would push a character out, and beeps.
TEST_F(Editor, FieldsAndCellsHoldWhatTheyShow) {
    open("backcreek.nvd");
    const std::string typed =
        "0123456789012345678901234567890123456789012345678901234567890123456789abcde";
    retype(places::field(general::field::title1), typed, 70);
    pressAt(places::tab(kGeneral, 2));
    // Year 1929 of the first row with a 2 typed before it; the year of the
    // second row retyped with five digits.
    pressAt(places::cell(observed::list::main, 1, 32));
    HeadlessScreen::key(KeyCode::Home);
    type("2");
    retype(places::cell(observed::list::main, 2, 32), "12345", 4);
    pressAt(places::control(observed::control::ok));
    EXPECT_EQ(edit(), std::vector<std::string>{});
    EXPECT_GT(HeadlessScreen::beeps(), 0);
    const FloodDataSet& d = floodDataSet;
    EXPECT_EQ(textio::trimRight(d.title1), typed.substr(0, 70)) << "the start kept";
    EXPECT_EQ(d.year[0], 1929);
    EXPECT_EQ(d.year[1], 1234);
}

// Alt with a letter opens no menu here and types nothing over the selection.
TEST_F(Editor, AltWithALetterTypesNothing) {
    open("backcreek.nvd");
    resetPrior(floodDataSet, floodDataSet.model);  // as OK without prior information does
    const std::string before = saved();
    pressAt(places::field(general::field::title2));
    platform::headless::pressKey('f', platform::modifier::Alt);
    platform::headless::pressKey('F', platform::modifier::Alt | platform::modifier::Shift);
    pressAt(places::control(general::control::ok));
    EXPECT_EQ(edit(), std::vector<std::string>{});
    EXPECT_EQ(saved(), before);
}

// The prior editor opens from "General" with prior information. Cancel in the
// data editor afterwards restores the data set as the data editor opened, not
// as the prior editor opened (that copy is the prior editor's own).
TEST_F(Editor, PriorEditorFromGeneralAndCancelBackToTheEditorsOwnCopy) {
    open("backcreek.nvd");  // log-Pearson III: its prior on form page 9
    const std::string before = saved();
    pressAt(places::button(general::button::priorInformation));
    pressAt(places::control(general::control::editPrior));
    pressAt(places::control(logPearson::control::ok));   // the prior editor's OK
    pressAt(places::control(general::control::cancel));  // the data editor's Cancel
    EXPECT_EQ(edit(), std::vector<std::string>{});
    EXPECT_EQ(saved(), before);

    pressAt(places::button(general::button::priorInformation));
    pressAt(places::control(general::control::editPrior));
    pressAt(places::control(logPearson::control::ok));
    pressAt(places::control(general::control::ok));
    edit();
    EXPECT_EQ(floodDataSet.priorModel, 2);
    // The prior editor took the mean it showed, e = 2.718, back as its logarithm.
    EXPECT_NE(floodDataSet.priorMean[1][1], 1.0);
    EXPECT_NEAR(floodDataSet.priorMean[1][1], 1.0, 1e-3);
}

TEST_F(Editor, CensoringAndErrorPagesOnlyUnderBayesianInference) {
    open("backcreek.nvd");
    floodDataSet.inferenceMethod = 2;
    pressAt(places::tab(kGeneral, 3));
    answerAlert();
    pressAt(places::tab(kGeneral, 4));
    answerAlert();
    pressAt(places::control(general::control::ok));
    EXPECT_EQ(
        edit(),
        (std::vector<std::string>{
            alertText("Can only censor observed values when using Bayesian inference"),
            alertText("Can only define errors in observed values when using Bayesian inference")}));
}

TEST_F(Editor, LowOutliersFoundAreCensoredInTheTestsOwnRecord) {
    open("santacruz.nvd");
    FloodDataSet& d = floodDataSet;
    int count = 0;
    double threshold = 0;
    MULTIPLEGRUBBSBECKTESTMOD::MGRUBSBECKTEST(d.alphaIn, d.alphaOut, d.flow, d.nGauged,
                                              d.zeroThreshold, d.maxPercent, count, threshold);
    ASSERT_GT(count, 0);
    const std::string question =
        textio::fieldI(count, 3) +
        " low outliers above zero threshold were detected. Do you wish to censor them?";
    // Twice: the second run replaces the test's record.
    for (int run = 0; run < 2; ++run) {
        pressAt(places::control(general::control::lowOutlierTest));
        HeadlessScreen::answerDialog('Y');
    }
    pressAt(places::control(general::control::ok));
    EXPECT_EQ(edit(), (std::vector<std::string>{question, question}));
    EXPECT_EQ(d.nLowOutliers, count);
    EXPECT_EQ(d.lowOutlierThreshold, threshold);
    ASSERT_EQ(d.nCensored, 2);
    EXPECT_EQ(d.startYear[1], -1000);
    EXPECT_EQ(d.yearsBelow[1], count);
    int excluded = 0;
    for (int i = 0; i < d.nGauged; ++i) excluded += d.censorFlag[i];
    EXPECT_EQ(excluded, count);

    // Declined, nothing changes; under LH moments the control does nothing.
    const std::string before = saved();
    pressAt(places::control(general::control::lowOutlierTest));
    HeadlessScreen::answerDialog('N');
    pressAt(places::control(general::control::ok));
    edit();
    EXPECT_EQ(saved(), before);
}

TEST_F(Editor, ObservedValuesSortedNumberedExcludedAndUndone) {
    open("santacruz.nvd");
    const FloodDataSet opened = floodDataSet;
    pressAt(places::tab(kGeneral, 2));
    pressAt(places::control(observed::control::sort));
    HeadlessScreen::answerDialog();  // the first choice: descending flow
    pressAt(places::control(observed::control::numberYears));
    HeadlessScreen::answerString("1950", 4);
    pressAt(places::control(observed::control::excludeValuesBelow));
    HeadlessScreen::answerString("1000", 15);
    retype(places::field(observed::field::units), "ft3/s");
    pressAt(places::control(observed::control::ok));
    EXPECT_EQ(edit(), std::vector<std::string>{"Rank"});
    const FloodDataSet& d = floodDataSet;
    ASSERT_EQ(d.nGauged, opened.nGauged);
    for (int i = 0; i < d.nGauged; ++i) {
        if (i > 0) {
            EXPECT_GE(d.flow[i - 1], d.flow[i]);
        }
        EXPECT_EQ(d.year[i], 1950 + i);
        EXPECT_EQ(d.censorFlag[i], d.flow[i] < 1000 ? 1 : 0) << i;
    }
    EXPECT_EQ(textio::trimRight(d.quantityUnits), "ft3/s");

    // Deleted, then every edit since the editor opened undone.
    const std::string before = saved();
    pressAt(places::tab(kGeneral, 2));
    pressAt(places::control(observed::control::deleteAllValues));
    pressAt(places::control(observed::control::undoAllEdits));
    pressAt(places::control(observed::control::ok));
    edit();
    EXPECT_EQ(saved(), before);
}

TEST_F(Editor, IncludedGaugedYearsCannotLieInACensoredPeriod) {
    open("santacruz.nvd");  // censored 1927-1948
    const std::string before = saved();
    pressAt(places::tab(kGeneral, 2));
    pressAt(places::control(observed::control::numberYears));
    HeadlessScreen::answerString("1940", 4);
    pressAt(places::control(observed::control::ok));
    answerAlert();
    pressAt(places::control(observed::control::cancel));
    EXPECT_EQ(edit(), std::vector<std::string>{alertText(
                          "Gauged year     1940 overlaps with censored record  1&with start year "
                          "     1927 and end year      1948")});
    EXPECT_EQ(saved(), before);
}

// The prompt opens on "   0" with the caret before it: a year typed there
// pushes the old text out of sight as it goes, with no need to clear it.
TEST_F(Editor, NumberYearsTakesAYearTypedOverItsFilledPrompt) {
    open("santacruz.nvd");
    pressAt(places::tab(kGeneral, 2));
    pressAt(places::control(observed::control::numberYears));
    type("1950");
    HeadlessScreen::key(KeyCode::Enter);
    pressAt(places::control(observed::control::ok));
    EXPECT_EQ(edit(), std::vector<std::string>{});
    EXPECT_EQ(HeadlessScreen::beeps(), 0);
    const FloodDataSet& d = floodDataSet;
    ASSERT_GT(d.nGauged, 1);
    EXPECT_EQ(d.year[0], 1950);
    EXPECT_EQ(d.year[d.nGauged - 1], 1950 + d.nGauged - 1);
}

TEST_F(Editor, CensoredRecordsAddedAndDeleted) {
    open("santacruz.nvd");
    pressAt(places::tab(kGeneral, 3));
    pressAt(places::cell(censoring::list::main, 2, 15));
    type("25000");
    HeadlessScreen::key(KeyCode::Tab);
    type("1");
    HeadlessScreen::key(KeyCode::Tab);
    type("2");
    HeadlessScreen::key(KeyCode::Tab);
    type("1900");
    HeadlessScreen::key(KeyCode::Tab);
    type("1902");
    pressAt(places::control(censoring::control::ok));
    EXPECT_EQ(edit(), std::vector<std::string>{});
    const FloodDataSet& d = floodDataSet;
    ASSERT_EQ(d.nCensored, 2);
    EXPECT_EQ(d.censoredThreshold[0], 12000);
    EXPECT_EQ(d.censoredThreshold[1], 25000);
    EXPECT_EQ(d.yearsAbove[1], 1);
    EXPECT_EQ(d.yearsBelow[1], 2);
    EXPECT_EQ(d.startYear[1], 1900);
    EXPECT_EQ(d.endYear[1], 1902);

    pressAt(places::tab(kGeneral, 3));
    pressAt(places::control(censoring::control::deleteAllRecords));
    pressAt(places::control(censoring::control::ok));
    edit();
    EXPECT_EQ(d.nCensored, 0);
}

TEST_F(Editor, RatingErrorsInTwoGroups) {
    open("backcreek.nvd");
    pressAt(places::tab(kGeneral, 4));
    pressAt(places::button(errors::button::ratingErrorsInTwoGroups));  // two groups
    retype(places::field(errors::field::cvOfGroup1), "0.05", 5);
    retype(places::field(errors::field::cvOfGroup2), "0.25", 5);
    retype(places::field(errors::field::anchorFlow), "15000", 10);
    pressAt(places::button(errors::button::errorModelNormal));  // the normal error model
    pressAt(places::control(errors::control::ok));
    answerAlert();
    pressAt(places::button(errors::button::errorModelLogNormal));  // log-normal
    pressAt(places::control(errors::control::ok));
    EXPECT_EQ(edit(),
              std::vector<std::string>{alertText("The value \"CV(2)\" > upper limit of 0.2")});
    const FloodDataSet& d = floodDataSet;
    EXPECT_EQ(d.ratingOption, 2);
    EXPECT_EQ(d.nGroups, 2);
    EXPECT_EQ(d.errorModel, 0);
    EXPECT_EQ(d.groupCv[0], 0.05);
    EXPECT_EQ(d.groupCv[1], 0.25);
    EXPECT_EQ(d.groupLowerBound[1], 15000);
}

TEST_F(Editor, ImportReplacesThenAppends) {
    open("backcreek.nvd");
    std::ofstream("flows.txt") << "Year Flow\n1990 10.5\n1991 20\n1992 30\n";
    pressAt(places::tab(kGeneral, 2));
    pressAt(places::control(observed::control::importValues));
    // The form file's choices: read to the end, years in column 1, values in
    // column 2, replace.
    retype(places::field(importing::field::file), "flows.txt", 0);
    pressAt(places::control(importing::control::import));
    answerAlert();  // the header is no number
    retype(places::field(importing::field::skip), "1", 8);
    pressAt(places::control(importing::control::import));
    // Again, appending the next two records after skipping the header.
    pressAt(places::control(observed::control::importValues));
    pressAt(places::button(importing::button::appendToThePresentValues));
    pressAt(places::button(importing::button::readTheNext));
    retype(places::field(importing::field::readTheNext), "2", 8);
    pressAt(places::control(importing::control::import));
    pressAt(places::control(observed::control::ok));
    EXPECT_EQ(edit(), std::vector<std::string>{
                          alertText("Error reading record number:   1 with text: \"Year Flow\"")});
    const FloodDataSet& d = floodDataSet;
    ASSERT_EQ(d.nGauged, 5);
    const double flows[] = {10.5, 20, 30, 10.5, 20};
    const int years[] = {1990, 1991, 1992, 1990, 1991};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(d.flow[i], flows[i]) << i;
        EXPECT_EQ(d.year[i], years[i]) << i;
    }
    EXPECT_EQ(d.nCensored, 0) << "an import clears the censored records";
}

// Each page and the import dialog with an example's data, kept as
// build/screens/data_editor_*.png for a person to look at: the screen is kept
// when the page reads the marked null event that opens its run.
TEST_F(Editor, PagesKeptForAPersonToLookAt) {
    open("santacruz.nvd");
    floodDataSet.censorFlag[13] = 1;  // 1962, 7.6
    static const char* const names[] = {"",
                                        "data_editor_general",
                                        "data_editor_observed_values",
                                        "data_editor_censoring",
                                        "data_editor_errors",
                                        "data_editor_import"};
    toolkit::test_interface::setEventObserver([](int type, const ScreenPoint& at, int) {
        if (type == toolkit::EventCode::Nothing && at.y == 2 && at.x >= 1 && at.x <= 5)
            HeadlessScreen::saveScreen(names[at.x]);
    });
    const auto show = [](int name, ScreenPoint p) {
        HeadlessScreen::move(2, name);
        HeadlessScreen::click(p.y, p.x);
    };
    show(1, places::tab(kGeneral, 2));
    show(2, places::control(observed::control::importValues));
    show(5, places::control(importing::control::close));
    pressAt(places::tab(kObserved, 3));
    show(3, places::tab(kCensoring, 4));
    show(4, places::control(errors::control::cancel));
    edit();
    toolkit::test_interface::setEventObserver(nullptr);
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(NIVRA_RUNTIME_DIR) / ".." /
                                            "screens" / (std::string(names[k]) + ".png")))
            << names[k];
}

}  // namespace
