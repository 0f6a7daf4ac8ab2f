// ModalLoop: the fetch, the no-user policy and the dispatch of every modal
// widget.
#include "toolkit/modal_loop.h"

#include "platform/headless.h"
#include "platform/session.h"
#include "toolkit/events.h"
#include "toolkit/graphics_state.h"
#include "toolkit/widget_groundwork.h"
#include "widget_metrics.h"

namespace toolkit {

// True only when all four hold: no recorded events are playing back, the platform is headless, no
// headless events are pending and no redraw is pending. If any of them fails, fetch keeps the loop
// waiting for an event.
bool nobodyCanAnswer() {
    return !detail::playingBack() && platform::isHeadless() &&
           platform::headless::pendingEvents() == 0 && !MYGRAPHDATA::graphicsState.redrawPending;
}

ModalLoop::ModalLoop(Fetch fetch) : fetch_(fetch) {}
ModalLoop::ModalLoop(Report report, std::string_view text) : report_(report), text_(text) {}

ModalLoop& ModalLoop::onClick(Handler handler) {
    click_ = std::move(handler);
    return *this;
}
ModalLoop& ModalLoop::onKey(Handler handler) {
    key_ = std::move(handler);
    return *this;
}
ModalLoop& ModalLoop::onRelease(Handler handler) {
    release_ = std::move(handler);
    return *this;
}
ModalLoop& ModalLoop::onRedraw(Handler handler) {
    redraw_ = std::move(handler);
    return *this;
}
ModalLoop& ModalLoop::onOther(Handler handler) {
    other_ = std::move(handler);
    return *this;
}
ModalLoop& ModalLoop::first(Handler handler) {
    first_ = std::move(handler);
    return *this;
}

void ModalLoop::post(const Event& event) {
    posted_.push_back(event);
}

// Gives the same answer as nobodyCanAnswer. When that answer is true, it first reports the trimmed
// text through the platform, unless the report is Nothing.
bool ModalLoop::unanswered() {
    if (!nobodyCanAnswer()) return false;
    // Report::Lines passes '&' as the second argument; any other report passes '\0'.
    if (report_ != Report::Nothing)
        platform::reportModal(detail::trimmed(text_), report_ == Report::Lines ? '&' : '\0');
    return true;
}

// Peek mode reads a recorded event and never ends the loop. Otherwise the event is fetched even
// when nobody can answer, and false then makes run return Unanswered.
bool ModalLoop::fetch(Event& event) {
    if (fetch_ == Fetch::Peek) {
        detail::peekRecordedEvent(event.type, event.point, event.key);
        return true;
    }
    // Asked before the fetch, so that an event scripted last is still handled.
    const bool nobody = unanswered();
    NXTEVT(event.type, event.point, event.key);
    return !nobody;
}

// A handler set for the event's type takes the event. A type with no handler, or with an empty
// one, goes to onOther, and with no onOther the loop stays.
Step ModalLoop::dispatch(Event& event) {
    const Handler* own = nullptr;
    switch (event.type) {
        case EventCode::Click:
            own = &click_;
            break;
        case EventCode::Key:
            own = &key_;
            break;
        case EventCode::Release:
            own = &release_;
            break;
        case EventCode::Redraw:
            own = &redraw_;
            break;
        default:
            break;
    }
    if (own && *own) return (*own)(event);
    return other_ ? other_(event) : Step::Stay;
}

// Posted events come before any fetch, oldest first. Each event goes to the first handler and then
// to dispatch; a Leave from either returns Left, and a Leave from first skips dispatch.
ModalLoop::Ending ModalLoop::run() {
    for (;;) {
        Event event;
        if (!posted_.empty()) {
            event = posted_.front();
            posted_.pop_front();
        } else if (!fetch(event)) {
            return Ending::Unanswered;
        }
        if (first_ && first_(event) == Step::Leave) return Ending::Left;
        if (dispatch(event) == Step::Leave) return Ending::Left;
    }
}

}  // namespace toolkit
