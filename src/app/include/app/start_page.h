// The start page: the program started without a data file.
#pragma once

namespace NIVRAGUIMOD {

// Reads "winSetup", draws the logo and the menu "File (New, Open, Exit), Help
// (Help, About, License Agreement)" and waits for a choice: New or Open goes
// on into the main window on the chosen file, Exit ends the program. Never
// returns.
[[noreturn]] void STARTNIVRA();
// The first form of the start page, never entered: the logo
// "Tools/nivraIcon.bmp" and no License Agreement item.
[[noreturn]] void STARTNIVRA1();

}  // namespace NIVRAGUIMOD
