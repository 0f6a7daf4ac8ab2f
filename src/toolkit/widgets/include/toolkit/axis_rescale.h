// GPEDT: the "Rescale" dialog of an x-y plot. It edits the minimum, maximum
// and title of each axis and, on OK with valid ranges, recomputes the scales
// from the plot's axis lengths in pixels.
#pragma once

#include <string>
#include <vector>

#include "toolkit/axes.h"
#include "toolkit/screen_types.h"

// The titles' lengths are the widths of their fields. A field that is not a
// number is refused with an alert naming it and keeps its value.
void GPEDT(PlotScaling& scaling, std::string& xlabel, std::string& ylabel, int xlen, int ylen);

namespace toolkit {

// What the rescale boxes share (GPEDT's and the probability plot's): a box of
// fields with an OK box and a title strip, and its edit loop. A box draws
// itself, edits its fields and checks its values; the loop reads the events.
class RescaleBox {
  public:
    virtual ~RescaleBox() = default;

  protected:
    explicit RescaleBox(int fieldCount) : fieldAt_(fieldCount), widths_(fieldCount) {}

    // Draws the box at top_, left_ and sets its parts below, saving what it
    // covers first when save.
    virtual void draw(bool save) = 0;
    // Edits field k (from 0) from the press at point; true when what ended
    // the edit counts as a press where the edit left point.
    virtual bool edit(int k, ScreenPoint& point) = 0;
    // True when the values may be taken; a refusal says why.
    virtual bool accepted() = 0;

    // Draws the box and runs its loop: a press on OK, or Enter (or any key
    // while the pointer rests on OK, with anyKeyOnOk), takes the values when
    // they are accepted; a press in a field edits it; a press in the title
    // strip drags the box, drawn again where it is let go; a redraw event
    // draws it again in place. Puts back what the box covered; true when the
    // values were taken, false when nobody could answer.
    bool runEditLoop(bool anyKeyOnOk);

    int top_ = 0, left_ = 0;
    ScreenRect box_{}, titleStrip_{}, ok_{};
    std::vector<ScreenPoint> fieldAt_;
    std::vector<int> widths_;
};

}  // namespace toolkit
