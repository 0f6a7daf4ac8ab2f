// A minimal application entry until the front end's own arrives: it keeps the
// empty window open, redrawing it when asked, until it is closed. Without a
// display there is no one to close it, so it returns at once.
#include "app/my_application.h"

#include "platform/session.h"
#include "toolkit/drawing.h"
#include "toolkit/events.h"

void MYAPPLICATION() {
    if (platform::isHeadless()) return;
    CLRSCR();
    int type = 0, key = 0;
    ScreenPoint position;
    for (;;) {
        NEXTEVENT(type, position, key);
        if (type == 4) CLRSCR();
    }
}
