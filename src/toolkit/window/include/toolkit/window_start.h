// The program's start-up: the window, fonts, colours and drawing state, then
// the application.
#pragma once

#include <string_view>

using ApplicationEntry = void (*)();

// Runs the start-up in order, with a window of the given (Latin-1) title, and
// then the application; when it returns the program stops with status 0.
// Without a display the headless twin stands in for the window.
[[noreturn]] void WinMain(ApplicationEntry application, std::string_view title = "VOMBRA Nivra");
// A trapped floating-point exception ends the program with a message naming
// it on standard error and a failure status. WinMain installs it.
void installFloatingPointReport();
// A second entry that nothing calls (the program starts at WinMain): sets the
// application's floating-point modes and returns 1.
int MAIN__();

// Steps of WinMain from the window (titled graphicsState.windowTitle) to the
// drawing state (no screen start-up, no application); status 0.
void MYWINSTART(int& status);
