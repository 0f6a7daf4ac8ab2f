// The PostScript plot file.
//
// Fonts: Courier 9 (small) and 12 (large), plain and bold, chosen by the
// current size and weight. While the file is open the toolkit's font metrics
// are the PostScript ones, so that layouts computed from them fit the page.
#include "toolkit/postscript_output.h"

#include <cstdio>
#include <filesystem>

#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/screen_startup.h"
#include "toolkit/text_boxes.h"
#include "toolkit_state.h"

namespace MYGRAPHDATA {
// The one plot file's state, shared by every routine below. While its file is nullptr, the
// plotting calls return without writing.
PostScriptOutput postScriptOutput;
namespace {
// Called through the widget layer's resets. It closes an open file without writing the trailer. It
// then returns every field to its default, active included, so PCLOSE will not restore the saved
// metrics afterwards.
void resetPostScriptOutput() {
    if (postScriptOutput.file) std::fclose(postScriptOutput.file);
    postScriptOutput = {};
}
const toolkit::detail::RegisteredReset postScriptReset{toolkit::detail::widgetLayerResets(),
                                                       &resetPostScriptOutput};
}  // namespace
}  // namespace MYGRAPHDATA

using namespace MYGRAPHDATA;

namespace {

// PTEXTM's limit on n. A larger n ends the program.
constexpr int kMaxText = 100;
// The highest three-digit suffix tried, so 000 to 999 gives 1000 candidate names.
constexpr int kLastExtension = 999;
// PostScript metrics: height, ascent, width, bold width.
constexpr FontMetricsSet kLargeMetrics{10, 8, 7, 7};
// Both sets take the place of the toolkit's metrics from POPEN to PCLOSE.
constexpr FontMetricsSet kSmallMetrics{8, 6, 5, 5};

// Written at the head of every file. circle takes line width, stroke gray, fill gray, x, y and
// radius from the stack, in the order PDRWCIRCLE pushes them. The four font procedures are the
// names PTEXTM writes before each show.
const char* const kPrologue[] = {
    "%! TERNOLD Postscript file",
    "/circle{%def",
    "   gsave",
    "      newpath 0 360 arc",
    "      gsave setgray fill grestore",
    "      setgray setlinewidth stroke",
    "   grestore",
    "} bind def",
    " /SmallFont",
    "  { findfont 9 scalefont setfont } def",
    " /LargeFont",
    "  { findfont 12 scalefont setfont } def",
    " /SmallPlain",
    "  { /Courier SmallFont } def",
    " /SmallBold",
    "  { /Courier-Bold SmallFont } def",
    " /LargePlain",
    "  { /Courier LargeFont } def",
    " /LargeBold",
    "  { /Courier-Bold LargeFont } def",
};

// Callers check that the file is open before calling this.
void writeLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), postScriptOutput.file);
    std::fputc('\n', postScriptOutput.file);
}

// Screen y grows down the page and PostScript y grows up, so y is negated. For example (y 10, x
// 30) writes "   30  -10 moveto".
void writePathPoint(int y, int x, const char* op) {
    std::fprintf(postScriptOutput.file, " %4d %4d %s\n", x, -y, op);
}

// Installs both sets before FNTSPC runs with the size that was current.
void useMetrics(const FontMetricsSet& small, const FontMetricsSet& large, int size) {
    graphicsState.smallFont = small;
    graphicsState.largeFont = large;
    FNTSPC(size);
}

}  // namespace

