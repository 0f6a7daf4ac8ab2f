// DIAGNOS, SIMULATIONDIALOG, GETNODIALOG.
#include "toolkit/diagnostic_dialogs.h"

#include <algorithm>
#include <string>

#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/widget_constants.h"
#include "widget_metrics.h"

using namespace toolkit;
using namespace toolkit::detail;

namespace {

constexpr std::size_t kDiagnosticLength = 200;
constexpr int kDiagnosticBreakAfter = 25;
constexpr int kSimulationBreakAfter = 100;
constexpr int kShownTicks = 10;

// The no-wait box: drawn, shown for a moment, left for the caller to take away.
void showBox(std::string_view message, std::string_view labels, float yfrac, float xfrac) {
    SETBACKCOLOUR(kLightYellow);
    const Metrics m = metrics();
    // Negative fractions are clamped to 0 before scaling by the screen size; for example H = 600
    // and yfrac = 0.1 give Y = 60.
    const int Y = nearestInt(static_cast<float>(m.H) * std::max(yfrac, 0.0f));
    const int X = nearestInt(static_cast<float>(m.W) * std::max(xfrac, 0.0f));
    drawChoiceBox(message, labels, Y, X, IOTOOLCONS::MessageLength);
    // The box stays up for kShownTicks ticks. Afterwards only the colours are put back; the box
    // and its saved area stay for the caller.
    WAIT(kShownTicks);
    SETBACKCOLOUR(defaultBackground());
    SETFORECOLOUR(defaultForeground());
}

}  // namespace

int DIAGNOS(std::string_view message, std::string_view status) {
    const Metrics m = metrics();
    // A strip m.h + 5 high across the whole screen width at the top is drawn over before the
    // dialog appears.
    const ScreenRect strip{0, 0, m.h + 5, m.W};
    RECPLT(1, strip);
    RECPLT(2, strip);
    int choice = 0;
    GETDIALOG(breakLines(message, kDiagnosticLength, kDiagnosticBreakAfter, false), ";", 0.25f,
              0.33f, choice);
    // Only the first character of status counts. An empty status becomes ' ' and, like any letter
    // other than E, W or F, ends in FATAL_ERROR after the dialog is answered.
    switch (status.empty() ? ' ' : status[0]) {
        case 'E':
        case 'e':
            return 0;
        case 'W':
        case 'w':
            return 1;
        case 'F':
        case 'f':
            // The diagnostic's own fatal severity: a failure for whoever started us.
            endProgram(1);
        default:
            FATAL_ERROR("f-diagnos/Invalid return status passed");
    }
}

void SIMULATIONDIALOG(std::string_view message) {
    showBox(breakLines(message, IOTOOLCONS::MessageLength, kSimulationBreakAfter, true), ";", 0.1f,
            0.05f);
}

void GETNODIALOG(std::string_view message, std::string_view labels, float yfrac, float xfrac,
                 int& choice) {
    // A list that begins with ";" has no labels.
    const std::string_view list = trimmed(labels);
    // A one-character list counts as no labels too, whatever that character is. Then ";" is passed
    // on and choice is 0; otherwise choice is 1, the first label, since nothing waits for an
    // answer.
    const bool none = list.empty() || list.front() == ';' || list.size() == 1;
    showBox(message, none ? ";" : labels, yfrac, xfrac);
    choice = none ? 0 : 1;
}
