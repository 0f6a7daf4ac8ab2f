// A short run of dialogs for the record-and-playback display test. It writes
// to the file named by its argument: a line "dialog N top left bottom right"
// when a dialog first reads an event (so the test knows where to click), a
// line "screen TYPE KEY HASH" for every press, release and key read while
// recording or playing back (the back buffer's hash at that moment), and the
// answers at the end.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/session.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/record_playback.h"
#include "toolkit/test_interface.h"
#include "toolkit/vocabulary.h"
#include "toolkit/widget_groundwork.h"
#include "toolkit/window_start.h"

namespace {

std::FILE* out = nullptr;
std::size_t dialogsSeen = 0;

std::uint64_t bufferHash() {
    const auto& b = platform::backBuffer();
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    for (std::size_t i = 0; i < static_cast<std::size_t>(b.width()) * b.height() * 4; ++i) {
        h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

void observe(int type, const ScreenPoint&, int key) {
    const auto& history = toolkit::test_interface::dialogHistory();
    if (history.size() > dialogsSeen) {
        dialogsSeen = history.size();
        const ScreenRect ok = history.back().okBox;
        std::fprintf(out, "dialog %zu %d %d %d %d\n", dialogsSeen, ok.top, ok.left, ok.bottom,
                     ok.right);
    }
    namespace EventCode = toolkit::EventCode;
    const bool pressReleaseOrKey =
        type == EventCode::Click || type == EventCode::Key || type == EventCode::Release;
    if (RecordPlaybackMode != toolkit::RecordingMode::Live && pressReleaseOrKey) {
        std::fprintf(out, "screen %d %d %016llx\n", type, type == EventCode::Key ? key : 0,
                     static_cast<unsigned long long>(bufferHash()));
    }
    std::fflush(out);
}

void demo() {
    int model = 0, goOn = 0;
    GETDIALOG("Which model?", "Gumbel;GEV;Pareto;", 0.2f, 0.2f, model);
    GETDIALOG("Keep going?&A second line", "Yes;No;", 0.3f, 0.3f, goOn);
    ALERTDIALOG("Done");
    std::fprintf(out, "answers %d %d\n", model, goOn);
    std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    out = std::fopen(argv[1], "w");
    if (!out) return 2;
    toolkit::test_interface::setEventObserver(&observe);
    WinMain(&demo);
}
