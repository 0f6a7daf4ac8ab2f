// The toolkit's named vocabulary: the event codes a loop receives, the modes
// of recording and playback, the key codes of key events, the fixed colours
// and the time a flashed button stays inverted. Widgets, forms and screens
// compare with these names, never with bare numbers.
#pragma once

#include "platform/keys.h"

namespace toolkit {

// EventCode: the type NXTEVT hands a loop.
namespace EventCode {
inline constexpr int Nothing = 0;  // timer, pointer motion, a key without a code
inline constexpr int Click = 1;    // left button down
inline constexpr int Key = 2;      // a key, its KeyCode in key
inline constexpr int Release = 3;  // left button up
inline constexpr int Redraw = 4;   // the window must be drawn again
inline constexpr int RightDown = 5, RightUp = 6;
inline constexpr int WheelTowards = 7, WheelAway = 8;  // towards the user, away
}  // namespace EventCode

// RecordingMode: the values of RecordPlaybackMode, the mode the event fetch
// runs in from start-up.
namespace RecordingMode {
inline constexpr int Recording = -1;   // live events, each written to the record file too
inline constexpr int Live = 0;         // live events alone
inline constexpr int PlayingBack = 1;  // the events of the record file in place of live ones
}  // namespace RecordingMode

// KeyCode: the key of a key event (Enter 150, Tab 9, ..., Ctrl+letter as minus
// the upper-case code), as the platform's key translation gives them.
namespace KeyCode = platform::KeyCode;

// The fixed colours used by name (ColourTable indices); the others of 1 to 28
// are picked by number from palettes, 29 and up are user colours.
inline constexpr int kWhite = 1, kBlack = 2, kRed = 3, kBlue = 4, kGreen = 5, kCyan = 6,
                     kMagenta = 7, kYellow = 8;
inline constexpr int kLightGrey = 9;     // 225: dialogs, grids
inline constexpr int kLightYellow = 18;  // 255, 255, 100: boxes that wait for nothing
inline constexpr int kGrey190 = 25, kGrey100 = 26;
inline constexpr int kGrey220 = 28;  // window forms

// Clock ticks (1/60 s) a clicked button or item stays inverted.
inline constexpr int kFlashTicks = 10;

}  // namespace toolkit
