// The menu-page engine on a page file written here: fields and buttons laid
// out, edited by scripted events and written back; the menu bars and their
// codes; and the page file's and the caller's faults.
#include "toolkit/menu_pages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "textio/host_path.h"
#include "toolkit/alerts.h"
#include "toolkit/graphics_state.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"

namespace {

using namespace testing_support;
namespace KeyCode = toolkit::KeyCode;

constexpr int kRecord = 80;

// A page file: the index (entry p the first record of page p, then one past
// the last page, then 0) and the pages' lines from record 3.
void writePageFile(const std::string& name, const std::vector<std::vector<std::string>>& pages,
                   int indexEntries = -1) {
    std::vector<std::int32_t> index(MenuPageIndexSize, 0);
    int record = 3;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        index[p] = record;
        record += static_cast<int>(pages[p].size());
    }
    index[pages.size()] = record;
    for (int k = 0; k < indexEntries; ++k) index[k] = 3;  // an index full of entries
    std::ofstream out(name, std::ios::binary);
    for (std::int32_t v : index) {
        const std::uint32_t u = static_cast<std::uint32_t>(v);
        const char bytes[4] = {static_cast<char>(u & 255), static_cast<char>((u >> 8) & 255),
                               static_cast<char>((u >> 16) & 255),
                               static_cast<char>((u >> 24) & 255)};
        out.write(bytes, 4);
    }
    for (const auto& page : pages)
        for (const auto& line : page) out << textio::padTo(line, kRecord);
}

// The 79 characters of record r of a page file.
std::string recordOf(const std::string& name, int r) {
    std::ifstream in(name, std::ios::binary);
    std::string bytes(kRecord, ' ');
    in.seekg(static_cast<std::streamoff>(r - 1) * kRecord);
    in.read(bytes.data(), kRecord);
    return std::string(textio::trimRight(bytes.substr(0, 79)));
}

// One call of the engine with its arrays.
struct Call {
    std::vector<int> nfield = std::vector<int>(8, 0);
    std::vector<std::string> texts = std::vector<std::string>(8, std::string(12, ' '));
    std::array<bool, 30> states{};
    int fieldCount = 0, firstField = 0;
    void run(const std::string& file, int page, const std::string& menu = "", int nbut = 0,
             bool stored = false) {
        BMREAD(file, page, nfield, texts, fieldCount, firstField, 8, menu, stored, states, nbut);
    }
};

class MenuPages : public HeadlessScreen {
  protected:
    // The large font: line y of content line k (from 1) under a titled bar,
    // and the x of column c.
    static int lineY(int k) { return 2 * font().h + 11 + k * (font().h + 3); }
    static int columnX(int c) { return 3 * font().w / 2 + (c - 1) * font().w; }
    // A point on the circle of the button at column c of line k (its text
    // position is one character right of the "b").
    static ScreenPoint onButton(int k, int x) {
        return ScreenPoint{lineY(k) - font().a + std::max(12, font().h) / 2, x};
    }
    toolkit_testing::TemporaryCurrentFolder folder_;
};

TEST_F(MenuPages, FieldEditedAndWrittenBackBetweenItsBrackets) {
    writePageFile("site.mnu", {{"&Site details", "Name <abcd> m3/s", "No fields here"}});
    Call call;
    call.fieldCount = 1;
    call.nfield[0] = 1;
    call.texts[0] = textio::padTo("Murray River", 12);
    // Editing starts in the field: clear it, type, leave by Exit (Ctrl+E).
    key(KeyCode::Escape);
    for (char c : std::string("Tweed")) key(c);
    key(KeyCode::ctrl('E'));
    call.run("site.mnu", 1);
    EXPECT_EQ(call.firstField, 0) << "Exit, the second label";
    EXPECT_EQ(call.fieldCount, 1) << "the field current at the end";
    EXPECT_EQ(call.nfield[0], 7) << "the field's start column";
    EXPECT_EQ(call.texts[0], textio::padTo("Twee", 12)) << "cut to the field's width";
    EXPECT_EQ(recordOf("site.mnu", 4), "Name <Twee> m3/s");
    EXPECT_EQ(recordOf("site.mnu", 5), "No fields here");

    // Flag 0 starts from the page's text; nobody answers: the choice 0.
    Call again;
    again.fieldCount = 1;
    again.run("site.mnu", 1);
    EXPECT_EQ(again.texts[0], textio::padTo("Twee", 12));
    EXPECT_EQ(again.firstField, 0);
}

