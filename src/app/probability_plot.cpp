// The probability plot is not part of the program yet: the window is not
// shown and the main window stays as it is.
#include "app/probability_plot.h"

namespace NIVRAGUIMOD {

void DRAWPROBPLOT(int /*top*/, int /*left*/, int& redraw) {
    redraw = 0;
}

}  // namespace NIVRAGUIMOD
