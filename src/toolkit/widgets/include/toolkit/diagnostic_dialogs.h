// A diagnostic with its severity, and two boxes that wait for nothing: they
// are drawn, the area under them saved, and the call returns at once. The
// caller takes such a box away with RESTORESCREENAREA, so it must be the
// last area saved when the caller does.
#pragma once

#include <string_view>

// Marks the top strip inverted and shows the message (broken after 25
// characters) with OK; status "E" or "e" then gives 0, "W" or "w" 1, "F" or
// "f" ends the program, anything else is fatal.
int DIAGNOS(std::string_view message, std::string_view status);
// A light-yellow box with the message near the top left of the drawing area.
void SIMULATIONDIALOG(std::string_view message);
// The box of GETDIALOG without its OK box, light yellow, the first label
// chosen: choice 1 with labels, 0 without.
void GETNODIALOG(std::string_view message, std::string_view labels, float yfrac, float xfrac,
                 int& choice);
