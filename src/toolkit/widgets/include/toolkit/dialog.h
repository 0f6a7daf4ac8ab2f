// The toolkit's one modal dialog and its radio buttons.
//
// GETDIALOG shows a framed box with a message of up to 15 lines ("&" starts a
// line), up to six radio buttons from a ButtonList ("Yes;No;") and an OK box;
// it returns the number of the chosen label (0 for the list ";"). Its buttons
// are those of radio_buttons.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/screen_types.h"

void GETDIALOG(std::string_view message, std::string_view buttons, float yfrac, float xfrac,
               int& choice);

namespace toolkit::detail {

// A choice box as GETDIALOG draws it, without its OK box, with the top-left
// corner near (Y, X) and kept inside the drawing area: the area under it saved
// (when the saved-area stack has room), a triple frame, the message lines
// (the message cut to maxMessage characters) and one radio button per label,
// the first one on. A message or ButtonList that breaks the dialog's rules
// ends the program.
struct ChoiceBox {
    ScreenRect box, inner;
    std::vector<ScreenPoint> buttons;  // text positions passed to BUTTON
    std::vector<std::string> labels;
    bool saved = false;
};
ChoiceBox drawChoiceBox(std::string_view message, std::string_view buttons, int Y, int X,
                        std::size_t maxMessage);

}  // namespace toolkit::detail