TEST_F(MenuPages, ButtonsAsCheckBoxesAndRadioGroups) {
    writePageFile("buttons.mnu",
                  {{"&Options", "b1 Gauged  b2 Historical", "B3 LP3 b3 GEV", "Bob has b and b"}});
    // Line 1: "b1" at column 1 (text position x = 3w/2 + w), " Gauged  " then
    // "b2" whose text position lies 2w + 9w + w further.
    const int w = font().w;
    const int b1 = columnX(1) + w, b2 = b1 + 2 * w + 9 * w;
    const int lp3 = columnX(1) + w, gev = lp3 + 2 * w + 5 * w;
    click(onButton(1, b1).y, onButton(1, b1).x);
    click(onButton(1, b2).y, onButton(1, b2).x);
    click(onButton(2, gev).y, onButton(2, gev).x);
    key(KeyCode::ctrl('E'));
    Call call;
    call.run("buttons.mnu", 1, "", 4);
    EXPECT_EQ(call.fieldCount, 0) << "a click on a button leaves no field current";
    EXPECT_TRUE(call.states[0]);
    EXPECT_TRUE(call.states[1]) << "two groups of one: two check boxes";
    EXPECT_FALSE(call.states[2]) << "the other member of the radio group is cleared";
    EXPECT_TRUE(call.states[3]);
    EXPECT_EQ(recordOf("buttons.mnu", 4), "B1 Gauged  B2 Historical");
    EXPECT_EQ(recordOf("buttons.mnu", 5), "b3 LP3 B3 GEV");
    EXPECT_EQ(recordOf("buttons.mnu", 6), "Bob has b and b") << "no button: literal text";
    saveScreen("toolkit_menu_page");

    // The states as the caller keeps them.
    call.states = {};
    call.states[2] = true;
    call.firstField = 0;
    key(KeyCode::ctrl('E'));
    call.run("buttons.mnu", 1, "", 4, true);
    EXPECT_EQ(recordOf("buttons.mnu", 4), "b1 Gauged  b2 Historical");
    EXPECT_EQ(recordOf("buttons.mnu", 5), "B3 LP3 b3 GEV");
}

TEST_F(MenuPages, ButtonFaults) {
    writePageFile("faults.mnu", {{"B1 one B1 two"}, {"Bob at the end b"}});
    Call call;
    EXPECT_STOPS_WITH(call.run("faults.mnu", 1, "", 2), "f-setup_menu/Button group error");
    EXPECT_STOPS_WITH(call.run("faults.mnu", 2, "", 1),
                      "f-setup_menu/nbut exceeds number of buttons");
    EXPECT_STOPS_WITH(call.run("faults.mnu", 2, "", 31), "f-bmread/Too many buttons");
}

TEST_F(MenuPages, MenuBarsAndTheirCodes) {
    writePageFile("bars.mnu", {{"&Bars", "Text"}});
    struct Case {
        std::string menu;
        int key;
        int code;
        const char* why;
    } cases[] = {
        {"", KeyCode::ctrl('E'), 0, "blank: Quit and Exit, Exit returns 0"},
        {"?Save$S;Cancel$C", KeyCode::ctrl('S'), 0, "the first label named returns 0"},
        {"?Save$S;Cancel$C", KeyCode::ctrl('C'), -1, "the second -1"},
        {"Save$S;", KeyCode::ctrl('S'), 0, "a final ; adds no label"},
        {"|File;Open$O;Save$S|Edit;Copy$C", KeyCode::ctrl('C'), 201, "item 1 of menu 2"},
        {"|File$F;Open$O|Edit;Copy$C", KeyCode::ctrl('F'), 100, "a title by its own letter"},
    };
    for (const auto& c : cases) {
        key(c.key);
        Call call;
        call.run("bars.mnu", 1, c.menu);
        EXPECT_EQ(call.firstField, c.code) << c.why;
    }
    // Quit: at once without "?", after the question with it.
    key(KeyCode::ctrl('Q'));
    Call call;
    try {
        call.run("bars.mnu", 1, "Save");
        ADD_FAILURE() << "Quit returned";
    } catch (const Stopped& stop) {
        EXPECT_EQ(stop.status, 0);
    }
    key(KeyCode::ctrl('Q'));
    EXPECT_STOPS_WITH(call.run("bars.mnu", 1, "?Save"),
                      "No files will be saved. Do you want to exit?");

    EXPECT_STOPS_WITH(call.run("bars.mnu", 1, "A;B;C;D;E;F;G;H"), "f-setup_menu/nmx too small");
    EXPECT_STOPS_WITH(call.run("bars.mnu", 1, "A;B;C;D;E;F;G;"), "f-setup_menu/nmx too small");
    EXPECT_STOPS_WITH(call.run("bars.mnu", 1, std::string(21, 'L')),
                      "More than 20 characters in menu bar field");
    EXPECT_STOPS_WITH(
        call.run("bars.mnu", 1, "|File;" + std::string(101, 'i')),
        toolkit::detail::formatAlertText("More than 100 characters in menu bar field"));
}

