// The month of a day or step of a series, for the plot cursor's read-out (the
// cursor and the range selection are operations of MYPLOTTYPE, plot_panel.h).
#pragma once

namespace PLOTUTILSMOD {

// The month 1 to 12 of step of a series with stepsPerYear steps a year: the
// step itself for a monthly series, the day's month for daily and coarser
// ones; 0 for more than 365 steps a year, none a year, or a step outside the
// year.
int GETPLTMONTH(int step, int stepsPerYear);

}  // namespace PLOTUTILSMOD
