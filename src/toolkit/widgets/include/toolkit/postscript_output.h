// The PostScript plot file: the output device "Save Postscript file" writes a
// plot as PostScript text instead of drawing it. Between POPEN and PCLOSE the
// drawing primitives (PLOT, TEXTM, RECPLT, DSHLIN, DRWCIRCLE) write here.
//
// The file "Postfile." with the first free three-digit extension: a header
// and prologue (the circle procedure and the font definitions), the page
// set-up, then path lines " x -y moveto|lineto" (window pixels as PostScript
// units, y negated), " stroke" after every 1400 path elements, and text as a
// gray line and a show line; " stroke" and " showpage" end it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "toolkit/graphics_state.h"
#include "toolkit/screen_types.h"

namespace MYGRAPHDATA {

struct PostScriptOutput {
    bool active = false;
    int pathElements = 0;       // path elements since the last stroke
    int grayLevel = 0;          // written before every text
    bool portrait = true;       // set by the device choice before DEVOPEN
    std::string baseName;       // 50 characters, "Postfile."
    std::string fileName;       // the base name with its extension
    std::FILE* file = nullptr;  // open whenever active
    // The screen metrics and font size in force at POPEN, put back by PCLOSE.
    FontMetricsSet savedSmall, savedLarge;
    int savedSize = 1;
};
extern PostScriptOutput postScriptOutput;

// The most path elements between two strokes.
inline constexpr int PostScriptPathLimit = 1400;

}  // namespace MYGRAPHDATA

// name (blank-padded) gets the first three-digit extension 000, 001, ... for
// which no file exists, written after its last non-blank character. False,
// after an alert and with name unchanged, when 000 to 999 all exist.
bool GETUNIQUEFILEEXTENSION(std::string& name);
void POPEN();
void PPLOT(int y, int x, int pen);
void PTEXTM(std::string_view text, int n, int bold);
void PCOLOR(int level);
void PDRWCIRCLE(int y, int x, int r, bool fill);
void PCLOSE();

namespace toolkit::detail {
// The text of a PostScript string literal: "(", ")" and "\" escaped.
std::string postScriptString(std::string_view text);
// The PostScript forms of DSHLIN and of RECPLT's modes 0 to 2 (a closed path,
// outlined, filled white or filled black).
void postScriptDashedLine(int y1, int x1, int y2, int x2);
void postScriptRectangle(int mode, const ScreenRect& r);
}  // namespace toolkit::detail
