// The application's form pages as their callers set them up: the same
// INITFORM values and counts, field statuses, rules, button states, lists and
// tabs that each dialog of the front end sets before it runs its page, filled
// with the values of a small data set. Shared by the layout test of every
// shipped page and the preview of the pages on a display.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/form_files.h"
#include "forms/form_records.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/graphics_state.h"

namespace forms_testing {

// The form source as it ships (compiled by the build into Tools/nivraForms.frm).
inline const std::string kFormSource =
    std::string(NIVRA_SOURCE_DIR) + "/src/app/forms/nivraForms.txt";
// A path relative to the current folder: compileShippedPages writes the compiled form file here
// and every INITFORM call below reads it, so both must run in the same working directory.
inline constexpr const char* kFormFile = "Tools/nivraForms.frm";

// One shipped page: the page number handed to setUpShippedPage, and the base name its screenshot
// is saved under.
struct ShippedPage {
    int page;
    std::string name;  // for screenshots
};

// Built once, on the first call, as a function-local static, and returned by reference. Each page
// number listed here has its own case in setUpShippedPage.
inline const std::vector<ShippedPage>& shippedPages() {
    static const std::vector<ShippedPage> pages = {
        {1, "form_page_01_general"},
        {2, "form_page_02_observed_values"},
        {3, "form_page_03_censoring"},
        {4, "form_page_04_unused"},
        {5, "form_page_05_import"},
        {6, "form_page_06_text_viewer"},
        {7, "form_page_07_errors"},
        {8, "form_page_08_prior_log_normal"},
        {9, "form_page_09_prior_log_pearson3"},
        {10, "form_page_10_prior_gumbel"},
        {11, "form_page_11_prior_gev"},
        {12, "form_page_12_prior_gen_pareto"},
        {13, "form_page_13_parameter_plots"},
    };
    return pages;
}

// The shipped pages compiled into Tools/nivraForms.frm of the current folder.
inline void compileShippedPages() {
    // MAKEFORMFILE writes into Tools, so the folder is made first; an existing folder is no error.
    std::filesystem::create_directories("Tools");
    IOTOOLSLIB::MAKEFORMFILE(kFormSource, kFormFile);
}

using Lists = std::array<IOTOOLSLIB::ListRecord, 5>;

namespace detail {

// These read the current font's measures, so the offsets derived from them depend on which font is
// current when a page is set up; the list and plot screens select the small font in SetUp.
inline int charHeight() {
    return MYGRAPHDATA::graphicsState.current.charh;
}
inline int charWidth() {
    return MYGRAPHDATA::graphicsState.current.charw;
}

// The data editor's form, as it is set up on entry.
inline void dataEditorForm(IOTOOLSLIB::FormRecord& form) {
    // The editor is set up once with its largest counts on page 1; each tab's case then lowers
    // nText, nButtons, nControls and nLists to what that page uses.
    IOTOOLSLIB::INITFORM(form, kFormFile, 1,
                         {.formType = 1,
                          .nText = 12,
                          .nButtons = 17,
                          .nControls = 9,
                          .nLists = 2,
                          .nTabs = 4,
                          .title = "NIVRA Editor",
                          .top = 5 * charHeight(),
                          .left = 20 * charWidth(),
                          .n3DBoxes = 6});
    const char* tabs[] = {"General", "Observed values", "Censoring of observed values",
                          "Errors in observed values"};
    // Tab names are indexed from 1, so tabs[t - 1] fills tabName[1] to tabName[4], each padded to
    // 50 characters.
    for (int t = 1; t <= 4; ++t) form.tabName[t] = textio::padTo(tabs[t - 1], 50);
}

// Selects the page and the tab shown as active, with display 0 and the first field at 1, as the
// editor does before it runs a tab.
inline void editorPage(IOTOOLSLIB::FormRecord& form, int page, int tab) {
    form.page = page;
    form.display = 0;
    form.firstField = 1;
    form.activeTab = tab;
}

// Fields are indexed from 1; the text is padded to the full field width.
inline void setText(IOTOOLSLIB::FormRecord& form, int k, int status, const std::string& text) {
    form.textStatus[k] = status;
    form.text[k] = textio::padTo(text, IOTOOLSLIB::FieldTextWidth);
}

// Every prior model starts from INITFORM on page 8 with 9 texts and 3 controls. The page is then
// moved to 7 + model, so models 1 to 5 give pages 8 to 12, and the counts are taken from the
// tables below.
inline void priorPage(IOTOOLSLIB::FormRecord& form, int model) {
    IOTOOLSLIB::INITFORM(form, kFormFile, 8,
                         {.formType = 1,
                          .nText = 9,
                          .nButtons = 0,
                          .nControls = 3,
                          .nLists = 0,
                          .nTabs = 0,
                          .top = 5 * charHeight(),
                          .left = 20 * charWidth(),
                          .n3DBoxes = 0});
    // Indexed by model - 1. For example, model 2 (page 9) has 9 texts and 3 controls, and model 5
    // (page 12) has 9 texts and 2 controls.
    const int nText[] = {5, 9, 5, 9, 9};
    const int nControls[] = {2, 3, 2, 3, 2};
    form.page = 7 + model;
    form.nText = nText[model - 1];
    form.nControls = nControls[model - 1];
    form.display = 0;
    form.firstField = 1;
    // Every status entry is set, including those past nText.
    for (int& status : form.textStatus) status = 1;
    // Means and standard deviations F15.3, correlations F6.3.
    const double means[] = {5.210, 0.640, -0.120}, sds[] = {1.000, 0.250, 0.300};
    const double correlations[] = {0.100, -0.200, 0.050};
    int k = 0;
    // Two parameters when there are 5 fields, otherwise three. Parameter p adds its mean, its
    // standard deviation and p correlations, so k reaches 2 + 3 = 5 or 2 + 3 + 4 = 9, matching
    // nText. The index p + q - 1 gives correlations 0, then 1 and 2.
    for (int p = 0; p < (form.nText == 5 ? 2 : 3); ++p) {
        setText(form, ++k, 1, textio::fieldF(means[p], 15, 3));
        setText(form, ++k, 1, textio::fieldF(sds[p], 15, 3));
        for (int q = 0; q < p; ++q)
            setText(form, ++k, 1, textio::fieldF(correlations[p + q - 1], 6, 3));
    }
}

}  // namespace detail

// Sets the records up for the shipped page as its caller does.
inline void setUpShippedPage(int page, IOTOOLSLIB::FormRecord& form, Lists& lists) {
    using namespace IOTOOLSLIB;
    using detail::setText;
    // A page number with no case leaves both records as the caller passed them.
    switch (page) {
        case 1: {  // data editor, "General"
            detail::dataEditorForm(form);
            detail::editorPage(form, 1, 1);
            form.nLists = 1;
            form.nControls = 4;
            form.nButtons = 15;
            form.nText = 12;
            // Only entries 1 and 2 are set; their values are taken from the editor's own setup and
            // are not interpreted here.
            form.activeCtlBut[1] = 301;
            form.activeCtlBut[2] = 1;
            // Every rule is cleared first, so only field 5 keeps a rule.
            for (int& rule : form.textRule) rule = 0;
            form.textRule[5] = 1;
            setText(form, 1, -4, "Title");
            setText(form, 2, 1, "Murrumbidgee River at Wagga Wagga: annual maximum flows");
            setText(form, 3, 1, "Gauge 410001, water years 1900-2020");
            setText(form, 4, -4, "Inference method");
            setText(form, 5, 1, textio::fieldF(0.0, 8, 4));
            setText(form, 6, -4, "Probability model");
            setText(form, 7, -3, textio::fieldI(47, 4));
            setText(form, 8, -3, textio::fieldI(1, 3));
            setText(form, 9, -3, textio::fieldI(2, 4));
            setText(form, 10, -4, "Output options");
            setText(form, 11, 1, textio::fieldF(1000.0, 8, 1));
            setText(form, 12, 1, textio::fieldI(20000, 6));
            // Bayesian inference with prior information, shift 0, GEV.
            form.useButtonStates = true;
            // auto&& lets the loop assign through whatever reference the container yields,
            // including a proxy. All states are cleared so that only the four listed stay on.
            for (auto&& on : form.buttonState) on = false;
            form.buttonState[1] = true;
            form.buttonState[3] = true;
            form.buttonState[6] = true;
            form.buttonState[14] = true;
            // Two rows, set at strings[1] and strings[2]; the strings are indexed from 1.
            INITLIST(lists[0], 2, {.tableTemplate = "%|", .header = " |Report file options"});
            lists[0].strings[1] = textio::padTo("X Always display report file", FieldTextWidth);
            lists[0].strings[2] = textio::padTo("x Verbose report format", FieldTextWidth);
            break;
        }
        case 2: {  // data editor, "Observed values"
            detail::dataEditorForm(form);
            detail::editorPage(form, 2, 2);
            form.nText = 2;
            form.nButtons = 0;
            form.nControls = 9;
            form.nLists = 1;
            for (int& rule : form.textRule) rule = 0;
            setText(form, 1, 1, "Flow");
            setText(form, 2, 1, "m3/s");
            // There are 1100 rows, but only the first 8 carry data. For example, row 1 is
            // fieldI(1, 6), four spaces, "x", four spaces, fieldF(1250.4, 15, 3), a space and the
            // year 1961. Row 8 has "X" in place of "x".
            INITLIST(lists[0], 1100,
                     {.tableTemplate = "#     |%      |               |",
                      .header = "Number Exclude           Value Year"});
            const double flows[] = {1250.4, 310.0, 2875.25, 96.5, 1702.0, 640.75, 4410.0, 12.3};
            for (int k = 1; k <= 1100; ++k) {
                const std::string row = k <= 8
                                            ? textio::fieldI(k, 6) + "    " + (k == 8 ? "X" : "x") +
                                                  "    " + textio::fieldF(flows[k - 1], 15, 3) +
                                                  " " + textio::fieldI(1960 + k, 4)
                                            : "          x";
                lists[0].strings[k] = textio::padTo(row, FieldTextWidth);
            }
            // Every entry is cleared on this tab, unlike page 1, which sets two of them.
            for (int& rule : form.activeCtlBut) rule = 0;
            break;
        }
        case 3: {  // data editor, "Censoring of observed values"
            detail::dataEditorForm(form);
            detail::editorPage(form, 3, 3);
            form.nButtons = 0;
            form.nText = 0;
            form.nControls = 3;
            form.nLists = 1;
            for (int& rule : form.textRule) rule = 0;
            for (int& rule : form.activeCtlBut) rule = 0;
            INITLIST(lists[0], 140,
                     {.tableTemplate =
                          "#     |               |               |                |          |",
                      .header = "Number Threshold value Yrs > threshold Yrs <= threshold Start "
                                "year End year"});
            // A single threshold row, spanning 1870 to 1929; the other 139 rows are blank.
            lists[0].strings[1] =
                textio::padTo(textio::fieldI(1, 6) + " " + textio::fieldF(3000.0, 15, 3) + " " +
                                  textio::fieldI(1, 15) + " " + textio::fieldI(59, 16) + " " +
                                  textio::fieldI(1870, 10) + " " + textio::fieldI(1929, 10),
                              FieldTextWidth);
            // Rows 2 to 140 are padded blanks, so every row has the full width.
            for (int k = 2; k <= 140; ++k) lists[0].strings[k] = textio::padTo(" ", FieldTextWidth);
            break;
        }
        case 4: {  // no caller: a dialog with its one control
            // Only formType and nControls are given; every other option keeps its FormOptions
            // default.
            INITFORM(form, kFormFile, 4, {.formType = 1, .nControls = 1});
            break;
        }
        case 5: {  // "Import gauged values"
            INITFORM(form, kFormFile, 5,
                     {.formType = 1,
                      .nText = 8,
                      .nButtons = 5,
                      .nControls = 4,
                      .nLists = 0,
                      .nTabs = 0,
                      .title = "Import gauged values",
                      .top = 5 * detail::charHeight(),
                      .left = 20 * detail::charWidth(),
                      .n3DBoxes = 5});
            // The statuses of fields 1 to 8. The three setText calls below then give fields 2, 5
            // and 8 their texts, with the same -4 status these entries already hold.
            const int status[] = {0, -4, 0, 0, -4, 0, 0, -4};
            for (int k = 1; k <= 8; ++k) form.textStatus[k] = status[k - 1];
            setText(form, 2, -4, "Records to read");
            setText(form, 5, -4, "Data columns");
            setText(form, 8, -4, "Write options");
            // Only fields 4 and 7 are given rules here; the other rules are not touched after
            // INITFORM.
            form.textRule[4] = 2;
            form.textRule[7] = 3;
            form.useButtonStates = false;
            break;
        }
        case 6: {  // the built-in text viewer
            INITFORM(form, kFormFile, 6,
                     {.formType = 1,
                      .nText = 0,
                      .nButtons = 0,
                      .nControls = 2,
                      .nLists = 1,
                      .nTabs = 0,
                      .title = "Report: Tools\\nivra_Bayes_Out.txt",
                      .top = 4 * detail::charHeight(),
                      .left = 5 * detail::charWidth()});
            const int lines = 60;
            INITLIST(lists[0], lines, {.tableTemplate = "#", .header = " "});
            for (int k = 1; k <= lines; ++k)
                lists[0].strings[k] =
                    textio::padTo(k == 1 ? " VOMBRA Nivra: Bayesian fit of the GEV model"
                                         : "  AEP 1 in Y" + textio::fieldF(1.0 + k, 11, 3) +
                                               textio::fieldF(100.0 * k, 15, 2),
                                  FieldTextWidth);
            break;
        }
        case 7: {  // data editor, "Errors in observed values"
            detail::dataEditorForm(form);
            detail::editorPage(form, 7, 4);
            form.nLists = 0;
            form.nText = 3;
            form.nButtons = 4;
            form.nControls = 2;
            // Fields 1 to 3, which hold the three values below, all get rule 2.
            for (int k = 1; k <= 3; ++k) form.textRule[k] = 2;
            for (int& rule : form.activeCtlBut) rule = 0;
            setText(form, 1, 1, textio::fieldF(0.05, 5, 3));
            setText(form, 2, 1, textio::fieldF(0.2, 5, 3));
            setText(form, 3, 1, textio::fieldF(850.0, 10, 3));
            // Rating errors in two groups, log-normal error model.
            form.useButtonStates = true;
            for (auto&& on : form.buttonState) on = false;
            form.buttonState[2] = true;
            form.buttonState[3] = true;
            break;
        }
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            // page - 7 maps pages 8 to 12 onto models 1 to 5, which priorPage uses both as an
            // index into its tables and to restore the page number.
            detail::priorPage(form, page - 7);
            break;
        case 13: {  // "Parameter distributions"
            // Unlike the other pages, no formType is given, so the FormOptions default applies.
            INITFORM(form, kFormFile, 13,
                     {.nText = 2,
                      .nButtons = 0,
                      .nControls = 2,
                      .nLists = 0,
                      .title = "Parameter distributions",
                      .top = 7 * detail::charHeight(),
                      .left = 20 * detail::charWidth()});
            // Two fields, both with status 1: an integer of width 3 and a decimal of width 8 with
            // 4 places.
            setText(form, 1, 1, textio::fieldI(50, 3));
            setText(form, 2, 1, textio::fieldF(0.0, 8, 4));
            break;
        }
    }
}

}  // namespace forms_testing
