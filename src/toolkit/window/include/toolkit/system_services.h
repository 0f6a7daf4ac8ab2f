// File dialogs, clipboard text, program starts, time and the mouse pointer.
// Texts are Latin-1 and blank-padded: an output text keeps the length the
// caller gave it (its capacity), trailing blanks do not count in inputs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/screen_types.h"

// Open dialog; mode "New" also accepts a file that does not exist yet. On OK
// file := the chosen name, folder := its folder with the final "/"; on Cancel
// both blank. A choice longer than either text is refused with an alert.
void MYOPENFILEDIALOG(std::string_view description, std::string_view pattern, std::string& file,
                      std::string& folder, std::string_view mode);
void MYOPENFILEDIALOGWITHTITLE(std::string_view description, std::string_view pattern,
                               std::string& file, std::string& folder, std::string_view mode,
                               std::string_view title);
// Save As dialog; asks before it replaces an existing file. Mode "New" is
// for a caller that takes only a name that does not exist yet and refuses
// one that does itself: the dialog then asks nothing about it.
void MYSAVEFILEDIALOG(std::string_view description, std::string_view pattern, std::string& file,
                      std::string& folder, std::string_view mode = "");
void GETOPENDIALOGSTATUS(int& status);
void GETSAVEDIALOGSTATUS(int& status);

void COPYTEXTCLIPBOARD(std::string_view text);
// With text: fills it from the clipboard (a line break becomes the two
// characters "\n") and count := the characters taken. Without: count := the
// clipboard text's length.
void PASTETEXTCLIPBOARD(std::string* text, int& count);

// Starts program with arguments as its one argument. With newConsole given
// the program runs on its own (in folder when given) and a failure is shown
// in an alert; without, the call waits for the program to end.
bool EXECUTEPROG(std::string_view program, std::string_view arguments,
                 std::optional<bool> newConsole = std::nullopt,
                 std::optional<std::string_view> folder = std::nullopt);

// Sixtieths of a second since the program started.
void CLOCK(int& ticks);
// The platform's wall clock (the twin's in tests): the local date and time
// with a four-digit year, month 1 to 12 and hour 0 to 23.
void DATE(int& month, int& day, int& year);
void QVTIME(int& month, int& day, int& year, int& hour, int& minute);
void SECONDSSINCE1970(double& seconds);
void MOVEMOUSE(const ScreenPoint& point);
// Alert with the text and the last system error code.
void MYPRINTERROR(std::string_view text);
