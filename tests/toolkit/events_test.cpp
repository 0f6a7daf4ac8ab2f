// Window events from the headless twin's scripted queue: keys through the
// same translation as the window's, mouse, redraws and the close box.
#include "toolkit/events.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "toolkit/device_table.h"
#include "toolkit/graphics_state.h"
#include "toolkit/support/headless_screen.h"

namespace {

using namespace testing_support;
using Events = HeadlessScreen;
namespace hl = platform::headless;
namespace ks = platform::keysym;
using platform::EventKind;

// The fields start at values NEXTEVENT should not produce, so a test can see which ones it wrote;
// key stays -12345 for mouse events.
struct Event {
    int type = -1;
    ScreenPoint position{-7, -7};
    int key = -12345;
};

// Reads one event from the headless queue; with nothing queued, it gives type 0.
Event next() {
    Event e;
    NEXTEVENT(e.type, e.position, e.key);
    return e;
}

TEST_F(Events, TableKeysGiveTheirCodesAndNoCharacter) {
    struct Row {
        unsigned keysym;
        int code;
    } rows[] = {
        {ks::BackSpace, 127}, {ks::Return, 150},    {ks::KP_Enter, 150}, {ks::KP_Separator, 150},
        {ks::Escape, 27},     {ks::PageUp, -66},    {ks::PageDown, -70}, {ks::End, 144},
        {ks::Home, 143},      {ks::Left, 138},      {ks::Up, 141},       {ks::Right, 140},
        {ks::Down, 142},      {ks::Delete, 127000}, {ks::F1, 26},        {ks::F1 + 1, 24},
        {ks::F1 + 2, 3},      {ks::F1 + 3, 22},     {ks::F1 + 4, -998},  {ks::F1 + 5, -999},
        {ks::F1 + 6, -1000},  {ks::F1 + 7, -1001},  {ks::F1 + 8, -1002}, {ks::F1 + 9, 0},
        {ks::F1 + 10, -1003},
    };
    // Type 2 is a key event. Each table key queues exactly one event carrying its fixed code, with
    // no character event after it. For example, Return and both keypad Enter keys give 150, Delete
    // gives 127000, and F10 gives 0.
    for (const Row& row : rows) {
        // Shift and Ctrl do not change the table's keys (Ctrl+Home is Home).
        for (unsigned mods : {0u, platform::modifier::Control | platform::modifier::Shift}) {
            hl::pressKey(row.keysym, mods);
            ASSERT_EQ(hl::pendingEvents(), 1u) << std::hex << row.keysym;
            const Event e = next();
            EXPECT_EQ(e.type, 2) << std::hex << row.keysym;
            EXPECT_EQ(e.key, row.code) << std::hex << row.keysym;
        }
    }
}

TEST_F(Events, TypedCharactersFollowANullEvent) {
    struct Row {
        unsigned keysym, modifiers;
        int code;
    } rows[] = {
        {ks::Tab, 0, 9},
        {ks::ISO_Left_Tab, platform::modifier::Shift, 9},
        {' ', 0, 32},
        {'C', platform::modifier::Shift, 67},
        {'c', 0, 99},
        {'7', 0, 55},
        {0xe9, 0, 0xe9},                       // e acute, Latin-1
        {'@', platform::modifier::AltGr, 64},  // AltGr is not Control
    };
    // Character keys come as two events: first type 0 with key 0, then type 2 carrying the
    // character's code, such as 99 for 'c' or 0xe9.
    for (const Row& row : rows) {
        hl::pressKey(row.keysym, row.modifiers);
        const Event first = next();
        EXPECT_EQ(first.type, 0);
        EXPECT_EQ(first.key, 0);
        const Event second = next();
        EXPECT_EQ(second.type, 2);
        EXPECT_EQ(second.key, row.code) << row.keysym;
    }
}

TEST_F(Events, CtrlLettersAreMinusTheUpperCaseCode) {
    for (unsigned letter : {'c', 'C', 'a', 'z'}) {
        hl::pressKey(letter, platform::modifier::Control);
        ASSERT_EQ(hl::pendingEvents(), 1u);
        const Event e = next();
        EXPECT_EQ(e.type, 2);
        // Lower-case letters are upper-cased by subtracting 32, so Ctrl+c and Ctrl+C both give
        // -67.
        const int upper = letter >= 'a' ? static_cast<int>(letter) - 32 : static_cast<int>(letter);
        EXPECT_EQ(e.key, -upper);
    }
}

TEST_F(Events, KeysWithoutACodeAreNullEvents) {
    for (unsigned keysym : {ks::Shift_L, ks::Control_L, ks::Alt_L, 0x20acu /* euro */}) {
        // Modifier keys on their own, and the euro keysym, queue one event each, and it has type 0
        // with key 0.
        hl::pressKey(keysym, 0);
        ASSERT_EQ(hl::pendingEvents(), 1u);
        const Event e = next();
        EXPECT_EQ(e.type, 0);
        EXPECT_EQ(e.key, 0);
    }
}

// Alt+F or Super+F in a field must not type "f" over its selected text.
TEST_F(Events, CharacterKeysWithAltOrSuperTypeNothing) {
    namespace mod = platform::modifier;
    for (unsigned mods :
         {mod::Alt, mod::Alt | mod::GdkMeta, mod::Super, mod::GdkSuper, mod::Alt | mod::Shift}) {
        for (unsigned keysym : {unsigned{'f'}, unsigned{'F'}, unsigned{'7'}, 0xe9u}) {
            hl::pressKey(keysym, mods);
            ASSERT_EQ(hl::pendingEvents(), 1u) << std::hex << keysym << " " << mods;
            const Event e = next();
            // Only the type is checked: each of these presses queues a single null event.
            EXPECT_EQ(e.type, 0) << std::hex << keysym << " " << mods;
        }
    }
    // The keys of the table still act with Alt held.
    hl::pressKey(ks::Return, mod::Alt);
    const Event enter = next();
    EXPECT_EQ(enter.type, 2);
    EXPECT_EQ(enter.key, 150);
}

TEST_F(Events, F12StopsTheProgram) {
    hl::pressKey(ks::F12, 0);
    // F12 never lets next() return; the ProgramStop carries status 0.
    try {
        next();
        ADD_FAILURE() << "F12 did not stop the program";
    } catch (const hl::ProgramStop& stop) {
        EXPECT_EQ(stop.status, 0);
    }
}

TEST_F(Events, MouseButtonsCarryTheirPositionAndWheelsTheLastOne) {
    hl::click(40, 50);
    hl::pushEvent({EventKind::RightDown, 60, 70});
    hl::pushEvent({EventKind::RightUp, 61, 71});
    hl::pushEvent({EventKind::Motion, 80, 90});
    hl::pushEvent({EventKind::WheelTowards, 5, 5});
    hl::pushEvent({EventKind::WheelAway, 5, 5});
    // hl::click queues a left press and release, types 1 and 3, and the right button gives 5 and
    // 6. Motion is type 0 but moves the position. The wheels, 7 and 8, report the last position,
    // 80,90, not their own 5,5.
    const struct {
        int type;
        ScreenPoint position;
    } expected[] = {{1, {40, 50}}, {3, {40, 50}}, {5, {60, 70}}, {6, {61, 71}},
                    {0, {80, 90}}, {7, {80, 90}}, {8, {80, 90}}};
    for (const auto& want : expected) {
        const Event e = next();
        EXPECT_EQ(e.type, want.type);
        EXPECT_EQ(e.position, want.position) << want.type;
        EXPECT_EQ(e.key, -12345) << "key is left as passed";
    }
}

TEST_F(Events, PeekWithNothingPendingReturnsTheLastPosition) {
    hl::click(12, 34);
    next();
    next();
    Event e;
    // With the queue empty, the peek gives type 0, keeps the position of the last event read, and
    // leaves key untouched.
    PEEKNEXTEVENT(e.type, e.position, e.key);
    EXPECT_EQ(e.type, 0);
    EXPECT_EQ(e.position, (ScreenPoint{12, 34}));
    EXPECT_EQ(e.key, -12345);
}

TEST_F(Events, TheFirstRedrawIsSwallowedAndLaterOnesArrive) {
    auto& gs = MYGRAPHDATA::graphicsState;
    gs.firstPaintDone = false;  // as when the program starts
    hl::pushEvent({EventKind::Resized, 0, 0, 0, 800, 600});
    // W and H follow the resize at once, but the resize itself reads as type 0.
    EXPECT_EQ(next().type, 0);
    EXPECT_EQ(gs.W, 800);
    EXPECT_EQ(gs.H, 600);
    EXPECT_EQ(next().type, 0);  // the first paint of the run
    hl::pushEvent({EventKind::Resized, 0, 0, 0, 900, 700});
    // A later resize gives type 0 for itself and then a type-4 redraw; deviceTable.width[1]
    // follows the new width.
    EXPECT_EQ(next().type, 0);
    EXPECT_EQ(next().type, 4);
    EXPECT_EQ(MYGRAPHDATA::deviceTable.width[1], 900);
    hl::pushEvent({EventKind::Restored});
    // A restore is handled like a later resize: type 0, then the redraw.
    EXPECT_EQ(next().type, 0);
    EXPECT_EQ(next().type, 4);
    EXPECT_EQ(next().type, 0);  // nothing more
}

TEST_F(Events, AMoveRedrawsOnlyWithOneCornerOffTheScreen) {
    const auto& gs = MYGRAPHDATA::graphicsState;
    hl::pushEvent({EventKind::Resized, 0, 0, 0, gs.W, gs.H});
    next();
    next();                                                    // the swallowed first paint
    hl::pushEvent({EventKind::Moved, 1080 - gs.H + 10, 100});  // bottom edge off the screen
    // A move that puts a corner off the screen gives type 0 and then a redraw; the move back
    // inside gives no redraw.
    EXPECT_EQ(next().type, 0);
    EXPECT_EQ(next().type, 4);
    hl::pushEvent({EventKind::Moved, 10, 100});  // back inside
    EXPECT_EQ(next().type, 0);
    EXPECT_EQ(next().type, 0);
}

TEST_F(Events, TheCloseBoxBeepsAndAsksTheQuitQuestion) {
    hl::pushEvent({EventKind::CloseRequest});
    // The close box asks the quit question, which in the headless run stops with the question's
    // text.
    EXPECT_STOPS_WITH(next(), "No files will be saved. Do you want to exit?");
    EXPECT_EQ(hl::beepCount(), 2);  // the close box, then the question's own beep
}

}  // namespace
