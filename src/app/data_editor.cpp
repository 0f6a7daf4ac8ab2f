// The data editor: its frame (the form, the page dispatch, the copy Cancel
// restores), the page "General" with the low-outlier test and its offer to
// censor, and the pages of the tables (data_editor_tables.h holds their
// reading and checks).
//
//   frame            EDITNIVRADATA: set-up, dispatch, form loop, leaving
//   General          form page 1: titles, method, model, prior, zero
//                    threshold, output options, the low-outlier test
//   Observed values  form page 2: the gauged values and their operations
//   Censoring        form page 3: the censored records
//   Errors           form page 7: the rating-error groups
//
// Edits go into the data set as each page is read back; the editor's own
// copy of the data set on entry serves Cancel and "Undo all edits".
#include "app/data_editor.h"

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/application_setup.h"
#include "app/data_editor_tables.h"
#include "app/flow_import.h"
#include "app/form_pages.h"
#include "app/prior_editor.h"
#include "app/window_behind.h"
#include "engine/constants.h"
#include "engine/grubbs_beck.h"
#include "engine/verbose_report_format.h"
#include "forms/form_manager.h"
#include "forms/form_records.h"
#include "front_end_state.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/screen_startup.h"

namespace NIVRAGUIMOD {

bool AlwaysDisplayReport = false;

namespace {
const toolkit::detail::RegisteredReset reportOptionReset{detail::frontEndResets(),
                                                         [] { AlwaysDisplayReport = false; }};
}  // namespace

namespace detail {

void mapCodesToDefaults(FloodDataSet& d) {
    const FloodDataSet defaults;
    if (d.inferenceMethod != InferenceMethod::Bayesian &&
        d.inferenceMethod != InferenceMethod::LhMomentFit)
        d.inferenceMethod = defaults.inferenceMethod;
    if (d.lhShift < -1 || d.lhShift > 4) d.lhShift = defaults.lhShift;
    if (!isProbabilityModel(d.model)) d.model = defaults.model;
    if (d.errorModel != RatingErrorModel::LogNormal && d.errorModel != RatingErrorModel::Normal)
        d.errorModel = defaults.errorModel;
}

void resetPrior(FloodDataSet& d, int model) {
    const int m = model - 1;
    const int n = parameterCount(model);
    for (int k = 0; k < n; ++k) {
        d.priorMean[m][k] = 1.0;
        for (int j = 0; j < n; ++j) d.priorMatrix[m][k][j] = 0.0;
        d.priorMatrix[m][k][k] = 1e8;
    }
    // The second parameter of models 1 and 2 is stored as the logarithm of
    // its mean, with its spread and correlations divided by that mean (1 here).
    if (isLogModel(model)) d.priorMean[m][1] = 0.0;
}

bool censorLowOutliers(FloodDataSet& d) {
    if (d.nCensored >= CONSTANTSMOD::nhx) return false;
    int j = 0;
    while (j < d.nCensored && d.startYear[j] != -1000) ++j;
    if (j == d.nCensored) ++d.nCensored;
    d.censoredThreshold[j] = d.lowOutlierThreshold;
    d.yearsAbove[j] = 0;
    d.yearsBelow[j] = d.nLowOutliers;
    d.startYear[j] = -1000;
    d.endYear[j] = d.nLowOutliers - 1001;
    for (int i = 0; i < CONSTANTSMOD::nsx; ++i)
        d.censorFlag[i] = d.zeroThreshold < d.flow[i] && d.flow[i] < d.lowOutlierThreshold - 0.0001
                              ? CensorFlag::Censored
                              : CensorFlag::Uncensored;
    return true;
}

}  // namespace detail

namespace {

using IOTOOLSLIB::fieldText;
using IOTOOLSLIB::FormRecord;
using IOTOOLSLIB::ListRecord;
namespace FieldStatus = IOTOOLSLIB::FieldStatus;

constexpr std::array<std::string_view, 4> kTabNames = {
    "General", "Observed values", "Censoring of observed values", "Errors in observed values"};

namespace general = form_pages::GeneralPage;
namespace observed = form_pages::ObservedValuesPage;
namespace censoring = form_pages::CensoringPage;
namespace errors = form_pages::ErrorsPage;
// Room for each of them.
namespace editorForm = form_pages::DataEditorForm;

// The form page of each editor page (tab).
constexpr std::array<int, 4> kFormPages = {general::number, observed::number, censoring::number,
                                           errors::number};

// What the editor does after a page has been read back.
enum class Next {
    ShowAgain,   // the form again, the entries as typed
    SetUpAgain,  // the page set up again from the data set
    NewForm,     // the form set up anew (after a dialog that used it), then the page
    ToTab,       // the clicked tab (the same page unless a tab was clicked)
    Leave,       // OK: the edits kept
    Cancel,      // the data set as it was on entry
};

struct Editor {
    FloodDataSet backup;  // the data set on entry
    FloodDataSet shown;   // the data set the page on show was written from
    FormRecord form;
    std::array<ListRecord, 5> lists;
};

FloodDataSet& data() {
    return floodDataSet;
}

void setText(FormRecord& f, form_pages::FieldId field, int status, std::string_view text) {
    f.textStatus[field] = status;
    f.text[field] = textio::padTo(text, IOTOOLSLIB::FieldTextWidth);
}

ListRecord& listOf(Editor& e, form_pages::ListId list) {
    return e.lists[static_cast<std::size_t>(list - 1)];
}

// The list's strings, one per row, for the table readers.
std::vector<std::string> rowsOf(const ListRecord& list) {
    return {list.strings.begin(), list.strings.end()};
}

// The form stands 5 character heights down and 20 widths in, counted in the
// window's own (large) font: the small font a form leaves current would move
// it each time the form is set up anew.
void setUpForm(Editor& e) {
    const auto& font = MYGRAPHDATA::graphicsState.largeFont;
    IOTOOLSLIB::INITFORM(e.form, kFormFile, general::number,
                         {.formType = 1,
                          .nText = editorForm::textFields,
                          .nButtons = editorForm::buttons,
                          .nControls = editorForm::controls,
                          .nLists = editorForm::lists,
                          .nTabs = static_cast<int>(kTabNames.size()),
                          .title = "NIVRA Editor",
                          .top = 5 * font.charh,
                          .left = 20 * font.charw,
                          .n3DBoxes = editorForm::boxes3D});
    for (int t = 1; t <= e.form.nTabs; ++t)
        e.form.tabName[t] = textio::padTo(kTabNames[t - 1], IOTOOLSLIB::TabNameWidth);
}

// The opening of every page's set-up.
void showPage(Editor& e, int tab) {
    e.form.page = kFormPages[tab - 1];
    e.form.display = 0;
    e.form.firstField = 1;
    e.form.activeTab = tab;
    e.shown = data();
}

void allButtonsOff(FormRecord& f) {
    f.useButtonStates = true;
    for (auto&& on : f.buttonState) on = false;
}

// The opening of a table page's set-up: no buttons and no rules, one list of
// `rows` rows laid out by options; row k (from 0) shows rowText(k) while
// k < used, `unused` after.
template <typename RowText>
void setUpTablePage(Editor& e, int tab, int nText, int nControls, int rows,
                    const IOTOOLSLIB::ListOptions& options, int used, RowText rowText,
                    std::string_view unused) {
    FormRecord& f = e.form;
    showPage(e, tab);
    f.nText = nText;
    f.nButtons = 0;
    f.nControls = nControls;
    f.nLists = 1;
    for (int& rule : f.textRule) rule = form_pages::alwaysActive;
    for (int& rule : f.activeCtlBut) rule = form_pages::alwaysActive;
    ListRecord& table = e.lists.front();
    IOTOOLSLIB::INITLIST(table, rows, options);
    for (int k = 0; k < rows; ++k)
        table.strings[k + 1] =
            textio::padTo(k < used ? rowText(k) : std::string(unused), IOTOOLSLIB::FieldTextWidth);
}

// --- General -----------------------------------------------------------------------------

void setUpGeneral(Editor& e) {
    FormRecord& f = e.form;
    const FloodDataSet& d = data();
    using namespace general::field;
    using namespace general::button;
    showPage(e, 1);
    f.nLists = general::lists;
    f.nControls = general::controls;
    f.nButtons = general::buttons;
    f.nText = general::textFields;
    // Active: the prior editor under Bayesian inference with a prior, the
    // low-outlier test and the zero threshold under Bayesian inference.
    f.activeCtlBut[general::control::editPrior] =
        form_pages::whileBothOn(priorInformation, bayesianInference);
    f.activeCtlBut[general::control::lowOutlierTest] = bayesianInference;
    for (int& rule : f.textRule) rule = form_pages::alwaysActive;
    f.textRule[zeroThreshold] = bayesianInference;
    int excluded = 0;
    for (int i = 0; i < d.gaugedCount(); ++i) excluded += d.censorFlag[i] == CensorFlag::Censored;
    setText(f, titleHeading, FieldStatus::Caption, "Title");
    setText(f, title1, FieldStatus::Editable, d.title1.substr(0, 70));
    setText(f, title2, FieldStatus::Editable, d.title2.substr(0, 70));
    setText(f, inferenceMethodHeading, FieldStatus::Caption, "Inference method");
    setText(f, zeroThreshold, FieldStatus::Editable, detail::zeroThresholdText(d.zeroThreshold));
    setText(f, probabilityModelHeading, FieldStatus::Caption, "Probability model");
    setText(f, observedValues, FieldStatus::Greyed, textio::fieldI(d.nGauged, 4));
    setText(f, censoredRecords, FieldStatus::Greyed, textio::fieldI(d.nCensored, 3));
    setText(f, excludedValues, FieldStatus::Greyed, textio::fieldI(excluded, 4));
    setText(f, outputOptionsHeading, FieldStatus::Caption, "Output options");
    setText(f, maxPlotAep1InY, FieldStatus::Editable, textio::fieldF(d.maxPlotAep, 8, 1));
    setText(f, parameterSamples, FieldStatus::Editable, textio::fieldI(d.parameterSamples, 6));

    allButtonsOff(f);
    f.buttonState[d.inferenceMethod == InferenceMethod::Bayesian ? bayesianInference : lhMoments] =
        true;
    f.buttonState[d.priorModel > PriorModel::None ? priorInformation : noPriorInformation] = true;
    // Shift -1 is "Best", the first of its group; models count from 1.
    f.buttonState[general::group::shiftH.at(static_cast<std::size_t>(d.lhShift + 1))] = true;
    f.buttonState[general::group::probabilityModel.at(static_cast<std::size_t>(d.model - 1))] =
        true;

    ListRecord& options = listOf(e, general::list::outputOptions);
    IOTOOLSLIB::INITLIST(options, 2, {.tableTemplate = "%|", .header = " |Report file options"});
    options.strings[1] =
        textio::padTo(std::string(AlwaysDisplayReport ? "X" : "x") + " Always display report file",
                      IOTOOLSLIB::FieldTextWidth);
    options.strings[2] =
        textio::padTo(std::string(VerboseReportFormat ? "X" : "x") + " Verbose report format",
                      IOTOOLSLIB::FieldTextWidth);
}

// The place in its group (from 0) of the group's first button that is on;
// -1 for none.
template <std::size_t N>
int firstOn(const FormRecord& f, const std::array<int, N>& group) {
    for (std::size_t k = 0; k < N; ++k)
        if (f.buttonState[group[k]]) return static_cast<int>(k);
    return -1;
}

Next runLowOutlierTest() {
    FloodDataSet& d = data();
    // Every value counts, whatever its mark.
    MULTIPLEGRUBBSBECKTESTMOD::MGRUBSBECKTEST(d.alphaIn, d.alphaOut, d.flow, d.nGauged,
                                              d.zeroThreshold, d.maxPercent, d.nLowOutliers,
                                              d.lowOutlierThreshold);
    if (d.nLowOutliers <= 0) {
        ALERTDIALOG("No outliers were detected");
        return Next::ShowAgain;
    }
    int choice = 0;
    GETDIALOG(textio::fieldI(d.nLowOutliers, 3) +
                  " low outliers above zero threshold were detected. Do you wish to censor them?",
              "Yes;No;", 0.2f, 0.2f, choice);
    if (choice != 1) return Next::ShowAgain;
    if (!detail::censorLowOutliers(d)) {
        ALERTDIALOG(
            "Cannot censor low outliers because there are no more unused censored data records");
        return Next::ShowAgain;
    }
    return Next::SetUpAgain;
}

Next readGeneral(Editor& e) {
    FormRecord& f = e.form;
    FloodDataSet& d = data();
    const FloodDataSet& shown = e.shown;
    using namespace general::field;
    using namespace general::button;
    namespace control = general::control;
    const int code = f.exitCode;
    // Checked before anything else, Cancel included.
    f.firstField = IOTOOLSLIB::editableOrdinal(f, zeroThreshold);
    if (detail::zeroThresholdRefused(fieldText(f, zeroThreshold), shown.zeroThreshold,
                                     d.zeroThreshold, &f.firstField))
        return Next::ShowAgain;
    if (code == control::cancel) return Next::Cancel;
    if (code > general::controls) return Next::ToTab;

    d.title1 = textio::padTo(fieldText(f, title1), 70);
    d.title2 = textio::padTo(fieldText(f, title2), 70);
    if (!f.buttonState[bayesianInference]) {
        d.inferenceMethod = InferenceMethod::LhMomentFit;
    } else {
        d.inferenceMethod = InferenceMethod::Bayesian;
        if (code == control::lowOutlierTest) return runLowOutlierTest();
    }
    if (const int k = firstOn(f, general::group::shiftH); k >= 0) d.lhShift = k - 1;
    if (const int k = firstOn(f, general::group::probabilityModel); k >= 0) d.model = k + 1;
    if (d.model != ProbabilityModel::Gev && d.inferenceMethod == InferenceMethod::LhMomentFit &&
        d.lhShift != 0) {
        ALERTDIALOG("For L moments fitting H=0 for all models except GEV");
        d.lhShift = 0;
        // The buttons show the shift as it now is.
        for (int k : general::group::shiftH) f.buttonState[k] = k == shiftH0;
        return Next::ShowAgain;
    }
    if (f.buttonState[noPriorInformation]) {
        d.priorModel = PriorModel::None;
        detail::resetPrior(d, d.model);
    } else {
        d.priorModel = d.model;
    }
    const ListRecord& options = listOf(e, general::list::outputOptions);
    AlwaysDisplayReport = options.strings[1].starts_with('X');
    VerboseReportFormat = options.strings[2].starts_with('X');

    if (detail::maxPlotAepRefused(
            detail::textToCheck(fieldText(f, maxPlotAep1InY),
                                textio::fieldF(shown.maxPlotAep, 8, 1), shown.maxPlotAep),
            d.maxPlotAep, &f.firstField) ||
        detail::parameterSamplesRefused(
            detail::textToCheck(fieldText(f, parameterSamples),
                                textio::fieldI(shown.parameterSamples, 6), shown.parameterSamples),
            d.parameterSamples))
        return Next::ShowAgain;

    if (code == control::ok) return Next::Leave;
    if (code == control::editPrior && f.buttonState[priorInformation]) {
        bool ok = true;
        EDITPRIOR(ok);
        if (!ok) {
            d.priorModel = PriorModel::None;
            detail::resetPrior(d, d.model);
        }
        return Next::NewForm;
    }
    return Next::ToTab;
}

// --- Observed values ---------------------------------------------------------------------

void setUpObservedValues(Editor& e) {
    const FloodDataSet& d = data();
    // The page's box ends with the year: no cell beyond it takes typing that
    // nothing reads.
    setUpTablePage(
        e, 2, observed::textFields, observed::controls, CONSTANTSMOD::nsx,
        {.tableTemplate = "#     |%      |               |",
         .header = "Number Exclude           Value Year"},
        d.nGauged, [&](int i) { return detail::observedRow(d, i); }, detail::kEmptyObservedRow);
    setText(e.form, observed::field::quantity, FieldStatus::Editable, d.quantityName);
    setText(e.form, observed::field::units, FieldStatus::Editable, d.quantityUnits);
}

// Asks with GETSTRING, from text, until the answer is blank (false) or
// refusal finds nothing wrong with it (true); each refusal is shown in an
// alert. With nobody to answer a refused answer counts as blank: the same
// answer would be refused again.
bool askUntilAccepted(std::string_view question, std::string text, int width,
                      const std::function<std::string(std::string_view)>& refusal) {
    for (;;) {
        GETSTRING(question, text, width);
        if (textio::trimRight(text).empty()) return false;
        const std::string refused = refusal(text);
        if (refused.empty()) return true;
        ALERTDIALOG(refused);
        if (toolkit::nobodyCanAnswer()) return false;
    }
}

// Asks for the year of the first value and numbers the values from it.
Next numberYears() {
    int first = 0;
    const bool answered = askUntilAccepted("Enter year for first gauged flow", "   0", 4,
                                           [&](std::string_view text) -> std::string {
                                               if (!textio::readFieldI(text, 0, 4, first))
                                                   return "Error in start year field";
                                               return first < 0 ? "Start year must be >= 0" : "";
                                           });
    if (!answered) return Next::ShowAgain;
    FloodDataSet& d = data();
    for (int i = 0; i < d.gaugedCount(); ++i) d.year[i] = first + i;
    return Next::SetUpAgain;
}

// Asks for a value and excludes every gauged value below it, includes the rest.
Next excludeBelow() {
    double below = 0;
    if (askUntilAccepted("Enter value below which values are to be excluded", std::string(15, ' '),
                         15, [&](std::string_view text) -> std::string {
                             return textio::readFieldF(text, 0, 15, below)
                                        ? ""
                                        : "Error in censor value field";
                         })) {
        FloodDataSet& d = data();
        for (int i = 0; i < d.gaugedCount(); ++i)
            d.censorFlag[i] = d.flow[i] < below ? CensorFlag::Censored : CensorFlag::Uncensored;
    }
    return Next::SetUpAgain;
}

// The first used gauged value inside a censored record's years, in an alert.
bool gaugedYearsOverlap() {
    const FloodDataSet& d = data();
    for (int j = 0; j < d.censoredCount(); ++j) {
        if (const std::string overlap = detail::gaugedYearOverlap(d, j); !overlap.empty()) {
            ALERTDIALOG(overlap);
            return true;
        }
    }
    return false;
}

Next readObservedValues(Editor& e) {
    FormRecord& f = e.form;
    FloodDataSet& d = data();
    namespace control = observed::control;
    const int code = f.exitCode;
    if (code >= control::cancel) return Next::Cancel;
    d.quantityName = textio::padTo(f.text[observed::field::quantity], 20);
    d.quantityUnits = textio::padTo(f.text[observed::field::units], 10);
    if (!detail::storeObservedRows(rowsOf(listOf(e, observed::list::main)), e.shown, d))
        return Next::ShowAgain;
    switch (code) {
        case 0:  // a tab
        case control::ok:
            if (gaugedYearsOverlap()) return Next::ShowAgain;
            return code == control::ok ? Next::Leave : Next::ToTab;
        case control::importValues:
            IMPORTFLOW();
            return Next::NewForm;
        case control::sort: {
            int choice = 0;
            GETDIALOG("Rank",
                      "Descending flow;Ascending flow;Descending year;Ascending year;Leave "
                      "unchanged;",
                      0.2f, 0.2f, choice);
            detail::sortGaugedValues(d, choice);
            return Next::SetUpAgain;
        }
        case control::numberYears:
            return numberYears();
        case control::excludeValuesBelow:
            return excludeBelow();
        case control::includeAllValues:
            for (int i = 0; i < d.gaugedCount(); ++i) d.censorFlag[i] = CensorFlag::Uncensored;
            return Next::SetUpAgain;
        case control::deleteAllValues:
            d.nGauged = 0;
            return Next::SetUpAgain;
        default:  // undo all edits: every edit since the editor opened undone, the editor left open
            d = e.backup;
            return Next::SetUpAgain;
    }
}

// --- Censoring of observed values --------------------------------------------------------

void setUpCensoring(Editor& e) {
    const FloodDataSet& d = data();
    // The page's box ends with the end year, as on "Observed values".
    setUpTablePage(
        e, 3, censoring::textFields, censoring::controls, CONSTANTSMOD::nhx,
        {.tableTemplate = "#     |               |               |                |          |",
         .header = "Number Threshold value Yrs > threshold Yrs <= threshold Start year End year"},
        d.nCensored, [&](int j) { return detail::censoredRow(d, j); }, " ");
}

Next readCensoring(Editor& e) {
    namespace control = censoring::control;
    FloodDataSet& d = data();
    ListRecord& table = listOf(e, censoring::list::main);
    switch (e.form.exitCode) {
        case control::deleteAllRecords:
            d.nCensored = 0;
            for (std::string& row : table.strings)
                row = std::string(IOTOOLSLIB::FieldTextWidth, ' ');
            return Next::ShowAgain;
        case control::cancel:
            return Next::Cancel;
        case 0:  // a tab
        case control::ok:
            if (!detail::storeCensoredRows(rowsOf(table), e.shown, d)) return Next::ShowAgain;
            return e.form.exitCode == control::ok ? Next::Leave : Next::ToTab;
        default:
            return Next::ToTab;
    }
}

// --- Errors in observed values -----------------------------------------------------------

void setUpErrors(Editor& e) {
    FormRecord& f = e.form;
    const FloodDataSet& d = data();
    using namespace errors::button;
    showPage(e, 4);
    f.nLists = errors::lists;
    f.nText = errors::textFields;
    f.nButtons = errors::buttons;
    f.nControls = errors::controls;
    const std::array<std::string, 3> texts = detail::ratingErrorFields(d);
    const std::array fields = {errors::field::cvOfGroup1, errors::field::cvOfGroup2,
                               errors::field::anchorFlow};
    for (std::size_t k = 0; k < fields.size(); ++k) {
        setText(f, fields[k], FieldStatus::Editable, texts[k]);
        f.textRule[fields[k]] = ratingErrorsInTwoGroups;  // editable only with two groups
    }
    for (int& rule : f.activeCtlBut) rule = form_pages::alwaysActive;
    allButtonsOff(f);
    f.buttonState[d.ratingOption == RatingOption::NoRatingErrors ? noRatingErrors
                                                                 : ratingErrorsInTwoGroups] = true;
    f.buttonState[d.errorModel == RatingErrorModel::LogNormal ? errorModelLogNormal
                                                              : errorModelNormal] = true;
}

Next readErrors(Editor& e) {
    FormRecord& f = e.form;
    using namespace errors::field;
    const int code = f.exitCode;
    if (code == errors::control::cancel) return Next::Cancel;
    if (code > errors::controls) return Next::ToTab;
    if (!detail::storeRatingErrors(
            f.buttonState[errors::button::noRatingErrors],
            f.buttonState[errors::button::errorModelLogNormal],
            {fieldText(f, cvOfGroup1), fieldText(f, cvOfGroup2), fieldText(f, anchorFlow)}, e.shown,
            data(), f.firstField))
        return Next::ShowAgain;
    return code == errors::control::ok ? Next::Leave : Next::ToTab;
}

// --- frame -------------------------------------------------------------------------------

// Pages 3 and 4 only under Bayesian inference; otherwise an alert and page 1.
int allowedTab(int tab) {
    if ((tab == 3 || tab == 4) && data().inferenceMethod != InferenceMethod::Bayesian) {
        ALERTDIALOG(tab == 3 ? "Can only censor observed values when using Bayesian inference"
                             : "Can only define errors in observed values when using Bayesian "
                               "inference");
        return 1;
    }
    return tab;
}

void setUpPage(Editor& e, int tab) {
    switch (tab) {
        case 1:
            setUpGeneral(e);
            break;
        case 2:
            setUpObservedValues(e);
            break;
        case 3:
            setUpCensoring(e);
            break;
        default:
            setUpErrors(e);
            break;
    }
}

Next readPage(Editor& e, int tab) {
    switch (tab) {
        case 1:
            return readGeneral(e);
        case 2:
            return readObservedValues(e);
        case 3:
            return readCensoring(e);
        default:
            return readErrors(e);
    }
}

// The form manager on the page, again after each redraw of the window behind.
void runForm(Editor& e) {
    for (;;) {
        IOTOOLSLIB::FORMMANAGER(e.form, std::span<ListRecord>(e.lists));
        if (!e.form.redraw) return;
        detail::drawWindowBehind();
    }
}

// The font current when the editor opened, put back when it closes: the main
// window goes on in it.
class KeepFontSize {
  public:
    ~KeepFontSize() { FNTSPC(size_); }

