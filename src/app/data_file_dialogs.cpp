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
// exactly (case counts); empty when the dialog was cancelled. The save dialog
// asks nothing about an existing name: the name it would ask about is not
// the one written once ".nvd" is added, so Save as checks the final name
// itself.
std::string choosePath(Dialog dialog) {
    std::string file(kNameLength, ' '), folder(kNameLength, ' ');
    if (dialog == Dialog::SaveAs)
        MYSAVEFILEDIALOG(kDescription, kPattern, file, folder, "New");
    else
        MYOPENFILEDIALOG(kDescription, kPattern, file, folder,
                         dialog == Dialog::New ? "New" : "Old");
    std::string path(textio::trimRight(folder));
    path += textio::trimRight(file);
    if (!path.empty() && !path.ends_with(kExtension)) path += kExtension;
    return path;
}

// Any entry of that name, a link to nowhere included: writing there would
// replace it.
bool fileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(textio::hostPath(path), ignored));
}

// One file under two names: relative or absolute, through a link, or a name
// whose file is gone, made whole.
bool sameFile(const std::string& one, const std::string& other) {
    namespace fs = std::filesystem;
    const fs::path first(textio::hostPath(one)), second(textio::hostPath(other));
    std::error_code error;
    if (fs::equivalent(first, second, error)) return true;
    std::error_code firstError, secondError;
    const fs::path wholeFirst = fs::weakly_canonical(fs::absolute(first), firstError);
    const fs::path wholeSecond = fs::weakly_canonical(fs::absolute(second), secondError);
    return !firstError && !secondError && wholeFirst == wholeSecond;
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
// included. The current file under any name is refused, and so is any other
// file of the final name, as New refuses it: nothing is replaced.
void saveDataFileAs(std::string& fileName) {
    for (;;) {
        const std::string path = choosePath(Dialog::SaveAs);
        if (path.empty()) return;
        if (sameFile(path, std::string(textio::trimRight(fileName)))) {
            ALERTDIALOG("Cannot save onto current file");
            continue;
        }
        if (fileExists(path)) {
            ALERTDIALOG("File already exists");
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
