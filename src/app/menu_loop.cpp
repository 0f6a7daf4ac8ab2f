/*
 * Runs a toolkit modal loop that copies each event into the shared event record and lets
 * CHECKMENUEVENT turn it into a menu and item. Any choice goes to choose, and the window is drawn
 * when choose asks for it or on a redraw event. FINISH follows once the loop ends.
 */
#include "menu_loop.h"

#include "forms/form_events.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"

namespace NIVRAGUIMOD::detail {

void runMenuLoop(const std::function<bool(int, int)>& choose, const std::function<void()>& draw) {
    using toolkit::Event;
    toolkit::ModalLoop loop;
    loop.first([&](Event& e) {
        IOTOOLSLIB::EventRecord& event = IOTOOLSLIB::currentEvent;
        event = {e.type, e.key, e.point.y, e.point.x};
        int menu = 0, item = 0;
        IOTOOLSLIB::CHECKMENUEVENT(event, menu, item);
        // Read before the action, whose own loops write the shared record.
        const bool redrawEvent = event.type == toolkit::EventCode::Redraw;
        // Menu 0 with item 0 means the event chose nothing.
        const bool chosen = menu != 0 || item != 0;
        if ((chosen && choose(menu, item)) || redrawEvent) draw();
        return toolkit::Step::Stay;
    });
    loop.run();
    FINISH();
}

}  // namespace NIVRAGUIMOD::detail
