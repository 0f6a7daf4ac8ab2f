#include "platform/keys.h"

namespace platform {

namespace {

struct TableKey {
    unsigned keysym;
    int code;
};

// The KeyCode table; keypad keys with Num Lock off count as their plain keys.
// Key symbols are the X11 standard's values.
constexpr TableKey kTable[] = {
    {keysym::BackSpace, KeyCode::Backspace},
    {keysym::Return, KeyCode::Enter},
    {keysym::KP_Enter, KeyCode::Enter},
    {keysym::KP_Separator, KeyCode::Enter},
    {keysym::Escape, KeyCode::Escape},
    {keysym::PageUp, KeyCode::PageUp},
    {0xff9a, KeyCode::PageUp},  // KP_Page_Up
    {keysym::PageDown, KeyCode::PageDown},
    {0xff9b, KeyCode::PageDown},  // KP_Page_Down
    {keysym::End, KeyCode::End},
    {0xff9c, KeyCode::End},  // KP_End
    {keysym::Home, KeyCode::Home},
    {0xff95, KeyCode::Home},  // KP_Home
    {keysym::Left, KeyCode::Left},
    {0xff96, KeyCode::Left},  // KP_Left
    {keysym::Up, KeyCode::Up},
    {0xff97, KeyCode::Up},  // KP_Up
    {keysym::Right, KeyCode::Right},
    {0xff98, KeyCode::Right},  // KP_Right
    {keysym::Down, KeyCode::Down},
    {0xff99, KeyCode::Down},  // KP_Down
    {keysym::Delete, KeyCode::Delete},
    {0xff9f, KeyCode::Delete},  // KP_Delete
    {keysym::F1, KeyCode::F1},
    {keysym::F1 + 1, KeyCode::F2},
    {keysym::F1 + 2, KeyCode::F3},
    {keysym::F1 + 3, KeyCode::F4},
    {keysym::F1 + 4, KeyCode::F5},
    {keysym::F1 + 5, KeyCode::F6},
    {keysym::F1 + 6, KeyCode::F7},
    {keysym::F1 + 7, KeyCode::F8},
    {keysym::F1 + 8, KeyCode::F9},
    {keysym::F1 + 9, KeyCode::F10},
    {keysym::F1 + 10, KeyCode::F11},
};

// The character below 256 that a key outside the table types, by X11's
// keysym-to-Unicode mapping (the one GDK applies); 0 for none or a larger one.
// Tab and its relatives are the caller's.
unsigned latin1Typed(unsigned k) {
    if ((k >= 0x20 && k <= 0x7e) || (k >= 0xa0 && k <= 0xff)) return k;  // Latin-1 itself
    if ((k & 0xff000000u) == 0x01000000u) {  // a directly encoded Unicode character
        const unsigned code = k & 0xffffffu;
        return code < 256 ? code : 0;
    }
    if (k >= 0xffaa && k <= 0xffb9) return k - 0xffaa + '*';  // keypad * + , - . / and digits
    switch (k) {
        case 0x0abd:  // decimalpoint
            return '.';
        case 0x0ba3:  // leftcaret
            return '<';
        case 0x0ba6:  // rightcaret
            return '>';
        case 0x0bc0:  // overbar
            return 0xaf;
        case 0x0bc6:  // underbar
            return '_';
        case 0xff0a:  // Linefeed
            return 10;
        case 0xff0b:  // Clear
            return 11;
        case 0xff80:  // KP_Space
            return ' ';
        case 0xffbd:  // KP_Equal
            return '=';
        default:
            return 0;
    }
}

RawEvent keyEvent(EventKind kind, int code = 0) {
    RawEvent e;
    e.kind = kind;
    e.key = code;
    return e;
}

}  // namespace

std::vector<RawEvent> translateKey(unsigned symbol, unsigned modifiers) {
    if (symbol == keysym::F12) return {keyEvent(EventKind::StopKey)};
    for (const TableKey& entry : kTable)
        if (entry.keysym == symbol) return {keyEvent(EventKind::Key, entry.code)};

    const bool letter = (symbol >= 'a' && symbol <= 'z') || (symbol >= 'A' && symbol <= 'Z');
    if (letter && (modifiers & modifier::Control))
        return {keyEvent(EventKind::Key, KeyCode::ctrl(static_cast<char>(symbol)))};

    unsigned code = latin1Typed(symbol);
    constexpr unsigned notTyping =
        modifier::Alt | modifier::Super | modifier::GdkSuper | modifier::GdkMeta;
    if (modifiers & notTyping) code = 0;
    if (symbol == keysym::Tab || symbol == keysym::ISO_Left_Tab || symbol == 0xff89 /* KP_Tab */)
        code = KeyCode::Tab;
    if (code > 0 && code < 256)
        return {keyEvent(EventKind::KeyNull), keyEvent(EventKind::Key, static_cast<int>(code))};
    return {keyEvent(EventKind::KeyNull)};
}

}  // namespace platform
