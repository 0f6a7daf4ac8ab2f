// LOOKATFILE, LOOKATHELPFILE, SCROLLFILE.
//
// Layout (small font h, a, w; large font height HL): the text area A runs
// from one line under the menu bar to the window's edges less a character;
// the box B holds R rows of C characters. A vertical bar (squares of side HL:
// page up, line up, track, line down, page down) stands right of B when the
// lines do not fit, a horizontal one (page left, column left, track, column
// right, page right) under it when the 160 columns do not. Thumbs are drawn
// inverted, so that moving one is inverting it away and in again.
#include "toolkit/text_viewer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/drop_menus.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/screen_startup.h"
#include "toolkit/selection_list.h"
#include "toolkit/status_line.h"
#include "toolkit/system_services.h"
#include "toolkit/text.h"
#include "toolkit/text_printing.h"
#include "toolkit_state.h"

using namespace toolkit;
using MYGRAPHDATA::graphicsState;

namespace {

// Each line of the copy becomes one record of exactly this many bytes, so record i starts at byte
// (i - 1) * 160 and can be reached by a seek alone.
constexpr int kRecordLength = 160;
// Only the first 30 headings are listed; later lines starting with "&" still lose the "&" but get
// no contents entry.
constexpr int kContentsCapacity = 30;
// A name longer than this is not remembered, so a later call with reuse set copies that file
// again.
constexpr std::size_t kPreparedNameLength = 30;
// The save dialog's file and folder fields are this wide, and a joined path longer than this is
// refused.
constexpr std::size_t kSavePathLength = 60;
// The file number the copy is printed under.
constexpr int kPrintUnit = 93;
// Ctrl with a lower-case letter: some keyboards give Page Down and Page Up so.
constexpr int kPageDownLower = -'f', kPageUpLower = -'b';
// Symbols of the bars' squares.
constexpr int kPageLeft = 6, kColumnLeft = 5, kPageRight = 8, kColumnRight = 7;
constexpr int kPageUp = 10, kLineUp = 9, kPageDown = 12, kLineDown = 11;

// One viewer's copy and contents, kept from one call to the next.
struct ViewerCopy {
    // titleWidth is the width every contents title is padded to; the other members start empty
    // until copyIn fills them.
    explicit ViewerCopy(std::size_t width) : titleWidth(width) {}
    // Null until a copy has been made, and reset again if making one fails.
    std::unique_ptr<std::fstream> scratch;
    std::string lineBuffer = std::string(kRecordLength, ' ');
    // Number of records in the scratch copy, which is also the number of text lines read.
    int lineCount = 0;
    int contentsCount = 0;
    // One-based record numbers of the headings, in file order; only the first contentsCount
    // entries are meaningful.
    std::array<int, kContentsCapacity> contentsLines{};
    std::vector<std::string> contentsTitles;
    // Marks left by the contents list; they stay here between calls because the viewer only holds
    // a view of this array.
    std::array<int, kContentsCapacity> selected{};
    // The name of the file the copy was made of, when it is short enough to
    // be kept (30 characters).
    std::optional<std::string> preparedName;
    std::size_t titleWidth = 0;
};

// The file viewer's contents titles are 50 characters wide, the help viewer's 60.
ViewerCopy& fileViewer() {
    // Function-local statics live until resetTextViewers replaces them, which is what lets a later
    // call reuse the copy.
    static ViewerCopy v(50);
    return v;
}
ViewerCopy& helpViewer() {
    static ViewerCopy v(60);
    return v;
}

// A new scratch file in the system's temporary folder, unlinked at once so
// that it goes with the program.
std::unique_ptr<std::fstream> newScratch() {
    // mkstemp needs the trailing XXXXXX and replaces it in place inside the string's own buffer,
    // which gives the unique name used below.
    std::string path = (std::filesystem::temp_directory_path() / "nivra_view_XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0) return nullptr;
    // The descriptor is only used to reserve the name; the file is opened again as a stream for
    // reading and writing, and trunc empties it.
    close(fd);
    auto file = std::make_unique<std::fstream>(
        textio::hostPath(path), std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    std::error_code ignored;
    // On POSIX the stream opened above keeps working after the name is removed; a failure to
    // remove is ignored.
    std::filesystem::remove(path, ignored);
    if (!*file) return nullptr;
    return file;
}

// Copies the open file into a new scratch copy, headings without their "&".
bool copyIn(ViewerCopy& v, std::istream& in) {
    // Assigning replaces and closes any earlier copy before the new one is filled.
    v.scratch = newScratch();
    if (!v.scratch) return false;
    v.lineCount = 0;
    v.contentsCount = 0;
    // All 30 title slots are blanked, so titles from an earlier file cannot show through when this
    // one has fewer headings.
    v.contentsTitles.assign(kContentsCapacity, std::string(v.titleWidth, ' '));
    std::string line;
    while (std::getline(in, line)) {
        // Drops the carriage return of CRLF line endings, so it neither shows up nor counts
        // towards the record's width.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++v.lineCount;
        if (!line.empty() && line[0] == '&') {
            const std::string_view rest = std::string_view(line).substr(1);
            if (v.contentsCount < kContentsCapacity) {
                // lineCount has already been incremented, so the stored value is this heading's
                // one-based record number, the same numbering readRecord uses.
                v.contentsLines[v.contentsCount] = v.lineCount;
                v.contentsTitles[v.contentsCount] = textio::padTo(rest, v.titleWidth);
                ++v.contentsCount;
            }
            // The heading is shown without its "&"; the added space keeps its length, so "&Intro"
            // becomes "Intro ".
            line = std::string(rest) + ' ';
        }
        // Padding to a fixed width is what makes every record the same length, even for short or
        // empty lines.
        v.scratch->write(textio::padTo(line, kRecordLength).data(), kRecordLength);
    }
    // Flushing before the viewer seeks and reads on the same stream makes sure the written records
    // are there to be read back.
    v.scratch->flush();
    return true;
}

void show(ViewerCopy& v, std::string& title) {
    SCROLLFILE(*v.scratch, v.lineBuffer, v.lineCount, title, v.contentsCount, v.contentsLines,
               v.contentsTitles, kContentsCapacity, v.selected);
}

// The two viewers' one body: help says whether the file is a help text,
// which is looked for before it is read.
void lookAt(ViewerCopy& v, std::string_view fileName, std::string& title, bool reuse, bool help) {
    // The font size in use on entry is worked out by comparing character heights with the large
    // font, and it is put back once viewing ends.
    const int sizeOnEntry = graphicsState.current.charh == graphicsState.largeFont.charh
                                ? graphicsState.largeSize
                                : graphicsState.smallSize;
    const std::string name(textio::trimRight(fileName));
    // The existing copy is shown again only when reuse is asked for, a copy exists and the trimmed
    // name equals the remembered one; names over 30 characters are never remembered, so they
    // always fall through.
    if (!(reuse && v.scratch && v.preparedName == name)) {
        int progress = -1;
        MESSAGE("Preparing FileView", progress);
        // The old copy and name are dropped first, so a failure below leaves nothing stale for a
        // later reuse to match.
        v.scratch.reset();
        v.preparedName.reset();
        std::error_code error;
        // Only help files are checked for existence first; that alert text is cut to 160
        // characters.
        if (help && !std::filesystem::exists(textio::hostPath(name), error)) {
            ALERTDIALOG(("Cannot find file " + name).substr(0, kRecordLength));
            return;
        }
        std::ifstream in(textio::hostPath(name), std::ios::binary);
        // A file that cannot be opened and a scratch copy that cannot be created produce the same
        // alert.
        if (!in || !copyIn(v, in)) {
            ALERTDIALOG("Unable to open file " + name);
            return;
        }
        if (name.size() <= kPreparedNameLength) v.preparedName = name;
    }
    show(v, title);
    FNTSPC(sizeOnEntry);
}

// Keeps the state of one viewing session over the copy: top_ to last_ are the one-based records on
// screen, and first_ to lastColumn_ the one-based columns shown.
class Viewer {
  public:
    Viewer(std::iostream& scratch, std::string& lineBuffer, int lineCount, std::string& title,
           int contentsCount, std::span<const int> contentsLines,
           std::span<const std::string> contentsTitles, std::span<int> selected)
        : scratch_(scratch),
          buffer_(lineBuffer),
          n_(lineCount),
          title_(title),
          count_(contentsCount),
          lines_(contentsLines),
          titles_(contentsTitles),
          selected_(selected) {
        // current_ is the one-based index of the current heading, 0 without headings; highlighted_
        // is that heading's record, which drawRows shows on cyan.
        current_ = count_ > 0 ? 1 : 0;
        highlighted_ = count_ > 0 ? lines_[0] : 0;
    }

    void run();

  private:
    void fullDraw();
    void drawSquare(const ScreenRect& square, int symbol);
    void drawRows();
    void placeVerticalThumb();
    void placeHorizontalThumb();
    void readRecord(int i);
    Step handle(Event& e);
    bool menuChoice(int menu, int item);
    void saveCopy();
    void goToHeading();
    void scroll(const Event& e);

    std::iostream& scratch_;
    std::string& buffer_;
    int n_;
    std::string& title_;
    int count_;
    std::span<const int> lines_;
    std::span<const std::string> titles_;
    std::span<int> selected_;

    std::array<std::string, 2> menus_{textio::padTo("Option", 20), textio::padTo("View", 20)};
    std::array<std::string, 2> drops_{textio::padTo("Return$R;Print;Save as;Exit;", 40),
                                      textio::padTo("Next$N;Previous$P;Contents$C;", 40)};
    std::array<ScreenRect, 2> menuRects_{};
    // Set to 2 by fullDraw only when there are headings, so the View menu is offered only then.
    int menuCount_ = 1;

    // top_ survives a full redraw, so a resize keeps the reading position; first_ and lastColumn_
    // are reset to the first columns on each full draw.
    int top_ = 1, last_ = 0, first_ = 1, lastColumn_ = 0;
    int rows_ = 0, columns_ = 0;
    int current_ = 0, highlighted_ = 0;
    bool vertical_ = false, horizontal_ = false;
    ScreenRect area_, box_;
    ScreenRect pageUp_, lineUp_, lineDown_, pageDown_, vTrack_, vThumb_;
    ScreenRect pageLeft_, columnLeft_, columnRight_, pageRight_, hTrack_, hThumb_;
};

void Viewer::drawSquare(const ScreenRect& square, int symbol) {
    const int side = graphicsState.largeFont.charh;
    RECPLT(0, square);
    // The symbol is centred in its square and drawn three pixels smaller than the square's side.
    SYMBOL(symbol, (square.top + square.bottom) / 2, (square.left + square.right) / 2, side - 3);
}

// Redraws the whole window. It runs at start, on Redraw events, after printing and after Save as
// changes a report title.
void Viewer::fullDraw() {
    const int H = graphicsState.H, W = graphicsState.W;
    SETBACKCOLOUR(kLightGrey);
    RECPLT(1, ScreenRect{0, 0, H, W});
    FNTSPC(graphicsState.largeSize);
    menuCount_ = count_ > 0 ? 2 : 1;
    int barHeight = 0;
    DRWTOP(menuCount_, menus_, menuRects_, title_, barHeight);
    GETMENUKEYS(menuCount_, menus_, drops_);

    SETBACKCOLOUR(kWhite);
    // Blanking the buffer means a record that fails to read leaves spaces rather than an earlier
    // line.
    buffer_.assign(kRecordLength, ' ');
    const auto& s = graphicsState.smallFont;
    const int HL = graphicsState.largeFont.charh;
    area_ = ScreenRect{barHeight + s.charh + 1, s.charw + 1, H - s.charh - 2, W - s.charw - 2};
    FNTSPC(graphicsState.smallSize);
    // Columns that fit inside the area, less two. For example, an area 802 pixels wide with
    // 8-pixel characters gives 800 / 8 - 2 = 98.
    const int columnsAvailable = (area_.right - area_.left - 2) / s.charw - 2;
    const int rowsAvailable = (area_.bottom - area_.top - 2) / s.charh - 2;
    // A window too small for one row or column still shows one.
    columns_ = std::max(1, std::min(columnsAvailable, kRecordLength));
    // Rows are capped at one more than the line count, so a short file gets a box only slightly
    // taller than its text.
    rows_ = std::max(1, std::min(rowsAvailable, n_ + 1));
    // The box is one character taller and wider than the text it holds, which leaves half a
    // character of margin around the text.
    box_ = ScreenRect{area_.top, area_.left, area_.top + (rows_ + 1) * s.charh,
                      area_.left + (columns_ + 1) * s.charw};
    RECPLT(1, area_);
    RECPLT(0, box_);
    // last_ is worked out from the kept top_, so the lines shown stay the same across redraws.
    last_ = std::min(top_ + rows_ - 1, n_);

    // Both tests use the space available rather than the capped rows_ and columns_; the bars
    // appear when the text does not fit.
    vertical_ = rowsAvailable <= n_ + 1;
    horizontal_ = columnsAvailable <= kRecordLength;
    if (vertical_) {
        const int x0 = box_.right, x1 = box_.right + HL - 1;
        // With a horizontal bar below the box, the vertical bar runs one square further down, to
        // the bottom of that bar.
        const int end = horizontal_ ? box_.bottom + HL - 1 : box_.bottom;
        pageUp_ = ScreenRect{area_.top, x0, area_.top + HL - 1, x1};
        lineUp_ = ScreenRect{area_.top + HL, x0, area_.top + 2 * HL - 1, x1};
        pageDown_ = ScreenRect{end - HL + 1, x0, end, x1};
        lineDown_ = ScreenRect{end - 2 * HL + 1, x0, end - HL, x1};
        vTrack_ = ScreenRect{lineUp_.bottom + 1, x0, lineDown_.top - 1, x1};
        drawSquare(pageUp_, kPageUp);
        drawSquare(lineUp_, kLineUp);
        drawSquare(lineDown_, kLineDown);
        drawSquare(pageDown_, kPageDown);
        RECPLT(0, vTrack_);
        placeVerticalThumb();
    }
    if (horizontal_) {
        const int y0 = box_.bottom, y1 = box_.bottom + HL - 1;
        pageLeft_ = ScreenRect{y0, area_.left, y1, area_.left + HL - 1};
        columnLeft_ = ScreenRect{y0, area_.left + HL, y1, area_.left + 2 * HL - 1};
        pageRight_ = ScreenRect{y0, box_.right - HL + 1, y1, box_.right};
        columnRight_ = ScreenRect{y0, box_.right - 2 * HL + 1, y1, box_.right - HL};
        hTrack_ = ScreenRect{y0, columnLeft_.right + 1, y1, columnRight_.left - 1};
        drawSquare(pageLeft_, kPageLeft);
        drawSquare(columnLeft_, kColumnLeft);
        drawSquare(columnRight_, kColumnRight);
        drawSquare(pageRight_, kPageRight);
        RECPLT(0, hTrack_);
        // The horizontal thumb starts at the left of its track because the view is reset to column
        // 1 just below.
        hThumb_ = ScreenRect{hTrack_.top + 1, hTrack_.left + 1, hTrack_.bottom - 1,
                             hTrack_.left + 1 + HL - 3};
        RECPLT(2, hThumb_);
    }
    first_ = 1;
    lastColumn_ = columns_;
    drawRows();
}

// The thumb at the first line shown, or touching the bottom near the end.
void Viewer::placeVerticalThumb() {
    const int HL = graphicsState.largeFont.charh;
    // The thumb's position comes from top_ - 1 while at least top_ lines remain below the page,
    // and from last_ near the end so that it reaches the bottom. With n 100 and rows 20, top 1
    // gives k 0; top 60 with last 79 gives k 79.
    const int k = n_ - last_ >= top_ ? top_ - 1 : last_;
    // An empty file has no lines to divide the track by: the thumb stays on top.
    int thumbTop = n_ > 0 ? vTrack_.top + k * (vTrack_.bottom - vTrack_.top) / n_ : vTrack_.top;
    // Keeps the thumb at least one pixel inside the track's outline.
    thumbTop = std::max(thumbTop, vTrack_.top + 1);
    int thumbBottom = thumbTop + HL - 3;
    // A thumb that would cross the bottom edge is moved up, keeping its height of HL - 2 pixels.
    if (thumbBottom >= vTrack_.bottom) {
        thumbBottom = vTrack_.bottom - 1;
        thumbTop = thumbBottom - (HL - 3);
    }
    vThumb_ = ScreenRect{thumbTop, vTrack_.left + 2, thumbBottom, vTrack_.right - 1};
    RECPLT(2, vThumb_);
}

void Viewer::placeHorizontalThumb() {
    const int HL = graphicsState.largeFont.charh;
    // Same rule as the vertical thumb, measured over the 160 columns of a record.
    const int k = first_ <= kRecordLength - lastColumn_ ? first_ - 1 : lastColumn_;
    int left = hTrack_.left + k * (hTrack_.right - hTrack_.left) / kRecordLength;
    left = std::max(left, hTrack_.left + 1);
    int right = left + HL - 3;
    if (right >= hTrack_.right) {
        right = hTrack_.right - 1;
        left = right - (HL - 3);
    }
    hThumb_ = ScreenRect{hTrack_.top + 1, left, hTrack_.bottom - 1, right};
    RECPLT(2, hThumb_);
}

void Viewer::readRecord(int i) {
    // A read at end of file sets the stream's error flags, so they are cleared before the seek or
    // every later seek and read would fail.
    scratch_.clear();
    scratch_.seekg(static_cast<std::streamoff>(i - 1) * kRecordLength);
    scratch_.read(buffer_.data(), kRecordLength);
}

void Viewer::drawRows() {
    const auto& s = graphicsState.smallFont;
    for (int i = top_; i <= last_; ++i) {
        readRecord(i);
        // Places the text on row i - top_ of the box, one pixel below the font's ascent and half a
        // character in from the left.
        PLOT(box_.top + s.ascent + 1 + (i - top_) * s.charh, box_.left + s.charw / 2, 1);
        if (i == highlighted_) SETBACKCOLOUR(kCyan);
        // Text is shown from column first_, and at most columns_ characters are drawn.
        TEXTM(std::string_view(buffer_).substr(first_ - 1), columns_, 0);
        // The background goes back to the table's default so that only the heading's row is cyan.
        if (i == highlighted_) SETBACKCOLOUR(MYGRAPHDATA::colourTable.defaultBackground);
    }
}

void Viewer::goToHeading() {
    highlighted_ = lines_[current_ - 1];
    last_ = std::min(highlighted_ + rows_ - 1, n_);
    top_ = std::max(last_ - rows_, 0) + 1;
    drawRows();
    if (vertical_) {
        // Drawing the inverted thumb again erases it before it is placed anew.
        RECPLT(2, vThumb_);
        placeVerticalThumb();
    }
}

void Viewer::saveCopy() {
    FNTSPC(graphicsState.largeSize);
    std::string file(kSavePathLength, ' '), folder(kSavePathLength, ' ');
    MYSAVEFILEDIALOG("", "", file, folder);
    bool written = false;
    std::string path;
    if (!textio::trimRight(file).empty()) {
        // The trimmed folder and file names are joined as they stand, with nothing inserted
        // between them.
        path = std::string(textio::trimRight(folder)) + std::string(textio::trimRight(file));
        // A path cut short would name another file: it is refused instead.
        std::ofstream out;
        if (path.size() > kSavePathLength) {
            ALERTDIALOG("The name of the chosen file is too long:&" + path);
        } else if (out.open(textio::hostPath(path), std::ios::binary | std::ios::trunc); !out) {
            ALERTDIALOG("Unable to open file: " + path);
        } else {
            for (int i = 1; i <= n_; ++i) {
                readRecord(i);
                // Padding is trimmed away, so the saved file holds the text lines, without their
                // "&", each ending in a newline.
                out << textio::trimRight(buffer_) << '\n';
            }
            written = true;
        }
    }
    FNTSPC(graphicsState.smallSize);
    // Only a title starting with "Report file" is rewritten to name the saved path, and the window
    // is redrawn to show it.
    if (written && title_.rfind("Report file", 0) == 0) {
        title_ = "Report file " + path;
        fullDraw();
    }
}

// Acts on a menu choice; true when the viewer is to return.
bool Viewer::menuChoice(int menu, int item) {
    if (menu == 1) {
        switch (item) {
            case 1:
                RECPLT(1, area_);
                return true;
            case 2:
                // The scratch stream is lent to the printer as a direct-access unit, so it is read
                // back as 160-byte records; it is disconnected straight after.
                FILEUNITS::CONNECT(kPrintUnit, scratch_, FILEUNITS::Access::Direct);
                MYPRINTTEXTFILE(kPrintUnit, kRecordLength, n_);
                FILEUNITS::DISCONNECT(kPrintUnit);
                // Printing switches fonts and surfaces, so the viewer is drawn again from scratch.
                fullDraw();
                break;
            case 3:
                saveCopy();
                break;
            case 4:
                // If the quit dialog returns, the viewer carries on.
                QUITDIALOG();
                break;
            default:
                break;
        }
        return false;
    }
    // The View menu does nothing when there are no headings, which also keeps the modulo below
    // from dividing by zero.
    if (menu != 2 || count_ == 0) return false;
    bool chosen = false;
    if (item == 1) {
        // Next wraps around: with 3 headings, 3 becomes 1.
        current_ = current_ % count_ + 1;
        chosen = true;
    } else if (item == 2) {
        // Previous wraps around the other way: 1 becomes count_.
        current_ = current_ > 1 ? current_ - 1 : count_;
        chosen = true;
    } else if (item == 3) {
        const auto& s = graphicsState.smallFont;
        // The list opens with nothing marked.
        int nSelected = 0;
        SCROLL2(10 * s.charh, 5 * s.charw, count_, "HELP Contents", titles_.first(count_), count_,
                selected_, nSelected, 1);
        // Each marked entry becomes the current heading in turn: the last wins.
        for (int k = 1; k <= count_; ++k) {
            // Marking only the heading that is already current changes nothing and causes no
            // redraw.
            if (selected_[k - 1] == 1 && k != current_) {
                current_ = k;
                chosen = true;
            }
        }
    }
    if (chosen) goToHeading();
    return false;
}

void Viewer::scroll(const Event& e) {
    // Rows, thumbs and columns are redrawn only when these starting values change.
    const int oldTop = top_, oldFirst = first_;
    const ScreenPoint& p = e.point;
    const bool click = e.type == EventCode::Click;
    auto pageDown = [&] {
        last_ = std::min(last_ + rows_ - 1, n_);
        top_ = std::max(last_ - rows_, 0) + 1;
    };
    auto pageUp = [&] {
        const int t = std::max(top_ - rows_, 0);
        top_ = t + 1;
        last_ = std::min(t + rows_, n_);
    };
    if (vertical_) {
        if (e.type == EventCode::WheelTowards) {
            // Both wheel directions move the page by two lines. Towards adds two to last_; away
            // sets top_ to top_ - 2, so top 10 becomes 8.
            last_ = std::min(last_ + 2, n_);
            top_ = std::max(last_ - rows_, 0) + 1;
        } else if (e.type == EventCode::WheelAway) {
            const int t = std::max(top_ - 3, 0);
            top_ = t + 1;
            last_ = std::min(t + rows_, n_);
        } else if (e.type == EventCode::Key &&
                   (e.key == KeyCode::PageDown || e.key == kPageDownLower)) {
            pageDown();
        } else if (e.type == EventCode::Key &&
                   (e.key == KeyCode::PageUp || e.key == kPageUpLower)) {
            pageUp();
        } else if (click && INSIDE(p, vTrack_)) {
            // A click in the track maps its height to a line and centres the page on it. On a
            // 200-pixel track over 1000 lines with 20 rows, a click 99 pixels down gives 100 *
            // 1000 / 200 - 10 = 490.
            top_ = ((p.y - vTrack_.top + 1) * n_) / (vTrack_.bottom - vTrack_.top + 1) - rows_ / 2;
            top_ = std::clamp(top_, 1, std::max(1, n_ - rows_ + 1));
            last_ = std::min(top_ + rows_ - 1, n_);
        } else if (click && INSIDE(p, pageDown_)) {
            pageDown();
        } else if (click && INSIDE(p, pageUp_)) {
            pageUp();
        } else if (click && INSIDE(p, lineUp_)) {
            top_ = std::max(top_ - 1, 1);
            last_ = std::min(top_ + rows_ - 1, n_);
        } else if (click && INSIDE(p, lineDown_)) {
            last_ = std::min(last_ + 1, n_);
            top_ = std::max(last_ - rows_, 0) + 1;
        }
    }
    // Horizontal scrolling is tried only for clicks that did not move the page vertically, so one
    // click never scrolls both ways.
    if (horizontal_ && click && top_ == oldTop) {
        if (INSIDE(p, hTrack_)) {
            // Works like the vertical track, over the 160 columns; the clamp below keeps the last
            // shown column at or before 160.
            first_ = ((p.x - hTrack_.left) * kRecordLength + kRecordLength) /
                         (hTrack_.right - hTrack_.left + 1) -
                     columns_ / 2;
            first_ = std::clamp(first_, 1, kRecordLength + 1 - columns_);
            lastColumn_ = first_ + columns_ - 1;
        } else if (INSIDE(p, pageRight_)) {
            // Page right overlaps by one column, and page left below does the same, mirroring page
            // down and page up.
            lastColumn_ = std::min(lastColumn_ + columns_ - 1, kRecordLength);
            first_ = std::max(lastColumn_ - columns_, 0) + 1;
        } else if (INSIDE(p, pageLeft_)) {
            const int t = std::max(first_ - columns_, 0);
            first_ = t + 1;
            lastColumn_ = std::min(t + columns_, kRecordLength);
        } else if (INSIDE(p, columnRight_)) {
            lastColumn_ = std::min(lastColumn_ + 1, kRecordLength);
            // At the right edge lastColumn_ stays at 160, so first_ does not change and nothing is
            // redrawn.
            first_ = lastColumn_ - columns_ + 1;
        } else if (INSIDE(p, columnLeft_)) {
            first_ = std::max(first_ - 1, 1);
            lastColumn_ = first_ + columns_ - 1;
        }
    }
    if (top_ != oldTop || first_ != oldFirst) drawRows();
    if (top_ != oldTop && vertical_) {
        RECPLT(2, vThumb_);
        placeVerticalThumb();
    }
    // first_ changes only through the horizontal bar, so there is a thumb to move whenever this
    // holds.
    if (first_ != oldFirst) {
        RECPLT(2, hThumb_);
        placeHorizontalThumb();
    }
}

Step Viewer::handle(Event& e) {
    if (e.type == EventCode::Redraw) {
        fullDraw();
        return Step::Stay;
    }
    // The event's fields are passed to GETDROPMENU, so scroll is given the event as it was before
    // that call.
    const Event seen = e;
    int menu = 0, item = 0;
    GETDROPMENU(e.type, e.key, e.point, menuCount_, menuRects_, drops_, menu, item);
    if (menu != 0) return menuChoice(menu, item) ? Step::Leave : Step::Stay;
    scroll(seen);
    return Step::Stay;
}

void Viewer::run() {
    fullDraw();
    // Save as may rewrite the title while the loop runs: it reports a copy.
    const std::string reported = title_;
    ModalLoop loop(ModalLoop::Report::Text, reported);
    auto handle = [this](Event& e) { return this->handle(e); };
    // Every kind of event goes to the same handler, which sorts them by type.
    loop.onClick(handle).onKey(handle).onRedraw(handle).onOther(handle);
    // Nobody to read it: the viewer returns as after Return.
    if (loop.run() == ModalLoop::Ending::Unanswered) RECPLT(1, area_);
}

}  // namespace

namespace toolkit::detail {
void resetTextViewers() {
    // Fresh viewers drop their scratch copies, which closes those streams, along with the
    // remembered names, so the next call always copies the file again.
    fileViewer() = ViewerCopy(50);
    helpViewer() = ViewerCopy(60);
}
const RegisteredReset textViewersReset{widgetLayerResets(), &resetTextViewers};
}  // namespace toolkit::detail

void LOOKATFILE(std::string_view fileName, std::string& title, bool reuse) {
    lookAt(fileViewer(), fileName, title, reuse, false);
}

void LOOKATHELPFILE(std::string_view fileName, std::string& title, bool reuse) {
    lookAt(helpViewer(), fileName, title, reuse, true);
}

void SCROLLFILE(std::iostream& scratch, std::string& lineBuffer, int lineCount, std::string& title,
                int contentsCount, std::span<const int> contentsLines,
                std::span<const std::string> contentsTitles, int contentsCapacity,
                std::span<int> selected) {
    // A negative count becomes 0 and one above the capacity is cut to it, so the viewer never
    // indexes past the heading arrays.
    const int count = std::clamp(contentsCount, 0, contentsCapacity);
    Viewer viewer(scratch, lineBuffer, lineCount, title, count, contentsLines, contentsTitles,
                  selected);
    viewer.run();
}
