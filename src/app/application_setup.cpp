// The set-up file "winSetup" and the application entry's small helpers.
#include "app/application_setup.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "textio/free_format.h"
#include "textio/host_path.h"

namespace NIVRAGUIMOD {

namespace {

// The programs that open a text file and a web page in the desktop's own
// applications.
constexpr const char* kDefaultEditor = "/usr/bin/xdg-open";
constexpr const char* kDefaultBrowser = "/usr/bin/xdg-open";
constexpr std::string_view kStartLine = "START NIVRA_INFO";
constexpr std::size_t kStartLineLength = 64;
constexpr std::size_t kPathLength = 256;

}  // namespace

std::string editorPath = kDefaultEditor;
std::string browserPath = kDefaultBrowser;

void GETOSINFO() {
    editorPath = kDefaultEditor;
    browserPath = kDefaultBrowser;
    std::ifstream in(textio::hostPath("winSetup"), std::ios::binary);
    if (!in) return;
    textio::FreeFormatReader file(in);
    std::string line;
    for (;;) {
        if (!file.readRecord(line)) return;
        if (textio::trimRight(std::string_view(line).substr(0, kStartLineLength)) == kStartLine)
            break;
    }
    if (!file.readRecord(line)) return;
    editorPath = line.substr(0, kPathLength);
    if (!file.readRecord(line)) return;
    browserPath = line.substr(0, kPathLength);
}

void STRIPBLANK(std::string& text) {
    const auto end = std::remove(text.begin(), text.end(), ' ');
    std::fill(end, text.end(), ' ');
}

}  // namespace NIVRAGUIMOD

void FINISHPROC() {}
