// DISPLAYINNOTEPADWINDOW, DISPLAYFILE and SAVEFILE.
#include "app/report_viewers.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "app/application_setup.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/system_services.h"

namespace NIVRAGUIMOD {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPathLength = 512;
constexpr std::string_view kTextExtension = ".txt";

// The new ".txt" path chosen in the dialog; empty on a cancel.
std::string chooseCopyPath() {
    std::string file(kPathLength, ' '), folder(kPathLength, ' ');
    MYOPENFILEDIALOG("Text files (*.txt)", "*.txt", file, folder, "New");
    std::string path(textio::trimRight(folder));
    path += textio::trimRight(file);
    if (!path.empty() && !path.ends_with(kTextExtension)) path += kTextExtension;
    return path;
}

}  // namespace

void DISPLAYINNOTEPADWINDOW(std::string_view fileName, std::string_view title) {
    std::error_code error;
    const std::string folder = fs::current_path(error).string();
    // The file is the editor's one argument, as this system's path.
    if (!EXECUTEPROG(editorPath, textio::hostPath(fileName), true, folder))
        DISPLAYFILE(fileName, title);
}

void DISPLAYFILE(std::string_view /*fileName*/, std::string_view /*title*/,
                 std::optional<bool> /*numbered*/) {}

void SAVEFILE(std::string_view fileName) {
    std::string path;
    for (;;) {
        path = chooseCopyPath();
        if (path.empty()) return;
        std::error_code error;
        if (!fs::exists(textio::hostPath(path), error)) break;
        ALERTDIALOG("File already exists");
    }
    std::ifstream in(textio::hostPath(fileName), std::ios::binary);
    std::ofstream out(textio::hostPath(path), std::ios::binary);
    // Each record whole, without its trailing blanks: a copy keeps every
    // character of the file however long its lines.
    for (std::string record; std::getline(in, record);) {
        if (!record.empty() && record.back() == '\r') record.pop_back();
        out << textio::trimRight(record) << '\n';
    }
    out.close();
    if (!out) ALERTDIALOG("Unable to save the copy: \"" + path + "\"");
}

}  // namespace NIVRAGUIMOD
