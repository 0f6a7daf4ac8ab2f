// Key translation: an X key symbol with its modifiers becomes the program's
// KeyCode. By key symbol first (the table below), then Ctrl with a letter as
// minus the upper-case code (the Control modifier alone is tested: AltGr is
// not Control on X11 and types its character), then characters below 256;
// anything else gives no code. A character key with Alt or Super held types
// nothing: it is a shortcut of the desktop's, not text for a field.
#pragma once

#include <vector>

#include "platform/session.h"

namespace platform {

// The program's KeyCodes: what a key event carries (the toolkit names them
// once more as toolkit::KeyCode). Characters below 256 are their own code.
namespace KeyCode {
inline constexpr int Enter = 150, Tab = 9, Backspace = 127, Escape = 27, Delete = 127000;
inline constexpr int PageUp = -66, PageDown = -70, Home = 143, End = 144;
inline constexpr int Left = 138, Up = 141, Right = 140, Down = 142;
// The function keys; F1 to F4 are the one-line editor's undo, cut, copy and
// paste, F6 asks for an annotation while recording; F12 has no code (it stops
// the program).
inline constexpr int F1 = 26, F2 = 24, F3 = 3, F4 = 22, F5 = -998, F6 = -999, F7 = -1000,
                     F8 = -1001, F9 = -1002, F10 = 0, F11 = -1003;
// Ctrl with a letter: minus the upper-case letter's code.
constexpr int ctrl(char letter) {
    return -(letter >= 'a' && letter <= 'z' ? letter - ('a' - 'A') : letter);
}
}  // namespace KeyCode

// The X key symbols the table names (their values are the X11 standard's).
namespace keysym {
inline constexpr unsigned BackSpace = 0xff08, Tab = 0xff09, Return = 0xff0d, Escape = 0xff1b,
                          Delete = 0xffff, Home = 0xff50, Left = 0xff51, Up = 0xff52,
                          Right = 0xff53, Down = 0xff54, PageUp = 0xff55, PageDown = 0xff56,
                          End = 0xff57, KP_Enter = 0xff8d, KP_Separator = 0xffac, F1 = 0xffbe,
                          F12 = 0xffc9, ISO_Left_Tab = 0xfe20, Shift_L = 0xffe1, Control_L = 0xffe3,
                          Alt_L = 0xffe9;
}  // namespace keysym

// Modifier bits as X reports them.
namespace modifier {
inline constexpr unsigned Shift = 1u << 0, Control = 1u << 2, Alt = 1u << 3, Super = 1u << 6,
                          AltGr = 1u << 7;
// GDK's own bits for Super and Meta, which it adds beside the X modifier.
inline constexpr unsigned GdkSuper = 1u << 26, GdkMeta = 1u << 28;
}

// The events one key press gives: a table key, a Ctrl letter and F12 give one
// event; a typed character gives a null event and then the character (the
// order in which the system's key-down and character messages arrived);
// anything else one null event.
std::vector<RawEvent> translateKey(unsigned keysym, unsigned modifiers);

}  // namespace platform
