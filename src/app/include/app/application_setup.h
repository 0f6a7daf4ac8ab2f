// What the interactive modes set up first and the small helpers of the
// application entry: the external editor and browser named in "winSetup",
// blank stripping, the dimension check and the empty end routine.
#pragma once

#include <string>
#include <string_view>

#include "engine/shell_sorts.h"

namespace NIVRAGUIMOD {

// The external text editor and the web browser (at most 256 characters each;
// trailing blanks do not count), read by the main menu loop and the viewers.
extern std::string editorPath;
extern std::string browserPath;

namespace detail {
// The program that opens a text file or a web page in the desktop's own
// application: the default of both (tests name another).
extern std::string desktopOpener;
}  // namespace detail

// True while the editor is the default, not one that "winSetup" names.
bool editorIsTheDefault();

// The application's dialog pages, compiled at build time into the program's
// Tools folder; every form of the Front end opens it.
inline constexpr std::string_view kFormFile = "Tools/nivraForms.frm";

// Sets editorPath and browserPath to their defaults, then reads "winSetup" in
// the current folder: any lines up to one whose first 64 characters are
// "START NIVRA_INFO" (trailing blanks do not count, leading ones do), then
// the editor's path and the browser's path. A missing file, start line or
// path keeps the default; nothing is reported.
void GETOSINFO();

// Moves the non-blank characters of text to its front, in their order, and
// fills the rest with blanks.
void STRIPBLANK(std::string& text);

// The engine's check: the fatal stop with exactly the message when limit is
// smaller than n.
using ::DTEST;

}  // namespace NIVRAGUIMOD

// Does nothing.
void FINISHPROC();
