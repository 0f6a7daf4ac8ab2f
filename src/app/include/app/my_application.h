// The application entry that the window layer hands control to.
#pragma once

// Two arguments (data file, report file): the batch fit, then it returns (a
// failed fit ends the program with a failure status). One: the data file is
// read and the main window opens on it; a file that cannot be read is shown
// in an alert and the start page follows. None: the start page. The
// interactive modes end the program from inside and never return.
void MYAPPLICATION();
