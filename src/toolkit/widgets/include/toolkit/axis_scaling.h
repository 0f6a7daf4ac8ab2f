// Automatic axis scaling: a raw data range becomes a "nice" axis range and a
// scale in pixels per data unit for a PlotScaling.
//
//   GSCALE      both ends rounded outwards onto a grid of hundredths of the
//               enclosing power of ten; scale = length / (vmax - vmin)
//   GEXTREME    one end rounded ("max" upwards, "min" strictly downwards)
//   GFINALSEL   the stepping stage of GEXTREME from a given start and step
//   GOLDSCALE   the older scheme: a step of m x 10^k, the range stretched to
//               whole steps
//
// Grid values come from repeated subtraction of the step and carry its
// rounding (GEXTREME of 0.3 with "max" gives 0.31).
#pragma once

#include <string_view>

void GSCALE(int length, double& vmin, double& vmax, double& scale);
void GEXTREME(double v, double& result, std::string_view which);
void GFINALSEL(double v, double& result, double step, std::string_view which);
void GOLDSCALE(int length, double& vmin, double& vmax, double& scale);
