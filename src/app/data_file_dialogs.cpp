// The File menu's New, Open and Save as (GETNIVRAFILE): the file dialogs and
// alerts around the reader and the writer of the data file.
#include <filesystem>
#include <system_error>

#include "app/data_file.h"
#include "toolkit/alerts.h"
#include "toolkit/system_services.h"

namespace NIVRAGUIMOD {

namespace {

constexpr std::string_view kDescription = "NIVRA files (*.nvd)";
constexpr std::string_view kPattern = "*.nvd";
constexpr std::string_view kExtension = ".nvd";
constexpr std::size_t kNameLength = 600;

enum class Dialog { New, Old, SaveAs };

// The chosen folder and name as one path, ".nvd" added unless it ends so
// exactly (case counts); empty when the dialog was cancelled.
std::string choosePath(Dialog dialog) {
    std::string file(kNameLength, ' '), folder(kNameLength, ' ');
    if (dialog == Dialog::SaveAs)
        MYSAVEFILEDIALOG(kDescription, kPattern, file, folder);
    else
        MYOPENFILEDIALOG(kDescription, kPattern, file, folder,
                         dialog == Dialog::New ? "New" : "Old");
    std::string path(textio::trimRight(folder));
    path += textio::trimRight(file);
    if (!path.empty() && !path.ends_with(kExtension)) path += kExtension;
    return path;
}

bool fileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(textio::hostPath(path), ignored);
}

// A new data file with every field at its starting value, written and read
// back; on a failure the data set in memory stays the previous one.
std::string newDataFile() {
    for (;;) {
        const std::string path = choosePath(Dialog::New);
        if (path.empty()) return path;
        if (fileExists(path)) {
            ALERTDIALOG("File already exists");
            continue;
        }
        const FloodDataSet previous = floodDataSet;
        floodDataSet = FloodDataSet{};
        floodDataSet.currentFileName = path;
        detail::setDefaultPrior(floodDataSet);
        int status = 0;
        std::string message;
        WRITENIVRAFILE(path, status, message);
        if (status == 0) READNIVRAFILE(path, status, message);
        if (status == 0) return path;
        floodDataSet = previous;
        ALERTDIALOG(message);
        return std::string();
    }
}

// A file that cannot be read is not handed back: the previous file stays
// current, so that no save writes the previous data over the one chosen.
std::string openDataFile() {
    const std::string path = choosePath(Dialog::Old);
    if (path.empty()) return path;
    int status = 0;
    std::string message;
    READNIVRAFILE(path, status, message);
    if (status == 0) return path;
    ALERTDIALOG(message);
    return std::string();
}

// The data set as it stands in memory goes to the new file, unsaved edits
// included.
void saveDataFileAs(std::string& fileName) {
    for (;;) {
        const std::string path = choosePath(Dialog::SaveAs);
        if (path.empty()) return;
        if (path == textio::trimRight(fileName)) {
            ALERTDIALOG("Cannot save onto current file");
            continue;
        }
        int status = 0;
        std::string message;
        WRITENIVRAFILE(path, status, message);
        if (status != 0) {
            ALERTDIALOG(message);
            return;
        }
        fileName = path;
        return;
    }
}

}  // namespace

void GETNIVRAFILE(int option, std::string& fileName) {
    switch (option) {
        case 1:
            fileName = newDataFile();
            return;
        case 2:
            fileName = openDataFile();
            return;
        case 4:
            saveDataFileAs(fileName);
            return;
        default:
            FATAL_ERROR("f-getNivraFile/Unexpected option");
    }
}

}  // namespace NIVRAGUIMOD
