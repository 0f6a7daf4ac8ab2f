// The page scanner: the lines of one form page turned into the markers they
// hold, each with its line and column, without drawing anything. The page
// layout draws from it, the write-back finds its fields and buttons with it,
// and a test of the shipped pages checks their counts with it.
//
// Grammar of a page line (columns from 1; only up to the last non-blank
// character; markers are case-sensitive):
//   "&" in column 1     a rule line (the first line of a page: its title line);
//                       nothing else of it is read
//   "{" ... "}"         a text field; the characters between are its stored
//                       text and its width; no marker is read inside it
//   "b"/"B" digit[digit] a button, off/on, of group 0 to 99
//   "#" ... "#"         a push control with its label between
//   "@"                 a 3-D box corner; pairs in page order, may span lines
//   "|Lis", "|Dro"      the top-left corner of a list or drop box; the next
//                       "|" on the line is its right edge
//   "|End"              the bottom of the last box opened in that column
// Every "|", "#", "@" and the words Lis, Dro and End after a "|" are drawn as
// blanks.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace IOTOOLSLIB {

enum class MarkerKind { TextField, Button, PushControl, ListBox, DropBox, BoxEnd, Corner3D };

struct PageMarker {
    MarkerKind kind;
    int line = 0;    // page line, from 1
    int column = 0;  // "{", the button letter, the opening "#" or "|", the "@"
    // The marker's number among those of its kind, in page order: field j,
    // button k, control k, box n (list and drop boxes counted together), the
    // corner's 3-D box; for a BoxEnd the box it closes.
    int number = 0;
    // TextField: last column inside the braces (column + width).
    // Button: column of its last group digit.
    // PushControl: column of the closing "#", 0 when the line ends first.
    // ListBox, DropBox: column of the right-edge "|", 0 when none.
    int endColumn = 0;
    int width = 0;        // characters of a field; of a box (edge - corner - 3)
    int group = 0;        // Button
    bool on = false;      // Button: "B"
    bool second = false;  // Corner3D: the bottom-right corner of its pair
    std::string label{};  // PushControl: the characters between its "#"
};

struct PageScan {
    // Every page line as drawn where no marker stands: the marker characters
    // that show as blanks are blanks here.
    std::vector<std::string> shown;
    std::vector<bool> rule;           // by line - 1: the line begins with "&"
    std::vector<PageMarker> markers;  // in page order (line by line, left to right)
    // The first grammar fault as its fatal text ("" when none); the markers
    // stop where it was met, so a caller that walks them meets it in page order.
    std::string fault;

    int count(MarkerKind kind) const;
    int lists() const { return count(MarkerKind::ListBox) + count(MarkerKind::DropBox); }
    int threeDBoxes() const { return (count(MarkerKind::Corner3D) + 1) / 2; }
    // The markers of one line.
    std::vector<const PageMarker*> onLine(int line) const;
};

PageScan scanPage(std::span<const std::string> lines);

}  // namespace IOTOOLSLIB
