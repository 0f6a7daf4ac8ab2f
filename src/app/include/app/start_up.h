// What the program connects before the window layer starts it: the engine's
// seam to the screen, and the window title with the program's version.
#pragma once

#include <string>

// The engine's status line, fatal stop and clock become the toolkit's
// MESSAGE, FATAL_ERROR and QVTIME (the platform's clock).
void fillEngineSeam();
// "VOMBRA Nivra " and the version from the program file's version note.
std::string programTitle();
