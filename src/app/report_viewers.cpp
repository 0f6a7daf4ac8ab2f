// DISPLAYINNOTEPADWINDOW, DISPLAYFILE and SAVEFILE.
#include "app/report_viewers.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/application_setup.h"
#include "app/form_pages.h"
#include "app/window_behind.h"
#include "forms/form_manager.h"
#include "forms/form_records.h"
#include "platform/process.h"
#include "textio/host_path.h"
#include "textio/replacing_file.h"
#include "toolkit/alerts.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/system_services.h"

namespace NIVRAGUIMOD {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPathLength = 512;
constexpr std::string_view kTextExtension = ".txt";
constexpr std::size_t kLineLength = 200;
namespace viewer = form_pages::TextViewerPage;

// The new ".txt" path chosen in the save dialog; empty on a cancel.
std::string chooseCopyPath() {
    std::string file(kPathLength, ' '), folder(kPathLength, ' ');
    MYSAVEFILEDIALOG("Text files (*.txt)", "*.txt", file, folder, "New");
    std::string path(textio::trimRight(folder));
    path += textio::trimRight(file);
    if (!path.empty() && !path.ends_with(kTextExtension)) path += kTextExtension;
    return path;
}

}  // namespace

void DISPLAYINNOTEPADWINDOW(std::string_view fileName, std::string_view title) {
    std::error_code error;
    const std::string folder = fs::current_path(error).string();
    // The file is the editor's one argument, as this system's path. A desktop
    // without its opener installed is no fault of the user's: the built-in
    // viewer shows the file without an alert. An editor that "winSetup"
    // names and that cannot start is reported.
    if (editorIsTheDefault()) {
        const std::vector<std::string> argv{std::string(textio::trimRight(editorPath)),
                                            textio::hostPath(fileName)};
        if (!platform::startProgram(argv, folder, false)) DISPLAYFILE(fileName, title);
        return;
    }
    if (!EXECUTEPROG(editorPath, textio::hostPath(fileName), true, folder))
        DISPLAYFILE(fileName, title);
}

namespace detail {

void setUpViewer(std::string_view title, const std::vector<std::string>& lines,
                 IOTOOLSLIB::FormRecord& form, IOTOOLSLIB::ListRecord& list) {
    const auto& m = MYGRAPHDATA::graphicsState.current;
    IOTOOLSLIB::INITFORM(form, kFormFile, viewer::number,
                         {.formType = 1,
                          .nText = viewer::textFields,
                          .nButtons = viewer::buttons,
                          .nControls = viewer::controls,
                          .nLists = viewer::lists,
                          .nTabs = 0,
                          .title = title,
                          .top = 4 * m.charh,
                          .left = 5 * m.charw});
    IOTOOLSLIB::INITLIST(list, static_cast<int>(lines.size()),
                         {.tableTemplate = "#", .header = " "});
    for (std::size_t k = 0; k < lines.size(); ++k)
        list.strings[static_cast<int>(k) + 1] = textio::padTo(lines[k], IOTOOLSLIB::FieldTextWidth);
}

bool readViewerLines(std::string_view fileName, bool numbered, std::vector<std::string>& lines) {
    lines.clear();
    std::ifstream in(textio::hostPath(fileName), std::ios::binary);
    if (!in) return false;
    for (std::string record; std::getline(in, record);) {
        if (!record.empty() && record.back() == '\r') record.pop_back();
        if (numbered) {
            char number[16];
            std::snprintf(number, sizeof number, "%04zu: ", lines.size() + 1);
            record.insert(0, number);
        }
        lines.push_back(record.substr(0, kLineLength));
    }
    // The list cannot be empty: an empty file shows one empty line.
    if (lines.empty()) lines.emplace_back();
    return true;
}

}  // namespace detail

void DISPLAYFILE(std::string_view fileName, std::string_view title, std::optional<bool> numbered) {
    std::vector<std::string> lines;
    if (!detail::readViewerLines(fileName, numbered.has_value(), lines)) return;

    IOTOOLSLIB::FormRecord form;
    std::array<IOTOOLSLIB::ListRecord, 1> list;
    detail::setUpViewer(title, lines, form, list[0]);
    for (;;) {
        IOTOOLSLIB::FORMMANAGER(form, list);
        if (form.redraw) {
            detail::drawWindowBehind();
            continue;
        }
        // With nobody to answer the viewer closes, as a Close would.
        if (form.exitCode == viewer::control::close || toolkit::nobodyCanAnswer()) break;
        if (form.exitCode == viewer::control::saveCopy) SAVEFILE(fileName);
    }
    IOTOOLSLIB::KILLFORMPT(&form, list);
}

void SAVEFILE(std::string_view fileName) {
    std::string path;
    // A copy never replaces a file: a name that exists, as chosen or once
    // ".txt" is added, is refused and the dialog comes again.
    for (;;) {
        path = chooseCopyPath();
        if (path.empty()) return;
        std::error_code error;
        if (!fs::exists(fs::symlink_status(textio::hostPath(path), error))) break;
        ALERTDIALOG("File already exists");
    }
    const std::string refused = "Unable to save the copy: \"" + path + "\"";
    std::ifstream in(textio::hostPath(fileName), std::ios::binary);
    if (!in) {
        ALERTDIALOG(refused);
        return;
    }
    // Whole or not at all: a failed write leaves no partial copy.
    textio::ReplacingFile out(textio::hostPath(path));
    // Each record whole, without its trailing blanks: a copy keeps every
    // character of the file however long its lines.
    for (std::string record; out.good() && std::getline(in, record);) {
        if (!record.empty() && record.back() == '\r') record.pop_back();
        out.stream() << textio::trimRight(record) << '\n';
    }
    if (in.bad() || !out.commit()) ALERTDIALOG(refused);
}

}  // namespace NIVRAGUIMOD
