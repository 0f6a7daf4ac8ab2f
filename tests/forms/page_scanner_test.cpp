// The page scanner: markers with their lines and columns, the text shown
// between them, and the grammar's faults.
#include "forms/page_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace IOTOOLSLIB;

// One marker as "kind number line:column-endColumn" with what else it carries.
std::string describe(const PageMarker& m) {
    const auto place = std::to_string(m.number) + " " + std::to_string(m.line) + ":" +
                       std::to_string(m.column) + "-" + std::to_string(m.endColumn);
    // Each kind adds only what it carries: width for fields and boxes, group and on/off for
    // buttons, the label for push controls, and first or second for corners.
    switch (m.kind) {
        case MarkerKind::TextField:
            return "field " + place + " w" + std::to_string(m.width);
        case MarkerKind::Button:
            return "button " + place + " g" + std::to_string(m.group) + (m.on ? " on" : " off");
        case MarkerKind::PushControl:
            return "control " + place + " [" + m.label + "]";
        case MarkerKind::ListBox:
            return "list " + place + " w" + std::to_string(m.width);
        case MarkerKind::DropBox:
            return "drop " + place + " w" + std::to_string(m.width);
        case MarkerKind::BoxEnd:
            return "end " + place;
        case MarkerKind::Corner3D:
            return "corner " + place + (m.second ? " second" : " first");
    }
    // Reached only if kind holds a value outside the listed enumerators, so such a marker still
    // shows up as "?" in the comparison.
    return "?";
}

// Descriptions keep the scan's marker order, so the expectations check order as well as content.
std::vector<std::string> describeAll(const PageScan& scan) {
    std::vector<std::string> out;
    for (const PageMarker& m : scan.markers) out.push_back(describe(m));
    return out;
}

// why is printed with any failure, lines is the page, markers are the expected descriptions in
// order, and fault is the expected fault text, empty when the scan finishes.
struct Case {
    const char* why;
    std::vector<std::string> lines;
    std::vector<std::string> markers;
    std::string fault;
};

TEST(PageScanner, Cases) {
    const Case cases[] = {
        {"a word, a field of three characters, two toggle buttons and a push control",
         {"Name {abc} b1 B2 #OK#"},
         {"field 1 1:6-9 w3", "button 1 1:12-13 g1 off", "button 2 1:15-16 g2 on",
          "control 1 1:18-21 [OK]"},
         ""},
        {"a b last on its line, or not followed by a digit, is text",
         {"Pick b", "bx ab   b"},
         {},
         ""},
        {"two group digits; a third digit is text; 0 is a group",
         {"b12 Twelve b123 b0"},
         {"button 1 1:1-3 g12 off", "button 2 1:12-14 g12 off", "button 3 1:17-18 g0 off"},
         ""},
        {"nothing is a marker inside braces; an empty field has width 0",
         {"{#b1@|Lis} {}"},
         {"field 1 1:1-9 w8", "field 2 1:12-12 w0"},
         ""},
        {"a list box spans lines to its End; a drop box has its own edge",
         {"|Lis      |  |Dro   |", "|         |", "|End"},
         {"list 1 1:1-11 w7", "drop 2 1:14-21 w4", "end 1 3:1-0"},
         ""},
        {"a box without a closing bar on its line is 0 wide",
         {"|Lis", "|End |"},
         {"list 1 1:1-0 w0", "end 1 2:1-0"},
         ""},
        {"3-D corners pair in page order across lines; a third # opens a new control",
         {"@ #A# #B", "   @ @", "@"},
         {"corner 1 1:1-0 first", "control 1 1:3-5 [A]", "control 2 1:7-0 []",
          "corner 1 2:4-0 second", "corner 2 2:6-0 first", "corner 2 3:1-0 second"},
         ""},
        {"a rule line holds no markers", {"&Title b1 {x}", " {y}"}, {"field 1 2:2-3 w1"}, ""},
        {"a field left open stops the scan with its fault",
         {"b1 {ok}", "{open b2"},
         {"button 1 1:1-2 g1 off", "field 1 1:4-6 w2"},
         "f-setupForm/Unclosed text field"},
        {"an End where no box opened",
         {"|Lis  |", "  |End"},
         {"list 1 1:1-7 w3"},
         "f-setupForm/Unable to complete list box"},
        {"an End under a drop box",
         {"|Dro  |", "|End"},
         {"drop 1 1:1-7 w3"},
         "f-setupForm/Unexpected permanent list box found in form file"},
    };
    // Every case is scanned on its own, so markers and numbering never carry over from the case
    // before.
    for (const Case& c : cases) {
        const PageScan scan = scanPage(c.lines);
        EXPECT_EQ(describeAll(scan), c.markers) << c.why;
        EXPECT_EQ(scan.fault, c.fault) << c.why;
    }
}

// The bar, "Lis", the # signs, the @ and the closing bar of "|Lis #Go# @ x|" become blanks. The
// label and the plain text keep their columns, so the 14 characters shown match the 14 read.
TEST(PageScanner, ShownTextBlanksTheMarkerCharacters) {
    const std::vector<std::string> lines = {"|Lis #Go# @ x|", "&rule #", "|End {a|b}"};
    const PageScan scan = scanPage(lines);
    ASSERT_EQ(scan.shown.size(), 3u);
    EXPECT_EQ(scan.shown[0], "      Go    x ");
    EXPECT_EQ(scan.shown[1], "&rule #") << "a rule line is not scanned";
    EXPECT_EQ(scan.shown[2], "     {a|b}") << "field characters are the field's, not blanked";
    // Only the line starting with & is flagged as a rule line, and it is also the one line shown
    // unchanged.
    EXPECT_EQ(scan.rule, (std::vector<bool>{false, true, false}));
}

TEST(PageScanner, CountsAndLines) {
    const std::vector<std::string> lines = {"@ {a} b1 b1 #OK# #Cancel#", "|Dro |  @", "|Lis |",
                                            "|End"};
    const PageScan scan = scanPage(lines);
    EXPECT_EQ(scan.count(MarkerKind::TextField), 1);
    EXPECT_EQ(scan.count(MarkerKind::Button), 2);
    EXPECT_EQ(scan.count(MarkerKind::PushControl), 2);
    // lists() counts the drop box and the list box together, and the @ pair makes one 3-D box.
    EXPECT_EQ(scan.lists(), 2);
    EXPECT_EQ(scan.threeDBoxes(), 1);
    EXPECT_EQ(scan.onLine(2).size(), 2u);
    EXPECT_EQ(scan.onLine(4).front()->kind, MarkerKind::BoxEnd);
}

// Whatever a damaged form file holds, the scanner stays inside its lines.
TEST(PageScanner, MalformedLinesAreSafe) {
    // Box heads cut short, a lone b, bare #, { and }, runs of 300 bars or braces, and an empty
    // line, each scanned as a one-line page.
    const std::vector<std::string> lines = {"|",
                                            "|L",
                                            "|Li",
                                            "b",
                                            "B9",
                                            "#",
                                            "{",
                                            "}",
                                            "@@@",
                                            "|End",
                                            std::string(300, '|'),
                                            std::string(300, '{'),
                                            ""};
    for (const std::string& line : lines) {
        const std::vector<std::string> page = {line};
        const PageScan scan = scanPage(page);
        // Only the start column is held to 1 through the line's length. For the empty line this
        // passes only if no marker is found at all.
        for (const PageMarker& m : scan.markers) {
            EXPECT_GE(m.column, 1) << line;
            EXPECT_LE(m.column, static_cast<int>(line.size())) << line;
        }
    }
}

}  // namespace
