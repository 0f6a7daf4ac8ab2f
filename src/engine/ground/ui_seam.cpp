#include "engine/ui_seam.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/result_file.h"
#include "engine/shared_work.h"

namespace engine_seam {

namespace {
MessageHandler messageHandler = nullptr;
FatalHandler fatalHandler = nullptr;
ClockHandler clockHandler = nullptr;
}  // namespace

void setMessageHandler(MessageHandler handler) {
    messageHandler = handler;
}
void setFatalHandler(FatalHandler handler) {
    fatalHandler = handler;
}
void setClockHandler(ClockHandler handler) {
    clockHandler = handler;
}

MessageHandler currentMessageHandler() {
    return messageHandler;
}
FatalHandler currentFatalHandler() {
    return fatalHandler;
}
ClockHandler currentClockHandler() {
    return clockHandler;
}

}  // namespace engine_seam

void MESSAGE1(std::string_view text, int& progress) {
    if (auto handler = engine_seam::currentMessageHandler()) handler(text, progress);
}

void FATALQUIT(std::string_view text) {
    // Inside shared work the stop is the calling thread's to make.
    engine::detail::holdFatalStopIfAsked(text);
    // The stop does not unwind: the open report keeps what was written so far.
    engine_run::ResultFile::settleForFatalStop(text);
    if (auto handler = engine_seam::currentFatalHandler()) handler(text);
    // A handler that returns, or none: the program still ends, with a failure status.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::exit(1);
}

void QVTIME1(int& month, int& day, int& year, int& hour, int& minute) {
    if (auto handler = engine_seam::currentClockHandler()) {
        handler(month, day, year, hour, minute);
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    month = local.tm_mon + 1;
    day = local.tm_mday;
    year = local.tm_year + 1900;
    hour = local.tm_hour;
    minute = local.tm_min;
}
