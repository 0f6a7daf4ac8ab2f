// The set-up file "winSetup" and the application entry's small helpers.
#include "app/application_setup.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "front_end_state.h"
#include "textio/free_format.h"
#include "textio/host_path.h"

namespace NIVRAGUIMOD {

namespace {

// Only the first 64 characters of a winSetup line, with trailing blanks trimmed, are compared with
// this marker.
constexpr std::string_view kStartLine = "START NIVRA_INFO";
constexpr std::size_t kStartLineLength = 64;
constexpr std::size_t kPathLength = 256;
// The program that opens a file or a web page in the desktop's own application.
constexpr const char* kDesktopOpener = "/usr/bin/xdg-open";

}  // namespace

namespace detail {
std::string desktopOpener = kDesktopOpener;
}  // namespace detail

std::string editorPath = detail::desktopOpener;
std::string browserPath = detail::desktopOpener;

namespace {
void resetPrograms() {
    detail::desktopOpener = kDesktopOpener;
    editorPath = detail::desktopOpener;
    browserPath = detail::desktopOpener;
}
// Registered with the front end's resets, so each reset puts the opener and both paths back to
// their defaults.
const toolkit::detail::RegisteredReset programsReset{detail::frontEndResets(), &resetPrograms};
}  // namespace

bool editorIsTheDefault() {
    // Trailing blanks are trimmed first, so a blank-padded opener path still counts as the
    // default.
    return textio::trimRight(editorPath) == detail::desktopOpener;
}

void GETOSINFO() {
    // Both paths start at the opener, so a missing file, a missing marker or a file ending early
    // keeps the default for each path not read.
    editorPath = detail::desktopOpener;
    browserPath = detail::desktopOpener;
    std::ifstream in(textio::hostPath("winSetup"), std::ios::binary);
    if (!in) return;
    textio::FreeFormatReader file(in);
    std::string line;
    for (;;) {
        if (!file.readRecord(line)) return;
        if (textio::trimRight(std::string_view(line).substr(0, kStartLineLength)) == kStartLine)
            break;
    }
    // The two records after the marker are the editor, then the browser, each cut to 256
    // characters.
    if (!file.readRecord(line)) return;
    editorPath = line.substr(0, kPathLength);
    if (!file.readRecord(line)) return;
    browserPath = line.substr(0, kPathLength);
}

void STRIPBLANK(std::string& text) {
    // Every space is removed and the tail refilled with blanks, so the length stays the same: "a b
    // c" becomes "abc  ".
    const auto end = std::remove(text.begin(), text.end(), ' ');
    std::fill(end, text.end(), ' ');
}

}  // namespace NIVRAGUIMOD

void FINISHPROC() {}
