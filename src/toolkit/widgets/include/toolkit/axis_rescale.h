// GPEDT: the "Rescale" dialog of an x-y plot. It edits the minimum, maximum
// and title of each axis and, on OK with valid ranges, recomputes the scales
// from the plot's axis lengths in pixels.
#pragma once

#include <string>

#include "toolkit/axes.h"

// The titles' lengths are the widths of their fields. A field that is not a
// number is refused with an alert naming it and keeps its value.
void GPEDT(PlotScaling& scaling, std::string& xlabel, std::string& ylabel, int xlen, int ylen);
