// The Help menu's three items, which the start page and the main window share.
#pragma once

#include <string>

namespace NIVRAGUIMOD {

// The help page, relative to the current folder; set when help is asked for.
extern std::string helpPage;

// Opens the help page in the web browser (browserPath), started from an
// argument vector with the page's full path; each failure is an alert.
void GETHELP();
// The program's name and version in an alert.
void GETABOUT();
// "Eula.txt" in the text editor, or in the built-in viewer when the editor
// cannot be started.
void GETEULA();

}  // namespace NIVRAGUIMOD