namespace toolkit::detail {

std::string postScriptString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace toolkit::detail

// Tries the trimmed stem plus 000, 001 and so on, and takes the first name with no existing file.
// The overload of exists with an error_code returns false on error, so a name that cannot be
// checked is taken as free. The result is padded back to the length the name had on entry. For
// example "plot      " (10 chars), when plot000 exists, becomes "plot001" padded to 10.
bool GETUNIQUEFILEEXTENSION(std::string& name) {
    const std::string stem(textio::trimRight(name));
    for (int k = 0; k <= kLastExtension; ++k) {
        char extension[16];
        std::snprintf(extension, sizeof extension, "%03d", k);
        const std::string candidate = stem + extension;
        std::error_code error;
        if (!std::filesystem::exists(textio::hostPath(candidate), error)) {
            name =
                candidate.size() < name.size() ? textio::padTo(candidate, name.size()) : candidate;
            return true;
        }
    }
    ALERTDIALOG("No free name for a plot file: " + stem + "000 to " + stem + "999 all exist");
    return false;
}

void POPEN() {
    PostScriptOutput& ps = postScriptOutput;
    // The base name is padded to 50, so the chosen name keeps that width.
    ps.fileName = textio::padTo(textio::trimRight(ps.baseName), 50);
    if (!GETUNIQUEFILEEXTENSION(ps.fileName)) return;
    const std::string path = textio::hostPath(ps.fileName);
    // Mode "wx" refuses to open a file that already exists, including one made since the name was
    // checked.
    ps.file = std::fopen(path.c_str(), "wx");
    if (!ps.file) {
        ALERTDIALOG("Unable to create the PostScript file " +
                    std::string(textio::trimRight(ps.fileName)));
        return;
    }
    for (const char* line : kPrologue) writeLine(line);
    // Portrait moves the origin 800 units up the page, so the negated screen y runs down from
    // there. Landscape translates and then rotates the axes 90 degrees.
    if (ps.portrait) {
        writeLine(" 20 800 translate");
    } else {
        writeLine(" 50 44 translate");
        writeLine(" 90 rotate");
    }
    writeLine(" newpath");
    ps.grayLevel = 0;
    ps.pathElements = 0;

    // Saved only once the file is open. Setting active tells PCLOSE there is something to restore.
    ps.savedSmall = graphicsState.smallFont;
    ps.savedLarge = graphicsState.largeFont;
    ps.savedSize = graphicsState.fontSize;
    useMetrics(kSmallMetrics, kLargeMetrics, ps.savedSize);
    ps.active = true;
}

// pen 1 starts a new subpath at the point and pen 0 draws a line to it. Any other pen ends the
// program, even with no file open. After PostScriptPathLimit elements, the path is stroked and the
// count starts again at 1, so no single path grows without bound.
void PPLOT(int y, int x, int pen) {
    PostScriptOutput& ps = postScriptOutput;
    if (pen != 0 && pen != 1) {
        PROMPT("f-pplot/Illegal pen_up value");
        toolkit::detail::endProgram(1);
    }
    if (!ps.file) return;
    if (pen == 1) {
        // A stroke before a moveto needs no repeat of the point, because the moveto starts the new
        // path itself.
        if (ps.pathElements < PostScriptPathLimit) {
            ++ps.pathElements;
        } else {
            writeLine(" stroke");
            ps.pathElements = 1;
        }
        writePathPoint(y, x, "moveto");
        return;
    }
    writePathPoint(y, x, "lineto");
    if (ps.pathElements < PostScriptPathLimit) {
        ++ps.pathElements;
    } else {
        // The path goes on from the same point after the stroke.
        writeLine(" stroke");
        ps.pathElements = 1;
        writePathPoint(y, x, "moveto");
    }
}

void PTEXTM(std::string_view text, int n, int bold) {
    PostScriptOutput& ps = postScriptOutput;
    // n is checked before the file. An oversize n ends the program even when no plot is open.
    if (n < 1) return;
    if (n > kMaxText) {
        PROMPT("f-ptextm/String > 100 chars");
        toolkit::detail::endProgram(1);
    }
    if (!ps.file) return;
    // The size is chosen by comparing character heights. With the PostScript sets installed, the
    // small height is 8.
    const bool small = graphicsState.current.charh == graphicsState.smallFont.charh;
    // Each name is ten characters, so the written line layout does not vary with the font.
    const char* font = small ? (bold != 0 ? "SmallBold " : "SmallPlain")
                             : (bold != 0 ? "LargeBold " : "LargePlain");
    // The text is cut or blank-padded to exactly n characters. For example "ab" with n 4 shows "ab
    // ".
    std::string shown(text.substr(0, std::min<std::size_t>(n, text.size())));
    shown.resize(n, ' ');
    // The gray level is written before every show, because PCOLOR only stores it.
    std::fprintf(ps.file, " %2d setgray\n", ps.grayLevel);
    writeLine(std::string(" ") + font + " (" + toolkit::detail::postScriptString(shown) + ") show");
}

// Only PTEXTM writes this level. Lines, rectangles and circles do not use it.
void PCOLOR(int level) {
    postScriptOutput.grayLevel = level;
}

// The outline is 1 unit wide and black. A filled circle is painted black inside and an unfilled
// one white.
void PDRWCIRCLE(int y, int x, int r, bool fill) {
    if (!postScriptOutput.file) return;
    std::fprintf(postScriptOutput.file, "1 0.0 %3.1f %4d %4d %4d circle\n", fill ? 0.0 : 1.0, x, -y,
                 r);
}

// Writes the stroke and page trailer. A failure from any earlier write also turns up here, through
// the flush, the error flag and the close.
void PCLOSE() {
    PostScriptOutput& ps = postScriptOutput;
    if (ps.file) {
        writeLine(" stroke");
        writeLine(" showpage");
        // A write that failed (a full disk) shows only here: the stream's
        // error flag and the close, which writes what the buffer held.
        const bool written = std::fflush(ps.file) == 0 && std::ferror(ps.file) == 0;
        const bool closed = std::fclose(ps.file) == 0;
        ps.file = nullptr;
        if (!written || !closed)
            ALERTDIALOG("Unable to create the PostScript file " +
                        std::string(textio::trimRight(ps.fileName)));
    }
    // active is false after a failed POPEN or a second PCLOSE, so metrics that were never saved
    // are not installed.
    if (ps.active) useMetrics(ps.savedSmall, ps.savedLarge, ps.savedSize);
    ps.active = false;
}

namespace toolkit::detail {

// The pending path is stroked first so the dash applies only to this segment. The closing moveto
// leaves the current point at the segment's end, so a following lineto from PPLOT continues from
// there.
void postScriptDashedLine(int y1, int x1, int y2, int x2) {
    if (!postScriptOutput.file) return;
    writeLine(" stroke");
    writeLine(" [3] 0 setdash");
    std::fprintf(postScriptOutput.file, "%5d%5d moveto\n", x1, -y1);
    std::fprintf(postScriptOutput.file, "%5d%5d lineto\n", x2, -y2);
    writeLine(" stroke");
    writeLine(" [] 0 setdash");
    std::fprintf(postScriptOutput.file, "%5d%5d moveto\n", x2, -y2);
}

// Mode 0 outlines the rectangle, 1 fills it white and 2 fills it black. Any other mode ends the
// program. Any pending path is stroked before the rectangle starts.
void postScriptRectangle(int mode, const ScreenRect& r) {
    if (mode < 0 || mode > 2) {
        PROMPT("f-precplt/Wrong mode");
        endProgram(1);
    }
    if (!postScriptOutput.file) return;
    writeLine(" stroke");
    writeLine(" newpath");
    writePathPoint(r.top, r.left, "moveto");
    writePathPoint(r.top, r.right, "lineto");
    writePathPoint(r.bottom, r.right, "lineto");
    writePathPoint(r.bottom, r.left, "lineto");
    if (mode == 0) {
        // The closed outline stays as the current path. Its five elements count toward the next
        // stroke.
        postScriptOutput.pathElements = 5;
        writeLine(" closepath");
        return;
    }
    writeLine(" closepath");
    writeLine(mode == 1 ? " 1 setgray" : " 0 setgray");
    writeLine(" fill");
    writeLine(" 0 setgray");
    // The fill consumed the path. This moveto gives later linetos a current point, and the count
    // restarts at 1.
    writePathPoint(r.top, r.left, "moveto");
    postScriptOutput.pathElements = 1;
}

}  // namespace toolkit::detail
