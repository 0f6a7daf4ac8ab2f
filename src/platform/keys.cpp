#include "platform/keys.h"

#include <gdk/gdk.h>

namespace platform {

namespace {

struct TableKey {
    unsigned keysym;
    int code;
};

// The KeyCode table; keypad keys with Num Lock off count as their plain keys.
constexpr TableKey kTable[] = {
    {GDK_KEY_BackSpace, KeyCode::Backspace},
    {GDK_KEY_Return, KeyCode::Enter},
    {GDK_KEY_KP_Enter, KeyCode::Enter},
    {GDK_KEY_KP_Separator, KeyCode::Enter},
    {GDK_KEY_Escape, KeyCode::Escape},
    {GDK_KEY_Page_Up, KeyCode::PageUp},
    {GDK_KEY_KP_Page_Up, KeyCode::PageUp},
    {GDK_KEY_Page_Down, KeyCode::PageDown},
    {GDK_KEY_KP_Page_Down, KeyCode::PageDown},
    {GDK_KEY_End, KeyCode::End},
    {GDK_KEY_KP_End, KeyCode::End},
    {GDK_KEY_Home, KeyCode::Home},
    {GDK_KEY_KP_Home, KeyCode::Home},
    {GDK_KEY_Left, KeyCode::Left},
    {GDK_KEY_KP_Left, KeyCode::Left},
    {GDK_KEY_Up, KeyCode::Up},
    {GDK_KEY_KP_Up, KeyCode::Up},
    {GDK_KEY_Right, KeyCode::Right},
    {GDK_KEY_KP_Right, KeyCode::Right},
    {GDK_KEY_Down, KeyCode::Down},
    {GDK_KEY_KP_Down, KeyCode::Down},
    {GDK_KEY_Delete, KeyCode::Delete},
    {GDK_KEY_KP_Delete, KeyCode::Delete},
    {GDK_KEY_F1, KeyCode::F1},
    {GDK_KEY_F2, KeyCode::F2},
    {GDK_KEY_F3, KeyCode::F3},
    {GDK_KEY_F4, KeyCode::F4},
    {GDK_KEY_F5, KeyCode::F5},
    {GDK_KEY_F6, KeyCode::F6},
    {GDK_KEY_F7, KeyCode::F7},
    {GDK_KEY_F8, KeyCode::F8},
    {GDK_KEY_F9, KeyCode::F9},
    {GDK_KEY_F10, KeyCode::F10},
    {GDK_KEY_F11, KeyCode::F11},
};

RawEvent keyEvent(EventKind kind, int code = 0) {
    RawEvent e;
    e.kind = kind;
    e.key = code;
    return e;
}

}  // namespace

std::vector<RawEvent> translateKey(unsigned keysym, unsigned modifiers) {
    if (keysym == GDK_KEY_F12) return {keyEvent(EventKind::StopKey)};
    for (const TableKey& entry : kTable)
        if (entry.keysym == keysym) return {keyEvent(EventKind::Key, entry.code)};

    const bool letter = (keysym >= 'a' && keysym <= 'z') || (keysym >= 'A' && keysym <= 'Z');
    if (letter && (modifiers & GDK_CONTROL_MASK)) {
        return {keyEvent(EventKind::Key, KeyCode::ctrl(static_cast<char>(keysym)))};
    }

    unsigned code = gdk_keyval_to_unicode(keysym);
    if (keysym == GDK_KEY_Tab || keysym == GDK_KEY_ISO_Left_Tab || keysym == GDK_KEY_KP_Tab)
        code = KeyCode::Tab;
    if (code > 0 && code < 256)
        return {keyEvent(EventKind::KeyNull), keyEvent(EventKind::Key, static_cast<int>(code))};
    return {keyEvent(EventKind::KeyNull)};
}

}  // namespace platform
