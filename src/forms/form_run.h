// One run of the form manager: the working data that the page layout and the
// editing loop share (they are the run's own routines), with the layout in
// form_layout.cpp and the run and its editing loop in form_manager.cpp.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forms/form_files.h"
#include "forms/form_records.h"
#include "forms/page_scanner.h"
#include "forms/page_tables.h"
#include "toolkit/modal_loop.h"

namespace IOTOOLSLIB::detail {

// The small font's measures that the layout and the loop work in.
struct FormMeasures {
    int h = 0;   // character height
    int a = 0;   // ascent
    int w = 0;   // average character width
    int wb = 0;  // bold average character width
    int W = 0;   // drawing area
    int H = 0;
};

class FormManagerRun {
  public:
    FormManagerRun(FormRecord& form, std::span<ListRecord> lists, FormManagerFile& file);

    // --- layout -------------------------------------------------------------------------
    // Draws the page and rebuilds the page tables.
    void SETUPFORM();
    // Boxed field j (its position among the page's boxed fields, from 1).
    void DRAWTEXTFIELD(int j);
    // Push control k: pressed or raised, with its face and label or without.
    void DRAWCONTROL(int k, bool pressed, bool face);
    // A FieldActivity: editable, greyed or shown only.
    int ACTIVE(int j) const;
    bool ISCONTROLACTIVE(int rule) const;

    // --- editing ------------------------------------------------------------------------
    // One editing pass over the drawn page; true when it asks for another
    // layout and editing pass.
    bool EDITFORM();
    // Writes the page's field texts and button states into the compiled file.
    void writeBack();

    bool isDialog() const { return form_.formType == 1; }
    int background() const { return background_; }

  private:
    struct LineText;  // the static text of a line waiting to be drawn

    // Layout steps.
    void drawWindowFrame(const std::vector<std::string>& lines, bool& titleConsumed);
    void drawDialogFrame(const std::vector<std::string>& lines, bool& titleConsumed);
    void layOutTabs(int yt, int x, bool ownWidths);
    void drawTabs(int yt);
    void drawRule(int y) const;
    void drawLine(int line, int y, const std::string& text);
    void drawPageParts();
    void checkCounts();
    int columnX(int column) const;

    // Editing steps: each returns true when the pass ends (again set when it
    // asks for another pass).
    bool pressed(const ScreenPoint& point, bool& again);
    bool pressedFieldBoxOrTab(const ScreenPoint& point, bool& again);
    bool editField(int j, ScreenPoint press, bool& again);
    bool redrawNeeded(bool& again);
    int nextEditable(int j, int step) const;
    bool buttonsMatter() const;
    std::optional<ScreenPoint> firstPress();
    // The list box the wheel scrolls: the one under the pointer.
    ListRecord* listUnder(const ScreenPoint& point);
    // The list box the keys scroll: a page's only one, where no field of the
    // page can be edited (a page to read, as the text viewer).
    ListRecord* listForKeys();

    FormRecord& form_;
    std::span<ListRecord> lists_;
    FormManagerFile& file_;
    PageTables& tables_;
    PageScan scan_;
    FormMeasures m_;
    int background_ = 0;
    int boxedCount_ = 0;  // boxed fields of the page
    int pageWidth_ = 0;
    int pageLines_ = 0;
    int ruleLeft_ = 0, ruleRight_ = 0;
    int baseline_ = 0;         // the baseline the first line is drawn below
    bool openCorner_ = false;  // a 3-D box whose second corner has not come
    bool firstPass_ = true;
    std::string loopText_;  // what the editing loop reports when nobody answers
    // The event an inner editor left over, handled next by the editing loop.
    std::optional<toolkit::Event> next_;
};

}  // namespace IOTOOLSLIB::detail
