// DRAWMENU, GETNODROPMENUKEYS, GETMENU, INMENU: the plain menu bar, on the
// drop menus' bar drawing, key table and lookup.
#include "toolkit/menu_bar.h"

#include <algorithm>
#include <vector>

#include "toolkit/alerts.h"
#include "toolkit/drawing.h"
#include "toolkit/drop_menus.h"
#include "toolkit/modal_loop.h"
#include "toolkit/screen_startup.h"

using namespace toolkit;

void DRAWMENU(int n, std::span<std::string> titles, std::span<ScreenRect> rects) {
    int barHeight = 0;
    DRWTOP(n, titles, rects, "", barHeight);
}

void GETNODROPMENUKEYS(int n, std::span<const std::string> titles) {
    if (n > IOTOOLSINC::MenuKeyEntries) FATAL_ERROR("f-getNoDropMenuKeys/Too many menu items");
    // Titles without drop lists: only each title's own letter is kept.
    const std::vector<std::string> noDrops(static_cast<std::size_t>(std::max(n, 0)));
    GETMENUKEYS(n, titles, noDrops);
}

void GETMENU(int type, int key, std::span<const ScreenRect> rects, int n, const ScreenPoint& point,
             int& item) {
    item = 0;
    if (type == EventCode::Click) {
        INMENU(n, rects, point, item);
    } else if (type == EventCode::Key && key < 0) {
        // The letter is the low eight bits of the Ctrl code.
        int menu = 0, entryItem = 0;
        KEYMENU(-((-key) & 0xFF), n, menu, entryItem);
        item = menu;
    }
}

void INMENU(int n, std::span<const ScreenRect> rects, const ScreenPoint& point, int& item) {
    item = 0;
    if (n == 0 || point.y < rects[0].top || point.y > rects[0].bottom) return;
    int current = detail::titleAt(n, rects, point);
    if (current == 0) return;
    RECPLT(2, rects[current - 1]);
    ScreenPoint released = point;
    // The highlight follows the pointer along the bar; nobody to answer lets go
    // off the bar.
    auto follow = [&](Event& e) {
        for (int k = 1; k <= n; ++k) {
            if (k != current && INSIDE(e.point, rects[k - 1])) {
                RECPLT(2, rects[current - 1]);
                current = k;
                RECPLT(2, rects[current - 1]);
                break;
            }
        }
        return Step::Stay;
    };
    ModalLoop loop;
    loop.onRelease([&](Event& e) {
            released = e.point;
            return Step::Leave;
        })
        .onOther(follow)
        .onClick(follow)
        .onKey(follow);
    const bool answered = loop.run() == ModalLoop::Ending::Left;
    RECPLT(2, rects[current - 1]);
    if (answered && INSIDE(released, rects[current - 1])) {
        MFLASH(kFlashTicks, rects[current - 1]);
        item = current;
    }
}
