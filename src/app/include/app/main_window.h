// The main window: the menu loop on one data file, its drawing (the window
// behind the dialogs it opens, app/window_behind.h), and the fit request with
// the checks that come before it.
#pragma once

#include <string_view>

namespace NIVRAGUIMOD {

// The menu loop on the data file (it becomes currentFileName); never returns.
// The program ends through File Exit, the close box, a fatal error, or when
// nobody can answer (the headless twin with its script used up).
[[noreturn]] void NIVRAMAIN(std::string_view fileName);

// Clears the window, draws the logo centred and the menu bar of the fitted
// state with the caption "NIVRA data file: " and the file's name.
void DRAWMAINWINDOW();

// Saves the data set to the file and fits it (the engine reads only the file).
// status: 0 fitted; otherwise the reason has been shown in an alert (a save
// that failed, or the engine's error or warning) and nothing was fitted.
void RUNNIVRA(std::string_view fileName, int& status);

namespace detail {

// True until the main window's first drawing of the run, which opens the data
// editor by itself.
extern bool firstDrawing;

// The checks before a fit, with their questions and alerts: what the fit
// cannot take (detail::fitRefusal), the output options, excluded values under
// LH moments, too few gauged flows for the method (unless an informative
// prior allows a Bayesian fit), and flows an LH-moment fit cannot fit. True
// when the fit may go on.
bool fitAllowed();

// The report of the data set's inference method in the editor or the viewer;
// nothing for another method.
void showReport();

}  // namespace detail

}  // namespace NIVRAGUIMOD