TEST_F(MenuPages, TitleLineFooterAndPlainFields) {
    writePageFile("layout.mnu",
                  {{"&Page one", "Gauge <      >", "Site  <      >"}, {"Gauge <      >"}});
    // Field 1 shown plain, field 2 underlined: their texts move to the end.
    Call call;
    call.fieldCount = 2;
    call.nfield[0] = -1;
    call.nfield[1] = -2;
    call.texts[0] = textio::padTo("410001", 12);
    call.texts[1] = textio::padTo("Wagga", 12);
    call.run("layout.mnu", 1);
    EXPECT_EQ(call.texts[7], textio::padTo("410001", 12));
    EXPECT_EQ(call.texts[6], textio::padTo("Wagga", 12));
    EXPECT_EQ(pixel(lineY(2) + 1, columnX(8) + 2), kBlack) << "Wagga is underlined";
    EXPECT_EQ(pixel(lineY(1) + 1, columnX(8) + 2), kWhite) << "410001 is not";
    // Page 1 has a footer line on the window's last small line.
    auto footerInked = [] {
        for (int y = font().H - 14; y < font().H; ++y)
            for (int x = 1; x < 300; ++x)
                if (pixel(y, x) != kWhite) return true;
        return false;
    };
    EXPECT_TRUE(footerInked());

    // Page 2 starts its lines under the bar's labels, without a footer.
    Call second;
    second.run("layout.mnu", 2);
    const int y = font().h + 4 + font().h + 3;  // the labels' bottom, then one line
    EXPECT_EQ(pixel(y - font().a - 1, columnX(8)), kBlack) << "the field's box";
    EXPECT_FALSE(footerInked());
}

TEST_F(MenuPages, RedrawSetsThePageUpAgainAndAPositiveFirstFieldContinues) {
    writePageFile("redraw.mnu", {{"&Redraw", "Value <abcd>"}});
    Call call;
    call.fieldCount = 1;
    key(KeyCode::Escape);
    key('z');
    redraw();  // the edit is lost: flag 0 shows the page's text again
    key(KeyCode::ctrl('E'));
    call.run("redraw.mnu", 1);
    EXPECT_EQ(call.texts[0], textio::padTo("abcd", 12));
    EXPECT_EQ(recordOf("redraw.mnu", 4), "Value <abcd>");

    // Continuing: the page is not drawn again.
    HeadlessScreen::buffer().setPixel(400, 400, kBlack);
    call.firstField = 1;
    key(KeyCode::ctrl('E'));
    call.run("redraw.mnu", 1);
    EXPECT_EQ(pixel(400, 400), kBlack);
    EXPECT_EQ(call.firstField, 0);
}

TEST_F(MenuPages, FaultsOfThePageFileAndTheCall) {
    std::vector<std::string> long24(24, "line");
    writePageFile("file.mnu", {{"&One", "<ab>"}, long24});
    Call call;
    EXPECT_STOPS_WITH(call.run("nofile.mnu", 1), "f-bmread/failed to open menu file: nofile.mnu");
    EXPECT_STOPS_WITH(call.run("file.mnu", 0), "f-bmread/page number must be 1 or more");
    EXPECT_STOPS_WITH(call.run("file.mnu", 3), "f-bmread/page number too big");
    EXPECT_STOPS_WITH(
        call.run("file.mnu", 2),
        toolkit::detail::formatAlertText("f-bmread/More than 23 lines encountered in menu page"));
    call.fieldCount = 1;
    call.nfield[0] = 3;
    EXPECT_STOPS_WITH(call.run("file.mnu", 1),
                      "f-mread/Illegal nfield value of  3 for  1 th field");
    call.nfield[0] = 1;
    call.firstField = -2;
    EXPECT_STOPS_WITH(
        call.run("file.mnu", 1),
        toolkit::detail::formatAlertText("f-edit_menu/first_field > max number of boxes"));

    writePageFile("open.mnu", {{"Value <ab"}});
    Call open;
    EXPECT_STOPS_WITH(open.run("open.mnu", 1), "f-setup_menu/Unclosed text field");
    // Every index entry in use: the last page would have no end.
    writePageFile("full.mnu", {{"Line"}}, MenuPageIndexSize);
    EXPECT_STOPS_WITH(open.run("full.mnu", 1),
                      toolkit::detail::formatAlertText(
                          "f-pagescan/Page index has no end: all 40 entries are in use"));
    std::array<int, 39> small{};
    int pages = 0;
    EXPECT_STOPS_WITH(PAGESCAN(pages, small, 39), "f-pagescan/npx dimension error");
}

}  // namespace
