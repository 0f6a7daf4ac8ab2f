#include "engine/ui_seam.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/result_file.h"

namespace engine_seam {

namespace {
MessageHandler messageHandler = nullptr;
FatalHandler fatalHandler = nullptr;
}  // namespace

void setMessageHandler(MessageHandler handler) {
    messageHandler = handler;
}
void setFatalHandler(FatalHandler handler) {
    fatalHandler = handler;
}

MessageHandler currentMessageHandler() {
    return messageHandler;
}
FatalHandler currentFatalHandler() {
    return fatalHandler;
}

}  // namespace engine_seam

void MESSAGE1(std::string_view text, int& progress) {
    if (auto handler = engine_seam::currentMessageHandler()) handler(text, progress);
}

void FATALQUIT(std::string_view text) {
    // The stop does not unwind: the open report keeps what was written so far.
    engine_run::ResultFile::settleForFatalStop();
    if (auto handler = engine_seam::currentFatalHandler()) handler(text);
    // A handler that returns, or none: the program still ends, with a failure status.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::exit(1);
}
