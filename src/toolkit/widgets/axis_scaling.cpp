// Automatic axis scaling.
//
// GEXTREME finds the power of ten b that encloses v (0.1 |b| < |v| <= |b|,
// with the sign of v), starts from the first tenth of b beyond v and steps
// back by b / 100 at most ten times. All comparisons are on the doubles as
// computed; the callers' grids depend on that rounding.
//
// Failures: a non-positive axis length and an unknown end selector stop the
// program after their message; GOLDSCALE's vanishing step writes "dump.dat"
// for the developer and stops.
#include "toolkit/axis_scaling.h"

#include <cmath>
#include <fstream>

#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/graphics_state.h"
#include "toolkit/text_boxes.h"
#include "toolkit/widget_groundwork.h"

namespace {

// First grid point candidates: entry k is k / 10.
constexpr double kFraction[11] = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};

bool isMax(std::string_view which) {
    return which.substr(0, 3) == "max";
}
bool isMin(std::string_view which) {
    return which.substr(0, 3) == "min";
}

[[noreturn]] void wrongChoice() {
    int choice = 0;
    GETDIALOG("Wrong choice in gfinalsel", ";", 0.2f, 0.2f, choice);
    toolkit::detail::endProgram(1);
}

}  // namespace

void GSCALE(int length, double& vmin, double& vmax, double& scale) {
    if (length <= 0) {
        PROMPT("f-gscale/Invalid axis length");
        toolkit::detail::endProgram(1);
    }
    double top = 0.0;
    double bottom = 0.0;
    GEXTREME(vmax, top, "max");
    GEXTREME(vmin, bottom, "min");
    vmax = top;
    vmin = bottom;
    // A range that is still empty (both ends on one power of ten, or both 0)
    // has no scale; a zero scale keeps the division from trapping.
    scale = vmax != vmin ? length / (vmax - vmin) : 0.0;
}

void GEXTREME(double v, double& result, std::string_view which) {
    // The selector is looked at only by the stepping stage: 0 and a power of
    // ten are settled before it.
    if (v == 0.0) {
        result = 0.0;
        return;
    }
    double b = 0.0;
    double r = 0.0;
    if (v > 0.0) {
        b = 1.0;
        for (;;) {
            if (0.1 * b >= v) {
                b = 0.1 * b;
                continue;
            }
            if (v == b) {
                result = b;
                return;
            }
            if (v > b) {
                b = 10.0 * b;
                continue;
            }
            break;
        }
        for (int k = 2; k <= 10; ++k) {
            if (kFraction[k] * b > v) {
                r = kFraction[k] * b;
                break;
            }
        }
    } else {
        b = -1.0;
        for (;;) {
            if (v >= 0.1 * b) {
                b = 0.1 * b;
                continue;
            }
            if (v == b) {
                result = b;
                return;
            }
            if (b > v) {
                b = 10.0 * b;
                continue;
            }
            break;
        }
        for (int k = 9; k >= 1; --k) {
            if (kFraction[k] * b > v) {
                r = kFraction[k] * b;
                break;
            }
        }
    }
    result = r;
    GFINALSEL(v, result, std::fabs(b) / 100.0, which);
}

void GFINALSEL(double v, double& result, double step, std::string_view which) {
    const bool upwards = isMax(which);
    if (!upwards && !isMin(which)) wrongChoice();
    for (int count = 0; count < 10 && v <= result - step; ++count) result -= step;
    if (!upwards) result -= step;
}

void GOLDSCALE(int length, double& vmin, double& vmax, double& scale) {
    if (length < 1) {
        ALERTDIALOG("f-gscale/Invalid axis length");
        toolkit::detail::endProgram(1);
    }
    // An empty or reversed range is settled before any logarithm is taken.
    if (vmin >= vmax) {
        vmax = vmin;
        if (scale != 0.0) scale = 1.0 / scale;
        return;
    }
    const double h = (vmax - vmin) / length;
    const double logH = std::log10(h);
    int k = static_cast<int>(std::lround(logH));
    if (logH < 0.0) k -= 1;
    const float t = static_cast<float>(std::pow(10.0, -k));
    int m = static_cast<int>(h * static_cast<double>(t)) + 1;
    double e = vmin;
    double d = vmin;
    double step = 1.0;
    while (e < vmax) {
        step = std::pow(10.0, k) * m;
        scale = step;
        if (std::fabs(step) < 1e-10) {
            ALERTDIALOG("f-gscale/Zero scale. See file dump.dat");
            // The dump replaces an older one: it is only ever read by a developer.
            std::ofstream dump(textio::hostPath("dump.dat"), std::ios::trunc);
            textio::writeRecord(dump, "(A,I12,A,G25.16,A,G25.16)",
                                {" Length=", length, " min=", vmin, " Max=", vmax});
            textio::writeRecord(dump, "(A,I12,A,I12)", {" assitnam=", m, " int_exp10=", k});
            dump.close();
            toolkit::detail::endProgram(1);
        }
        d = std::trunc(d / step) * step;
        if (d < 0.0) d -= step;
        ++m;
        e = length * step + d;
    }
    vmin = d;
    vmax = e;
    scale = 1.0 / step;
}
