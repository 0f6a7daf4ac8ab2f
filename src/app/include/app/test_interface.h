// What tests reach inside the front end and the program itself never calls:
// the one reset of every state the front end keeps between calls. The front
// end's test fixture resets before each test, after the forms' reset.
#pragma once

namespace NIVRAGUIMOD::test_interface {

// Every record and setting the front end keeps between calls back to how the
// program starts: the data set and its backup, the result curves, the
// probability plot and its export names, the parameter plots' settings and
// last window, the import file, the editor and browser, the help page, the
// report switch, the first drawing of the main window, the regional
// conversion's size and the window behind the dialogs (the main window). The
// engine's own settings (the report format, sampling threads) are not the
// front end's.
void resetFrontEndState();

}  // namespace NIVRAGUIMOD::test_interface
