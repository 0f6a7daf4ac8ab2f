// The plot utilities' records: a plot panel (MYPLOTTYPE) with its ten bound
// operations, a data series (MYCURVTYPE), a plot window's button
// (PlotControl) and the colour ramps of the panels (PlotPalette).
//
// A panel maps a value (x, y) of its drawn range to column
// originColumn + nint((x - xmin) xscale) and row originRow - nint((y - ymin)
// yscale). The requested range is what the caller asked for; the drawn range
// is that range rounded outward to whole steps by each draw operation.
//
// Palettes: entry k of the palette in use is colour index 28 + k. Every
// palette set deletes all user colours first, so the last palette set is the
// one every panel draws with.
//
// Optional arguments are std::optional fields of an argument record (absent
// when empty); arguments that count only by their presence are bools.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/axes.h"
#include "toolkit/screen_types.h"
#include "toolkit/vocabulary.h"

namespace PLOTUTILSMOD {

// One data series. x and y are the coordinates; z a third value per point (a
// weight or a colour value). The arrays always hold nPoints elements.
struct MYCURVTYPE {
    int curveStyle = 0;  // 0 symbols only, 1 solid line, -1 dotted line
    int symbolId = 0;    // 0 none, 1 to 13
    int symbolSize = 8;  // pixels; strokes reach symbolSize/2 from the centre
    int nPoints = 0;
    int curveColour = toolkit::kBlack;
    std::vector<double> x, y, z;

    struct Settings;
    void SETMYCURV(const Settings& settings);
};

// The arguments of SETMYCURV, each optional; they take effect in this order.
struct MYCURVTYPE::Settings {
    bool free = false;             // release the arrays (and forget the points) first
    std::optional<int> nPoints{};  // new arrays of that many points, style defaults
    std::optional<int> curveStyle{}, symbolId{}, symbolSize{}, curveColour{};
    // Copied into the arrays, at most as many elements as the arrays hold.
    std::optional<std::span<const double>> x{}, y{}, z{};
};

// One button of a plot window.
struct PlotControl {
    std::string label;  // at most 32 characters
    ScreenRect rect;
};

inline constexpr int PlotTextLength = 128;
inline constexpr int MaxPaletteSize = 11;

// The range a caller asks for.
struct PlotRange {
    double xmin = 0.0, xmax = 1.0, ymin = 0.0, ymax = 1.0;
};

// One plot panel.
struct MYPLOTTYPE {
    ScreenRect dataRect;  // the data area inside the axes
    int dataWidth = 0, dataHeight = 0;
    int originRow = 0, originColumn = 0;  // pixel of the drawn (xmin, ymin)
    int xAxisMode = 0;               // 1: x tick labels as integers without a power-of-ten suffix
    int nCurves = 0, maxPoints = 0;  // of the curves last drawn
    int cursorY = 0, cursorX = 0;    // last plot-cursor position
    int titleColour = toolkit::kRed;
    int selectFirst = -1, selectSecond = -1, selectLow = 0, selectHigh = 0;
    int selectY = 0, selectX = 0;
    int symbolThinning = 0;                     // 1: dense curves may be drawn without symbols
    std::string xLabel, yLabel, zLabel, title;  // at most PlotTextLength characters
    PlotScaling requestedScaling;
    PlotScaling drawnScaling;
    double missingValue = -1e20;  // y at or below it is not drawn
    std::array<int, MaxPaletteSize> paletteIndex{};
    int paletteSize = 9;
    bool drawing = true;  // false while a draw operation of the panel runs
    bool cursorShown = false;
    bool thinningAllowed = true;

    struct Settings;
    // Sets the panel up: defaults, texts, layout from the panel's window
    // rectangle, the requested range (given, or from curves), the palette.
    void SETPLOTPARS(const Settings& settings);

    // Axes, graded legend (with zColour) and curves over the requested range
    // rounded outward.
    void DRAWPLOT(std::span<const MYCURVTYPE> curves, bool zColour = false);
    // Colour-graded two-dimensional frequency of (x, y) over nBins + 1 cells
    // per axis; weighted counts each point with its z.
    void DRAW2DFREQUENCYPLOT(std::span<const MYCURVTYPE> curves, int nBins, bool weighted = false);
    // Histogram of x over nBins + 1 bins as a density of unit area; weighted
    // counts each point with its y.
    void DRAWHISTOGRAM(std::span<const MYCURVTYPE> curves, int nBins, bool weighted = false);
    // Draws a curve in the curve's colour; vertical stretches its y over the
    // drawn y range, horizontal its x over the drawn x range (the curve keeps
    // the stretched values).
    void ADDLINE(MYCURVTYPE& curve, bool zColour = false, bool vertical = false,
                 bool horizontal = false);
    // The vertical cursor line and its read-out of every curve's value.
    void PLOTCURSOR(const ScreenPoint& point, std::span<const MYCURVTYPE> curves,
                    const ScreenRect& afterRect, std::span<const std::string> labels,
                    const ScreenRect& lineRect, std::span<const int> dayInYear = {},
                    std::span<const int> year = {}, std::optional<int> stepsPerYear = {});
    void INITPLOTCURSOR();
    void INITRESTORE();
    // Two releases choose an x range; changed -1 when the requested x range
    // was changed, else 0.
    void PROCESSRESTOREUPMOUSEEVENT(const ScreenPoint& point, int& changed);
    // A zoom rectangle dragged from the press point; changed -1 when it became
    // the requested range, else 0.
    void RESIZEPLOT(const ScreenPoint& point, int& changed);
};

// The arguments of SETPLOTPARS, each optional. They take effect in the order
// reset, title, titleColour, windowRect, range, curves, palette, xLabel,
// yLabel, zLabel, xAxisMode, symbolThinning; curves win over a range.
struct MYPLOTTYPE::Settings {
    bool reset = false;
    std::optional<ScreenRect> windowRect{};
    std::optional<PlotRange> range{};
    std::optional<std::string_view> xLabel{}, yLabel{}, zLabel{};
    std::optional<std::span<const MYCURVTYPE>> curves{};
    std::optional<int> palette{};
    std::optional<int> xAxisMode{};
    std::optional<std::string_view> title{};
    std::optional<int> titleColour{};
    // With curves only: each can only widen the range taken from the curves.
    std::optional<double> xMinBound{}, xMaxBound{}, yMinBound{}, yMaxBound{};
    std::optional<int> symbolThinning{};
};

// The colour ramps, entry 1 first: the one a reset sets, and those chosen by
// number (1 and 2 nine entries, 3 and any other number eleven).
struct PaletteColour {
    int red, green, blue;
};
std::span<const PaletteColour> DefaultPlotPalette();
std::span<const PaletteColour> PlotPalette(int palette);

}  // namespace PLOTUTILSMOD