  private:
    int size_ = MYGRAPHDATA::graphicsState.fontSize;
};

}  // namespace

namespace detail {

void setUpEditorPage(int tab, IOTOOLSLIB::FormRecord& form,
                     std::array<IOTOOLSLIB::ListRecord, 5>& lists) {
    Editor e;
    setUpForm(e);
    setUpPage(e, tab);
    form = e.form;
    lists = e.lists;
}

}  // namespace detail

void EDITNIVRADATA() {
    const KeepFontSize keep;
    detail::mapCodesToDefaults(data());
    Editor e;
    e.backup = data();
    setUpForm(e);
    int tab = 1;
    for (;;) {
        tab = allowedTab(tab);
        setUpPage(e, tab);
        for (bool onPage = true; onPage;) {
            runForm(e);
            // Nobody to answer (a run without a display): nothing was edited.
            if (e.form.exitCode == 0 && e.form.activeTab == tab && toolkit::nobodyCanAnswer()) {
                data() = e.backup;
                return;
            }
            const int clicked = e.form.activeTab;
            e.form.activeTab = tab;
            switch (readPage(e, tab)) {
                case Next::ShowAgain:
                    break;
                case Next::SetUpAgain:
                    setUpPage(e, tab);
                    break;
                case Next::NewForm:
                    setUpForm(e);
                    setUpPage(e, tab);
                    break;
                case Next::ToTab:
                    tab = clicked;
                    onPage = false;
                    break;
                case Next::Leave:
                    return;
                case Next::Cancel:
                    data() = e.backup;
                    return;
            }
        }
    }
}

}  // namespace NIVRAGUIMOD
