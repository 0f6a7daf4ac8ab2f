// Alerts, the fatal stop, the quit question and string entry: the modal
// services every part of the program uses to talk to the user.
#pragma once

#include <string>
#include <string_view>

// Shows the text (cut to 350 characters, broken into lines) with one OK box.
void ALERTDIALOG(std::string_view text);
// As ALERTDIALOG, then ends the program with a failure status.
[[noreturn]] void FATAL_ERROR(std::string_view text);
// "No files will be saved. Do you want to exit?": Yes ends the program, No returns.
void QUITDIALOG();
void QUIT();
// One line of text in a small box under a prompt ("&" separates its lines);
// text is edited in place, its length is the most it can hold.
void GETSTRING(std::string_view prompt, std::string& text, int width);

namespace toolkit {

// A text that must reach the user whole (a batch fit's refusal, which names
// a data file of any length): on standard error, in the alert's lines but not
// cut, when nobody can answer an alert; otherwise the alert, and the whole
// text on standard error too when the alert would cut it.
void alertWhole(std::string_view text);

// While one lives, ALERTDIALOG opens its box with the top-left corner at
// these fractions of the window's height and width (kept inside it) in
// place of 0.2 and 0.2: a dialog that checks what was typed into it puts the
// refusal over itself, where the user is looking.
class AlertPlace {
  public:
    AlertPlace(float yfrac, float xfrac);
    ~AlertPlace();
    AlertPlace(const AlertPlace&) = delete;
    AlertPlace& operator=(const AlertPlace&) = delete;

  private:
    float previousY_, previousX_;
};

}  // namespace toolkit

namespace toolkit::detail {

// The alert buffer of a text: trailing blanks dropped, cut to 350 characters,
// and the first blank that is the 46th or later character of a line made a
// line break "&".
std::string formatAlertText(std::string_view text);
// The same with its own limits: cut to length characters, a blank that is
// past the breakAfter-th character of a line made "&"; an "&" of the text
// starts a new count only when ampersandRestarts.
std::string breakLines(std::string_view text, std::size_t length, int breakAfter,
                       bool ampersandRestarts);

// Ends the program at once with the status (0 as FINISH does).
[[noreturn]] void endProgram(int status);

}  // namespace toolkit::detail
