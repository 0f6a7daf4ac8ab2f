// The engine's only ways to the user interface and the machine: the status
// line, the fatal stop and the clock. The program fills the seam at start-up;
// tests fill it with a recorder, a fatal handler that throws and a fixed clock.
#pragma once

#include <string_view>

namespace engine_seam {

// Shows text on the status line; progress is the caller's variable (the
// status line may write -99 into it when its Cancel box is clicked).
using MessageHandler = void (*)(std::string_view text, int& progress);
// Shows the fault text and ends the program; must not return.
using FatalHandler = void (*)(std::string_view text);
// The local date and time (four-digit year, month 1 to 12, hour 0 to 23).
using ClockHandler = void (*)(int& month, int& day, int& year, int& hour, int& minute);

// The progress values MESSAGE1 takes besides 1 to 100 (the bar filled to that
// percentage), and the value the status line writes back.
inline constexpr int progressNewBar = 0;       // the text and an empty bar
inline constexpr int progressTextOnly = -1;    // the text alone
inline constexpr int progressCancelled = -99;  // its Cancel box was clicked

void setMessageHandler(MessageHandler handler);
void setFatalHandler(FatalHandler handler);
void setClockHandler(ClockHandler handler);
MessageHandler currentMessageHandler();
FatalHandler currentFatalHandler();
ClockHandler currentClockHandler();

}  // namespace engine_seam

// Forwards to the status line.
void MESSAGE1(std::string_view text, int& progress);

// Hands the fault text to the fatal stop; never returns. Without a handler the
// text goes to standard error and the process exits with status 1. Inside
// shared work (shared_work.h) it throws engine::detail::HeldFatalStop instead.
[[noreturn]] void FATALQUIT(std::string_view text);

// The local date and time for the report header; without a clock handler the
// C library's local time.
void QVTIME1(int& month, int& day, int& year, int& hour, int& minute);
