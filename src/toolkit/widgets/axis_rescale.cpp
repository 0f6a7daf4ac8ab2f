// GPEDT.
//
// Layout (current font: h, a, w, wb, s; large font width Lw): the box R is
// 24 w wide and 18 h high, first placed at (H / 4, W - 24 w - Lw - 1); its
// title strip drags it. Rows of "X Axis" and "Y Axis" with Min, Max and Label
// fields at column R.left + 8 w; numbers are shown G14.7.
#include "toolkit/axis_rescale.h"

#include <algorithm>
#include <string>

#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/modal_loop.h"
#include "toolkit/text_boxes.h"
#include "toolkit/text_editor.h"
#include "toolkit/widget_groundwork.h"
#include "widget_metrics.h"

using namespace toolkit;
using namespace toolkit::detail;

namespace {

constexpr int kNumberWidth = 14;
constexpr std::size_t kWorkingLength = 80;

class RescaleDialog : public RescaleBox {
  public:
    RescaleDialog(PlotScaling& scaling, std::string& xlabel, std::string& ylabel, int xlen,
                  int ylen)
        : RescaleBox(kFields),
          scaling_(scaling),
          xlabel_(xlabel),
          ylabel_(ylabel),
          xlen_(xlen),
          ylen_(ylen) {
        const Metrics m = metrics();
        top_ = m.H / 4;
        left_ = m.W - 24 * m.w - MYGRAPHDATA::graphicsState.largeFont.charw - 1;
    }

    // Any key typed while the pointer rests on OK takes the values too.
    void run() { runEditLoop(true); }

  private:
    // The six fields in order: x min, x max, x title, y min, y max, y title.
    static constexpr int kFields = 6;
    static bool isTitle(int k) { return k == 2 || k == 5; }
    double& number(int k) {
        switch (k) {
            case 0:
                return scaling_.xmin;
            case 1:
                return scaling_.xmax;
            case 3:
                return scaling_.ymin;
            default:
                return scaling_.ymax;
        }
    }
    std::string& title(int k) { return k == 2 ? xlabel_ : ylabel_; }
    std::string fieldText(int k) {
        return isTitle(k) ? title(k) : textio::fieldG(number(k), kNumberWidth, 7);
    }

    void draw(bool save) override;
    bool edit(int k, ScreenPoint& point) override;
    bool accepted() override;

    PlotScaling& scaling_;
    std::string& xlabel_;
    std::string& ylabel_;
    int xlen_ = 0, ylen_ = 0;
};

void RescaleDialog::draw(bool save) {
    const Metrics m = metrics();
    box_ = ScreenRect{top_, left_, top_ + 18 * m.h, left_ + 24 * m.w};
    titleStrip_ = ScreenRect{box_.top + 2, box_.left + 2, box_.top + m.s + 2, box_.right - 2};
    if (save) SAVESCREENAREA(box_);
    RECPLT(1, box_);
    RECPLT(0, box_);
    TXTPOS(box_.top + 2 + m.a + m.h - m.s / 2, (box_.left + box_.right) / 2 - 3 * m.wb, "Rescale",
           7, 1);
    RECPLT(2, titleStrip_);

    const int x = box_.left + m.w;
    int y = box_.top + 3 * m.h;
    const char* const rowNames[] = {"Min", "Max", "Label"};
    for (int axis = 0; axis < 2; ++axis) {
        if (axis == 1) y += 2 * m.h;
        TXTPOS(y, x + 6 * m.w, axis == 0 ? "X Axis" : "Y Axis", 6, 1);
        for (int row = 0; row < 3; ++row) {
            y += 3 * m.h / 2;
            const int k = 3 * axis + row;
            TXTPOS(y, x, rowNames[row], static_cast<int>(std::string_view(rowNames[row]).size()),
                   0);
            fieldAt_[k] = ScreenPoint{y, x + 7 * m.w};
            widths_[k] = isTitle(k) ? static_cast<int>(title(k).size()) : kNumberWidth;
            TXTBOX(fieldAt_[k], fieldText(k), widths_[k]);
        }
    }
    ok_.top = y + m.s;
    ok_.bottom = ok_.top + m.s;
    ok_.left = (box_.left + box_.right - 3 * m.wb) / 2;
    ok_.right = ok_.left + 3 * m.wb;
    RECPLT(0, ok_);
    TXTPOS(ok_.top + m.h, ok_.left + m.wb / 2, "OK", 2, 1);
}

// Edits field k from the press at point; point is left where TXTEDT left it,
// and what ended the edit counts as a press there unless it was a redraw.
bool RescaleDialog::edit(int k, ScreenPoint& point) {
    // At least 80 characters; a longer title keeps its whole length.
    const std::string shown = fieldText(k);
    std::string work = textio::padTo(shown, std::max(shown.size(), kWorkingLength));
    int redraw = 0;
    TXTEDT(fieldAt_[k], point, work, widths_[k], 1, redraw);
    if (redraw != 0) {
        // The edit is discarded with the old screen.
        draw(false);
        return false;
    }
    if (isTitle(k)) {
        std::string& t = title(k);
        t = work.substr(0, t.size());
        return true;
    }
    double value = 0.0;
    if (textio::readFieldF(work, 0, work.size(), value)) {
        number(k) = value;
        return true;
    }
    const char* const names[] = {"X Min", "X Max", "", "Y Min", "Y Max"};
    ALERTDIALOG(std::string("Error in field: \"") + names[k] + "\"");
    TXTBOX(fieldAt_[k], fieldText(k), widths_[k]);
    return true;
}

bool RescaleDialog::accepted() {
    if (scaling_.xmin >= scaling_.xmax) {
        PROMPT("Xmax must exceed Xmin");
        return false;
    }
    if (scaling_.ymin >= scaling_.ymax) {
        PROMPT("Ymax must exceed Ymin");
        return false;
    }
    scaling_.xscale = xlen_ / (scaling_.xmax - scaling_.xmin);
    scaling_.yscale = ylen_ / (scaling_.ymax - scaling_.ymin);
    return true;
}

}  // namespace

bool toolkit::RescaleBox::runEditLoop(bool anyKeyOnOk) {
    draw(true);
    bool taken = false;
    const auto take = [&] {
        taken = accepted();
        return taken ? Step::Leave : Step::Stay;
    };
    ModalLoop loop(ModalLoop::Report::Text, "Rescale");
    loop.onKey([&](Event& e) {
            const bool ok = e.key == KeyCode::Enter || (anyKeyOnOk && INSIDE(e.point, ok_));
            return ok ? take() : Step::Stay;
        })
        .onClick([&](Event& e) {
            if (INSIDE(e.point, ok_)) return take();
            int k = 0;
            INBOX(e.point, static_cast<int>(fieldAt_.size()), fieldAt_, widths_, k);
            if (k > 0) {
                ScreenPoint point = e.point;
                // What ended the edit counts as a press there (a click on
                // another field goes straight into it).
                if (edit(k - 1, point)) loop.post(Event{EventCode::Click, point, 0});
            } else if (INSIDE(e.point, titleStrip_)) {
                int moved = 0;
                MOVESCROLL2(top_, left_, box_, e.point, moved);
                if (moved != 0) draw(true);
            }
            return Step::Stay;
        })
        .onRedraw([&](Event&) {
            draw(false);
            return Step::Stay;
        });
    loop.run();
    RESTORESCREENAREA();
    return taken;
}

void GPEDT(PlotScaling& scaling, std::string& xlabel, std::string& ylabel, int xlen, int ylen) {
    RescaleDialog dialog(scaling, xlabel, ylabel, xlen, ylen);
    dialog.run();
}
