// The program's start-up: the window, fonts, colours and drawing state, then
// the application.
#pragma once

#include <string_view>

using ApplicationEntry = void (*)();

// Runs the start-up in order, with a window of the given (Latin-1) title, and
// then the application; when it returns the program stops with status 0.
// Without a display the headless twin stands in for the window.
[[noreturn]] void WinMain(ApplicationEntry application, std::string_view title = "VOMBRA Nivra");
// A trapped floating-point exception ends the program with status 70 and one
// whole line, "VOMBRA Nivra stopped: " and what was trapped, on standard
// error, however many threads trap at once (the first reports, the others
// wait for the end). With an alert program (WinMain names the program itself
// when a display is open) the report then starts that program from the
// argument vector {program, kFloatingPointStopArgument, what}, which shows
// the line in an alert. WinMain installs it.
inline constexpr const char* kFloatingPointStopHead = "VOMBRA Nivra stopped: ";
inline constexpr const char* kFloatingPointStopArgument = "--floating-point-stop";
void installFloatingPointReport(std::string_view alertProgram = "");
// When argv is that argument vector: WinMain's start-up, the line in an
// alert, then the end with status 70; it does not return. Returns at once
// for any other arguments.
void showFloatingPointStopIfAsked(int argc, char** argv, std::string_view title);
// A second entry that nothing calls (the program starts at WinMain): sets the
// application's floating-point modes and returns 1.
int MAIN__();

// Steps of WinMain from the window (titled graphicsState.windowTitle) to the
// drawing state (no screen start-up, no application); status 0.
void MYWINSTART(int& status);
