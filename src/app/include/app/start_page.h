// The start page (the program started without a data file) and the Help
// menu's three items, which the main window shares.
#pragma once

#include <string>
#include <string_view>

namespace NIVRAGUIMOD {

// The help page, relative to the current folder; set when help is asked for.
extern std::string helpPage;

// Reads "winSetup", draws the logo and the menu "File (New, Open, Exit), Help
// (Help, About, License Agreement)" and waits for a choice: New or Open goes
// on into the main window on the chosen file, Exit ends the program. Never
// returns.
[[noreturn]] void STARTNIVRA();
// The first form of the start page, never entered: the logo
// "Tools/nivraIcon.bmp" and no License Agreement item.
[[noreturn]] void STARTNIVRA1();

// Opens the help page in the web browser (browserPath), started from an
// argument vector with the page's full path; each failure is an alert.
void GETHELP();
// The program's name and version in an alert.
void GETABOUT();
// "Eula.txt" in the text editor, or in the built-in viewer when the editor
// cannot be started.
void GETEULA();

namespace detail {

inline constexpr std::string_view logoFile = "Tools/VombraNivraIcon.bmp";

// The icon table of one slot on the window, slot 1 loaded from the bitmap
// file; a failure is not reported (the window shows no logo).
void setUpLogo(std::string_view bitmapFile);
// Draws the logo of slot 1 centred in the window, if there is one.
void drawLogo();

}  // namespace detail

}  // namespace NIVRAGUIMOD
