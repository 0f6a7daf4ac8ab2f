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
    {GDK_KEY_BackSpace, 127},
    {GDK_KEY_Return, 150},
    {GDK_KEY_KP_Enter, 150},
    {GDK_KEY_KP_Separator, 150},
    {GDK_KEY_Escape, 27},
    {GDK_KEY_Page_Up, -66},
    {GDK_KEY_KP_Page_Up, -66},
    {GDK_KEY_Page_Down, -70},
    {GDK_KEY_KP_Page_Down, -70},
    {GDK_KEY_End, 144},
    {GDK_KEY_KP_End, 144},
    {GDK_KEY_Home, 143},
    {GDK_KEY_KP_Home, 143},
    {GDK_KEY_Left, 138},
    {GDK_KEY_KP_Left, 138},
    {GDK_KEY_Up, 141},
    {GDK_KEY_KP_Up, 141},
    {GDK_KEY_Right, 140},
    {GDK_KEY_KP_Right, 140},
    {GDK_KEY_Down, 142},
    {GDK_KEY_KP_Down, 142},
    {GDK_KEY_Delete, 127000},
    {GDK_KEY_KP_Delete, 127000},
    {GDK_KEY_F1, 26},
    {GDK_KEY_F2, 24},
    {GDK_KEY_F3, 3},
    {GDK_KEY_F4, 22},
    {GDK_KEY_F5, -998},
    {GDK_KEY_F6, -999},
    {GDK_KEY_F7, -1000},
    {GDK_KEY_F8, -1001},
    {GDK_KEY_F9, -1002},
    {GDK_KEY_F10, 0},
    {GDK_KEY_F11, -1003},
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
        const int upper = (keysym >= 'a' && keysym <= 'z') ? static_cast<int>(keysym) - 32
                                                           : static_cast<int>(keysym);
        return {keyEvent(EventKind::Key, -upper)};
    }

    unsigned code = gdk_keyval_to_unicode(keysym);
    if (keysym == GDK_KEY_Tab || keysym == GDK_KEY_ISO_Left_Tab || keysym == GDK_KEY_KP_Tab)
        code = 9;
    if (code > 0 && code < 256)
        return {keyEvent(EventKind::KeyNull), keyEvent(EventKind::Key, static_cast<int>(code))};
    return {keyEvent(EventKind::KeyNull)};
}

}  // namespace platform
