/*
 * Wraps the platform's file dialogs, clipboard, program starts, clocks and pointer for callers
 * that pass fixed-length, blank-padded texts. Inputs are trimmed of trailing blanks before they
 * reach the platform, and outputs are written into the caller's string without changing its
 * length, blank-filled first so an empty result reads as blanks. Failures the user should see go
 * through the widget layer's alert hook.
 */
#include "toolkit/system_services.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/process.h"
#include "platform/session.h"
#include "textio/host_path.h"
#include "toolkit/state_reset.h"
#include "toolkit/window_hooks.h"

namespace {

using textio::trimRight;

// Filters of a dialog: the caller's, then all files; all files alone when
// either text is blank. A pattern may hold several, separated by ";".
std::vector<platform::FileFilter> filtersOf(std::string_view description,
                                            std::string_view pattern) {
    // With description "Texts" and pattern "*.txt; *.csv;" the own filter gets "*.txt" and
    // "*.csv": blanks around a piece and empty pieces are dropped.
    std::vector<platform::FileFilter> filters;
    description = trimRight(description);
    pattern = trimRight(pattern);
    if (!description.empty() && !pattern.empty()) {
        platform::FileFilter own{std::string(description), {}};
        std::size_t start = 0;
        // Runs once past the last ";" so the final piece is taken; find's npos is clipped to the
        // size, and start then passes the end.
        while (start <= pattern.size()) {
            const std::size_t end = std::min(pattern.find(';', start), pattern.size());
            std::string_view one = pattern.substr(start, end - start);
            while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
            one = trimRight(one);
            if (!one.empty()) own.patterns.emplace_back(one);
            start = end + 1;
        }
        filters.push_back(own);
    }
    // All files is offered last in every case.
    filters.push_back(platform::FileFilter{"All files", {"*.*"}});
    return filters;
}

void blank(std::string& text) {
    // Keeps the text's length, which is its capacity.
    text.assign(text.size(), ' ');
}

// file := the name after the last separator, folder := the path up to and
// including it. A choice that does not fit the caller's texts is refused
// rather than cut, which would name another file.
void returnChoice(const std::optional<std::string>& path, std::string& file, std::string& folder) {
    // Both are blanked first, so Cancel and a refused choice leave them blank.
    blank(file);
    blank(folder);
    if (!path) return;
    // Splits at the last slash of either kind: "/d/a.txt" gives file "a.txt" and folder "/d/".
    const std::size_t cut = path->find_last_of("/\\");
    const std::string name = cut == std::string::npos ? *path : path->substr(cut + 1);
    const std::string where = cut == std::string::npos ? std::string() : path->substr(0, cut + 1);
    if (name.size() > file.size() || where.size() > folder.size()) {
        toolkit::windowHooks().alert(
            ("The name of the chosen file is too long:&" + *path).substr(0, 350));
        return;
    }
    file.replace(0, name.size(), name);
    folder.replace(0, where.size(), where);
}

void runFileDialog(platform::FileDialogKind kind, std::string_view description,
                   std::string_view pattern, std::string& file, std::string& folder,
                   std::string_view title) {
    const std::optional<std::string> path =
        platform::chooseFile(kind, filtersOf(description, pattern), trimRight(title));
    returnChoice(path, file, folder);
}

}  // namespace

void MYOPENFILEDIALOG(std::string_view description, std::string_view pattern, std::string& file,
                      std::string& folder, std::string_view mode) {
    MYOPENFILEDIALOGWITHTITLE(description, pattern, file, folder, mode, "");
}

void MYOPENFILEDIALOGWITHTITLE(std::string_view description, std::string_view pattern,
                               std::string& file, std::string& folder, std::string_view mode,
                               std::string_view title) {
    // Only the trimmed mode "New" chooses the other dialog kind; any other mode gives the plain
    // one.
    const auto kind = trimRight(mode) == "New" ? platform::FileDialogKind::OpenNew
                                               : platform::FileDialogKind::Open;
    runFileDialog(kind, description, pattern, file, folder, title);
}

void MYSAVEFILEDIALOG(std::string_view description, std::string_view pattern, std::string& file,
                      std::string& folder, std::string_view mode) {
    const auto kind = trimRight(mode) == "New" ? platform::FileDialogKind::SaveNew
                                               : platform::FileDialogKind::Save;
    runFileDialog(kind, description, pattern, file, folder, "");
}

