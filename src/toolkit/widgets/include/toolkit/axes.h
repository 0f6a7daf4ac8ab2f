// Axes and curves of x-y plots in data coordinates.
//
// A plot is a rectangle of xlen by ylen pixels whose lower-left corner, the
// origin (a separate ScreenPoint argument), shows (xmin, ymin). A data point
// maps to px = x0 + nint((x - xmin) xscale), py = y0 - nint((yc - ymin) yscale)
// with yc the y clamped into [ymin, ymax]; x is never clamped. A y at or below
// -1e20 is missing.
#pragma once

#include <span>
#include <string_view>

#include "toolkit/screen_types.h"

struct PlotScaling {
    double xscale = 1.0, yscale = 1.0;  // pixels per data unit
    double xmin = 0.0, ymin = 0.0, xmax = 1.0, ymax = 1.0;
};

inline constexpr double MissingValue = -1e20;

// pen < 0 dotted segments, 0 symbols only, > 0 lines (and symbols when
// symbol > 0); a line joins two points only when the first lies above ythresh
// and the second at or above it.
void CURVPLT(std::span<const double> x, std::span<const double> y, int n, const ScreenPoint& origin,
             int symbol, int size, const PlotScaling& scaling, int pen, double ythresh);
// The framed axes with nx and ny tick intervals, tick values, an optional
// light-grey grid and the two titles (the y title turned).
void AXPLIN(int xlen, int ylen, const PlotScaling& scaling, int nx, int ny,
            const ScreenPoint& origin, std::string_view xlabel, std::string_view ylabel, bool grid);
// One tick value at the tick point, orientation "x" or "y"; exponent selects
// the layout (and may be moved to a multiple of 3); width := characters written.
void TICLABEL(int y, int x, double value, std::string_view orientation, int& exponent, int& width);
// Smallest and largest of the values above -1e20; 1e20 and -1e20 when none.
void LIMITS(std::span<const double> values, int n, double& vmin, double& vmax);
// A standard plot frame for the drawing area, and the title written over it.
void FRAMEPLT(std::string_view title, int& xlen, int& ylen, ScreenPoint& origin, int device);
// AXPLIN with an x exponent and, with arrows, open axes ending in arrowheads.
void AXPLT(int xlen, int ylen, const PlotScaling& scaling, int nx, int ny,
           const ScreenPoint& origin, std::string_view xlabel, std::string_view ylabel, bool arrows,
           bool grid);
// A filled arrowhead with its tip at (y, x), orientation "x" (pointing right)
// or "y" (pointing up).
void ARROWS(int y, int x, int length, int halfwidth, std::string_view orientation);
// One point: a line (pen 0) or a move to it, and its symbol.
void GPLOT(double x, double y, int pen, const ScreenPoint& origin, const PlotScaling& scaling,
           int symbol, int size);
// A dotted segment between two points whose x lie in the plot's range.
void PLTDASH(double x1, double y1, double x2, double y2, int k, const ScreenPoint& origin,
             const PlotScaling& scaling);
// CURVPLT coloured point by point from z through the user colours 29 up.
void CURVPLTGRADED(std::span<const double> x, std::span<const double> y, int n,
                   const ScreenPoint& origin, int symbol, int size, const PlotScaling& scaling,
                   int pen, std::span<const double> z, int ncolours, double ythresh);
// The colour bar that goes with CURVPLTGRADED.
void DRAWGRADEDLEGEND(int xlen, int ylen, const ScreenPoint& origin, int ncolours,
                      std::string_view title);
