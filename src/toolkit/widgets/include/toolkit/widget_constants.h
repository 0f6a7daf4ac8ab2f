// The widget layer's constants, shared by the widgets that agree on them.
#pragma once

#include <cstddef>

namespace IOTOOLCONS {

// The most message lines a dialog box shows (maxtop) and the most labels of
// its ButtonList.
inline constexpr int MaxTitleLines = 15;
inline constexpr int MaxDialogLabels = 6;
// The message buffer of alerts and of the no-wait boxes, in characters.
inline constexpr std::size_t MessageLength = 350;
// The row a one-line editor hands back when Tab ended the editing.
inline constexpr int LeftByTab = -9999;

}  // namespace IOTOOLCONS