void GETOPENDIALOGSTATUS(int& status) {
    // Always 1, whatever the last dialog did.
    status = 1;
}
void GETSAVEDIALOGSTATUS(int& status) {
    status = 1;
}

void COPYTEXTCLIPBOARD(std::string_view text) {
    // Trailing blanks are not copied.
    platform::setClipboardText(trimRight(text));
}

void PASTETEXTCLIPBOARD(std::string* text, int& count) {
    count = 0;
    const std::optional<std::string> clip = platform::clipboardText();
    if (!clip) return;
    // The clipboard text ends at its first NUL, if it has one.
    const std::size_t end = std::min(clip->find('\0'), clip->size());
    if (!text) {
        // Without a text the count is this raw length, before line breaks grow to two characters.
        count = static_cast<int>(end);
        return;
    }
    blank(*text);
    std::size_t taken = 0;
    auto put = [&](char c) {
        if (taken < text->size()) (*text)[taken++] = c;
    };
    // Stops when the text is full, so a break at the end may leave only the "\"; "a\r\nb" fills
    // "a\nb" with count 4.
    for (std::size_t i = 0; i < end && taken < text->size(); ++i) {
        const char c = (*clip)[i];
        if (c == '\r') {
            put('\\');
        } else if (c == '\n') {
            // A line break is "\n" whichever system wrote it: a carriage
            // return has given the "\" already, a bare line feed gives both.
            if (i == 0 || (*clip)[i - 1] != '\r') put('\\');
            put('n');
        } else {
            put(c);
        }
    }
    count = static_cast<int>(taken);
}

bool EXECUTEPROG(std::string_view program, std::string_view arguments,
                 std::optional<bool> newConsole, std::optional<std::string_view> folder) {
    std::vector<std::string> argv{std::string(trimRight(program))};
    // The arguments go as one argument, or as none when blank.
    if (!trimRight(arguments).empty()) argv.emplace_back(trimRight(arguments));
    // Without newConsole the call waits and its result is returned with no alert; the value of
    // newConsole is never read, only whether it is given.
    if (!newConsole) return platform::startProgram(argv, "", true);
    const std::string workFolder = folder ? std::string(trimRight(*folder)) : std::string();
    if (platform::startProgram(argv, workFolder, false)) return true;
    toolkit::windowHooks().alert(
        ("f-executeProg/Could not execute " + argv.front()).substr(0, 256));
    return false;
}

// 1000 milliseconds give 60 ticks; any fraction is dropped.
void CLOCK(int& ticks) {
    // Counted from the program's start in double precision, so a tick stays
    // a sixtieth of a second however long the machine has been up.
    ticks = static_cast<int>(platform::elapsedMilliseconds() * 0.06);
}

void DATE(int& month, int& day, int& year) {
    // Hour and minute are fetched and dropped.
    int hour = 0, minute = 0;
    QVTIME(month, day, year, hour, minute);
}

void QVTIME(int& month, int& day, int& year, int& hour, int& minute) {
    const platform::LocalTime now = platform::localTime();
    month = now.month;
    day = now.day;
    year = now.year;
    hour = now.hour;
    minute = now.minute;
}

void SECONDSSINCE1970(double& seconds) {
    seconds = platform::secondsSince1970();
}

namespace {
// Where MOVEMOUSE last put the pointer (screen y, x).
std::optional<std::pair<int, int>> lastSet;
const toolkit::detail::RegisteredReset pointerReset{toolkit::detail::windowLayerResets(),
                                                    [] { lastSet.reset(); }};
}  // namespace

void MOVEMOUSE(const ScreenPoint& point) {
    // The pointer first goes back to where the previous call put it, then on to the new point.
    if (lastSet) platform::warpPointer(lastSet->first, lastSet->second);
    int y = point.y, x = point.x;
    // lastSet holds screen coordinates, taken after this conversion.
    platform::clientToScreen(y, x);
    lastSet = std::make_pair(y, x);
    platform::warpPointer(y, x);
}

void MYPRINTERROR(std::string_view text) {
    char code[8];
    // errno is formatted at least four wide; the whole alert text is cut to 200 characters.
    std::snprintf(code, sizeof code, "%4d", errno);
    toolkit::windowHooks().alert(
        (std::string(trimRight(text)) + "&System error =" + code).substr(0, 200));
}
