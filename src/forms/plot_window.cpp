// The plot window's frame and its two drags: DRAWPLOTENVIRONS,
// HANDLERESIZEEVENT and the zoom of a panel, RESIZEPLOT.
//
// Both drags draw their band in invert mode (drawn twice it is gone) and read
// events on the toolkit's modal loop until the left button comes up; where
// nobody can answer (the headless twin with no script left) the drag ends as
// if the button came up where the pointer last was, or, for the zoom, with
// nothing zoomed.
//
// Panel grid: the space between the two strips is cut into rows of equal
// height and each row into its panels by their shares of the window's width
// (shares kept in single precision); every panel leaves a line-spacing at its
// top for a heading.
#include "forms/plot_window.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "forms/plot_curves.h"
#include "plot_drawing.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/text.h"

namespace PLOTUTILSMOD {

using MYGRAPHDATA::colourTable;
using MYGRAPHDATA::graphicsState;
using toolkit::Event;
using toolkit::ModalLoop;
using toolkit::Step;

namespace {

using toolkit::kBlack;
using toolkit::kBlue;
using toolkit::kLightGrey;
using toolkit::kWhite;

// The rectangle with the two points as opposite corners.
ScreenRect spanned(const ScreenPoint& a, const ScreenPoint& b) {
    return ScreenRect{std::min(a.y, b.y), std::min(a.x, b.x), std::max(a.y, b.y),
                      std::max(a.x, b.x)};
}

int nearest(float v) {
    return static_cast<int>(std::lround(v));
}

void layOutPanels(const ScreenRect& area, const ScreenRect& titleRect, int stripTop,
                  const PanelGrid& grid, std::span<ScreenRect> plotRect) {
    int rows = 0, panels = 0;
    auto columnsOf = [&](int r) {
        if (!grid.nRows) return *grid.nPlot;
        if (!grid.nColPerRow) return 1;
        assert(static_cast<int>(grid.nColPerRow->size()) >= rows && "a column count per row");
        return (*grid.nColPerRow)[r];
    };
    if (grid.nRows) {
        rows = *grid.nRows;
        if (grid.nPlot) {
            panels = *grid.nPlot;
        } else {
            for (int r = 0; r < rows; ++r) panels += columnsOf(r);
        }
    } else if (grid.nPlot) {
        rows = 1;
        panels = *grid.nPlot;
    } else {
        FATAL_ERROR(
            "f-drawPlotEnvirons/Need an optional argument from set {nPlot, nRows, nColPerRow}");
    }
    assert(static_cast<int>(plotRect.size()) >= panels && "a rectangle per panel");
    assert((!grid.widths || static_cast<int>(grid.widths->size()) >= panels) &&
           "a width per panel");
    const float width = static_cast<float>(area.right - area.left + 1);
    const float rowHeight = static_cast<float>(stripTop - titleRect.bottom + 1) / rows;
    const int heading = graphicsState.current.lineSpacing;
    int k = 0;
    for (int r = 0; r < rows && k < panels; ++r) {
        const int columns = columnsOf(r);
        double rowWidths = 0.0;
        if (grid.widths)
            for (int j = 0; j < columns && k + j < panels; ++j) rowWidths += (*grid.widths)[k + j];
        float c = 0.0f;
        for (int j = 0; j < columns && k < panels; ++j, ++k) {
            const float f = grid.widths ? static_cast<float>((*grid.widths)[k] / rowWidths)
                                        : 1.0f / static_cast<float>(columns);
            ScreenRect& p = plotRect[k];
            p.left = area.left + nearest(width * c);
            p.right = area.left + nearest(width * (c + f));
            p.top = titleRect.bottom + nearest(static_cast<float>(r) * rowHeight);
            p.bottom = p.top + nearest(rowHeight);
            p.top += heading;
            c += f;
        }
    }
}

}  // namespace

void DRAWPLOTENVIRONS(const ScreenRect& area, std::span<PlotControl> plotCtrl, int nPlotCtrl,
                      std::string_view title, const PanelGrid& grid, std::span<ScreenRect> plotRect,
                      ScreenRect& titleRect, ScreenRect& sizeeRect) {
    if (static_cast<int>(plotCtrl.size()) < nPlotCtrl)
        FATAL_ERROR("f-drawPlotEnvirons/plotCtrl dim < nPlotCtrl");
    FNTSPC(graphicsState.smallSize);
    const auto& m = graphicsState.current;
    const int h = m.charh, w = m.charw, bw = m.charwb;

    SETBACKCOLOUR(kWhite);
    RECPLT(1, area);

    titleRect = area;
    titleRect.bottom = area.top + h + 3;
    SETBACKCOLOUR(kBlue);
    RECPLT(1, titleRect);
    BOXDEPTHEFFECT(titleRect, IOTOOLSLIB::BottomAndRightEdges, kBlack, -1);
    SETFORECOLOUR(kWhite);
    const int titleChars = std::max(0, std::min(NCHAR(title), (area.right - area.left) / bw - 1));
    TXTPOS(area.top + m.ascent + 2, area.left + bw, title, titleChars, 1);

    SETFORECOLOUR(colourTable.defaultForeground);
    SETBACKCOLOUR(kLightGrey);
    const ScreenRect strip{area.bottom - 2 * h, area.left, area.bottom, area.right - 2};
    RECPLT(1, strip);

    int left = area.left + 2 * w;
    for (int k = 0; k < nPlotCtrl; ++k) {
        PlotControl& control = plotCtrl[k];
        const int length = NCHAR(control.label);
        control.rect =
            ScreenRect{strip.top + h / 2, left, strip.top + h / 2 + h, left + (length + 2) * w};
        drawPlotControl(control);
        left = control.rect.right + 2 * w;
    }

    DRAWLINE(strip.top, strip.left, strip.top, strip.right);
    RECPLT(0, area);

    layOutPanels(area, titleRect, strip.top, grid, plotRect);

    sizeeRect = ScreenRect{area.bottom - (3 * w) / 2 + 2, area.right - (3 * w) / 2 + 2, area.bottom,
                           area.right};
    RECPLT(0, sizeeRect);
}

void drawPlotControl(const PlotControl& control) {
    const auto& m = graphicsState.current;
    SETBACKCOLOUR(kWhite);
    RECPLT(1, control.rect);
    TXTPOS(control.rect.top + m.ascent, control.rect.left + m.charw, control.label,
           NCHAR(control.label), 0);
    RECPLT(0, control.rect);
    BOXDEPTHEFFECT(control.rect, IOTOOLSLIB::TopAndLeftEdges, kWhite, 1);
    BOXDEPTHEFFECT(control.rect, IOTOOLSLIB::BottomAndRightEdges, kBlack, 1);
    BOXDEPTHEFFECT(control.rect, IOTOOLSLIB::BottomAndRightEdges, kBlack, 2);
}

void HANDLERESIZEEVENT(ScreenRect& rect) {
    PLTMDE(2);
    RECPLT(0, rect);
    // The corner follows the pointer while it stays right of and below the
    // top-left corner; elsewhere the last corner taken stays.
    auto follow = [&](const Event& e) {
        if (e.point.x <= rect.left || e.point.y <= rect.top) return;
        if (e.point.y == rect.bottom && e.point.x == rect.right) return;
        RECPLT(0, rect);
        rect.bottom = e.point.y;
        rect.right = e.point.x;
        RECPLT(0, rect);
    };
    ModalLoop drag;
    drag.onRelease([&](Event& e) {
            follow(e);
            return Step::Leave;
        })
        .onOther([&](Event& e) {
            follow(e);
            return Step::Stay;
        });
    drag.run();
    RECPLT(0, rect);
    PLTMDE(0);
    RESTORESCREENAREA();
}

void MYPLOTTYPE::RESIZEPLOT(const ScreenPoint& point, int& changed) {
    changed = 0;
    if (!detail::hasDataArea(*this) || !INSIDE(point, dataRect)) return;
    ScreenRect band{point.y, point.x, point.y, point.x};
    bool dragged = false;
    std::optional<ScreenPoint> release;
    ModalLoop drag;
    drag.onRelease([&](Event& e) {
            release = e.point;
            return Step::Leave;
        })
        .onOther([&](Event& e) {
            if (e.point == point) return Step::Stay;
            if (!dragged) {
                detail::hidePlotCursor(*this);
                PLTMDE(2);
                RECPLT(0, band);
                dragged = true;
            }
            RECPLT(0, band);
            band = spanned(point, e.point);
            RECPLT(0, band);
            return Step::Stay;
        });
    drag.run();
    if (!dragged) return;
    RECPLT(0, band);
    PLTMDE(0);
    if (!release || release->y == point.y || release->x == point.x) return;
    band = spanned(point, *release);

    // The band in the drawn range, kept within it.
    const PlotScaling& s = drawnScaling;
    const double xmin = std::max(s.xmin, s.xmin + (band.left - originColumn) / s.xscale);
    const double xmax = std::min(s.xmax, s.xmin + (band.right - originColumn) / s.xscale);
    const double ymin = std::max(s.ymin, s.ymin + (originRow - band.bottom) / s.yscale);
    const double ymax = std::min(s.ymax, s.ymin + (originRow - band.top) / s.yscale);
    // A band that keeps nothing of the range (along an edge of the data area)
    // zooms nothing.
    if (!(xmax > xmin) || !(ymax > ymin)) return;
    requestedScaling =
        PlotScaling{dataWidth / (xmax - xmin), dataHeight / (ymax - ymin), xmin, ymin, xmax, ymax};
    changed = -1;
}

}  // namespace PLOTUTILSMOD
