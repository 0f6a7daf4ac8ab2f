// The application's form pages as their callers set them up: each page's
// form and lists made by the caller's own set-up routine from the data set in
// memory (the data editor, the import dialog, the viewer, the prior editor,
// the parameter-plot dialog), so that a test lays out what the program shows.
// Shared by the layout test of every shipped page, the preview of the pages on
// a display and the places the editor's scripted tests press.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/data_editor.h"
#include "app/data_file.h"
#include "app/flow_import.h"
#include "app/parameter_plots.h"
#include "app/prior_editor.h"
#include "app/report_viewers.h"
#include "forms/form_files.h"
#include "forms/form_records.h"

namespace pages_testing {

// The form source as it ships (compiled by the build into Tools/nivraForms.frm).
inline const std::string kFormSource =
    std::string(NIVRA_SOURCE_DIR) + "/src/app/forms/nivraForms.txt";
inline constexpr const char* kFormFile = "Tools/nivraForms.frm";

struct ShippedPage {
    int page;
    std::string name;  // for screenshots
};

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
    std::filesystem::create_directories("Tools");
    IOTOOLSLIB::MAKEFORMFILE(kFormSource, kFormFile);
}

// The data set the pages show in the layout test and the preview: the Santa
// Cruz example (titles, gauged values, a censored record, priors). Returns
// the reader's status.
inline int readExampleDataSet() {
    int status = 0;
    std::string message;
    NIVRAGUIMOD::READNIVRAFILE(NIVRA_SOURCE_DIR "/data/Examples/santacruz.nvd", status, message);
    return status;
}

using Lists = std::array<IOTOOLSLIB::ListRecord, 5>;

// Sets the records up for the shipped page as its caller does, from the data
// set in memory (which stays as it is).
inline void setUpShippedPage(int page, IOTOOLSLIB::FormRecord& form, Lists& lists) {
    namespace app = NIVRAGUIMOD::detail;
    switch (page) {
        case 1:
        case 2:
        case 3:
            app::setUpEditorPage(page, form, lists);
            break;
        case 7:
            app::setUpEditorPage(4, form, lists);
            break;
        case 4:  // no caller: a dialog with its one control
            IOTOOLSLIB::INITFORM(form, kFormFile, 4, {.formType = 1, .nControls = 1});
            break;
        case 5:
            form = app::flowImportForm();
            break;
        case 6: {  // the licence, as Help > License Agreement shows it without an editor
            std::vector<std::string> lines;
            app::readViewerLines(NIVRA_SOURCE_DIR "/data/Eula.txt", false, lines);
            app::setUpViewer("End User License Agreement", lines, form, lists[0]);
            break;
        }
        case 13:
            form = app::plotSettingsForm();
            break;
        default: {  // the prior editor on the page of model page - 7
            NIVRAGUIMOD::FloodDataSet data = NIVRAGUIMOD::floodDataSet;
            data.priorModel = page - 7;
            form = app::priorEditorForm(data);
            break;
        }
    }
}

}  // namespace pages_testing
