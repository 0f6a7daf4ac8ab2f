#include "engine/support/seam_recorder.h"

#include "engine/ui_seam.h"

namespace testing_support {

namespace {

std::vector<StatusLineCall> recorded;
bool cancelPending = false;

void recordMessage(std::string_view text, int& progress) {
    recorded.push_back({std::string(text), progress});
    if (cancelPending && !text.empty() && text.front() == '/') {
        cancelPending = false;
        progress = -99;
    }
}

void throwFatal(std::string_view text) {
    throw FatalStop(std::string(text));
}

}  // namespace

ScopedEngineSeam::ScopedEngineSeam() {
    recorded.clear();
    cancelPending = false;
    engine_seam::setMessageHandler(recordMessage);
    engine_seam::setFatalHandler(throwFatal);
}

ScopedEngineSeam::~ScopedEngineSeam() {
    engine_seam::setMessageHandler(nullptr);
    engine_seam::setFatalHandler(nullptr);
}

const std::vector<StatusLineCall>& ScopedEngineSeam::calls() const {
    return recorded;
}

void ScopedEngineSeam::cancelNextCancellable() {
    cancelPending = true;
}

}  // namespace testing_support
