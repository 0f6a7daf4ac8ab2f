// The engine's only two ways to the user interface: the status line and the
// fatal stop. The toolkit fills the seam at start-up; tests fill it with a
// recorder and with a fatal handler that throws.
#pragma once

#include <string_view>

namespace engine_seam {

// Shows text on the status line; progress is the caller's variable (the
// status line may write -99 into it when its Cancel box is clicked).
using MessageHandler = void (*)(std::string_view text, int& progress);
// Shows the fault text and ends the program; must not return.
using FatalHandler = void (*)(std::string_view text);

void setMessageHandler(MessageHandler handler);
void setFatalHandler(FatalHandler handler);
MessageHandler currentMessageHandler();
FatalHandler currentFatalHandler();

}  // namespace engine_seam

// Forwards to the status line.
void MESSAGE1(std::string_view text, int& progress);

// Hands the fault text to the fatal stop; never returns. Without a handler the
// text goes to standard error and the process exits with status 1.
[[noreturn]] void FATALQUIT(std::string_view text);
