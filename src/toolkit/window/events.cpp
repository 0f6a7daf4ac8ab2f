/*
 * Turns the platform's raw events into the toolkit's (type, position, key) triples. WINNEXTEVENT
 * first serves a pending redraw. Otherwise it pulls one raw event, maps input kinds to EventCodes
 * and passes window messages to windowProcedure, which may set redrawPending for the next call.
 * Every call leaves lastEventPosition equal to the position it returns, and events without a
 * pointer report that position. NXTEVT and peekRecordedEvent go through the widgets' recorder, and
 * NXTEVT also hands each event to the test observer when one is set.
 */
#include "toolkit/events.h"

#include "platform/session.h"
#include "toolkit/device_table.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/state_reset.h"
#include "toolkit/vocabulary.h"
#include "toolkit/window_hooks.h"
#include "toolkit/window_test_interface.h"

using namespace MYGRAPHDATA;
namespace EventCode = toolkit::EventCode;
namespace RecordingMode = toolkit::RecordingMode;

namespace {

// Called after each NXTEVT; the window layer's resets set it back to null.
toolkit::test_interface::EventObserver observer = nullptr;
const toolkit::detail::RegisteredReset eventObserverReset{toolkit::detail::windowLayerResets(),
                                                          [] { observer = nullptr; }};

// The window-sized output devices: printer, metafile and bitmap to the
// clipboard, metafile to a file.
constexpr int kWindowSizedDevices[] = {1, 2, 3, 5};

// A paint: the first of the run is swallowed (the application draws its first
// screen by itself); every later one is a redraw.
void paint(int& type) {
    GraphicsState& gs = graphicsState;
    // firstPaintDone is cleared by the drawing-state reset, so after a reset the next paint is
    // swallowed again.
    if (!gs.firstPaintDone) {
        gs.firstPaintDone = true;
        type = EventCode::Nothing;
        return;
    }
    // Device numbers start at 1, so entries 0, 1, 2 and 4 of the width and height arrays take the
    // current drawing size.
    for (int device : kWindowSizedDevices) {
        deviceTable.width[device - 1] = gs.W;
        deviceTable.height[device - 1] = gs.H;
    }
    type = EventCode::Redraw;
}

// What the system's window procedure does with the messages it is sent:
// size, restore and a move that puts one corner off the screen ask for a
// redraw at the next event call; the close box asks the quit question.
void windowProcedure(const platform::RawEvent& e) {
    GraphicsState& gs = graphicsState;
    switch (e.kind) {
        case platform::EventKind::Resized:
            // A resize also becomes the saved size.
            gs.W = gs.savedWidth = e.width;
            gs.H = gs.savedHeight = e.height;
            gs.redrawPending = true;
            break;
        case platform::EventKind::Restored:
            gs.redrawPending = true;
            break;
        case platform::EventKind::Moved: {
            // A redraw is asked only when exactly one of the two corners lies in screenRect; both
            // in or both out asks for nothing.
            const bool topLeftIn = INSIDE(ScreenPoint{e.y, e.x}, gs.screenRect);
            const bool bottomRightIn = INSIDE(ScreenPoint{e.y + gs.H, e.x + gs.W}, gs.screenRect);
            if (topLeftIn != bottomRightIn) gs.redrawPending = true;
            break;
        }
        case platform::EventKind::CloseRequest:
            BELL();
            // The quit question comes from the widgets' hooks; this path sets no event type of its
            // own.
            toolkit::windowHooks().quitQuestion();
            break;
        default:
            break;
    }
}

}  // namespace

void WINNEXTEVENT(int& type, ScreenPoint& position, int& key, bool peek) {
    GraphicsState& gs = graphicsState;
    // A pending redraw comes before any queued raw event and is reported at the last event
    // position; the raw queue is not read on this call.
    if (gs.redrawPending) {
        gs.redrawPending = false;
        position = gs.lastEventPosition;
        paint(type);
        gs.lastEventPosition = position;
        return;
    }
    // nextEvent gets !peek, so NEXTEVENT passes true and PEEKNEXTEVENT passes false.
    const std::optional<platform::RawEvent> event = platform::nextEvent(!peek);
    if (!event) {
        // With nothing pending: type 0 at the last position, and key left unchanged.
        type = EventCode::Nothing;
        position = gs.lastEventPosition;
        return;
    }
    const platform::RawEvent& e = *event;
    using platform::EventKind;
    switch (e.kind) {
        // Timer ticks become null events, so a waiting loop regains control while the user does
        // nothing.
        case EventKind::Timer:
            type = EventCode::Nothing;
            position = gs.lastEventPosition;
            break;
        // Motion yields a null event but still updates the position, so the pointer is tracked
        // without an event for the loop.
        case EventKind::Motion:
            type = EventCode::Nothing;
            position = ScreenPoint{e.y, e.x};
            break;
        case EventKind::LeftDown:
        case EventKind::LeftUp:
        case EventKind::RightDown:
        case EventKind::RightUp:
            type = e.kind == EventKind::LeftDown    ? EventCode::Click
                   : e.kind == EventKind::LeftUp    ? EventCode::Release
                   : e.kind == EventKind::RightDown ? EventCode::RightDown
                                                    : EventCode::RightUp;
            position = ScreenPoint{e.y, e.x};
            break;
        case EventKind::WheelTowards:
        case EventKind::WheelAway:
            type =
                e.kind == EventKind::WheelTowards ? EventCode::WheelTowards : EventCode::WheelAway;
            position = gs.lastEventPosition;
            break;
        case EventKind::Key:
            type = EventCode::Key;
            // key is written only for Key and KeyNull; every other kind leaves the caller's key as
            // it was.
            key = e.key;
            position = gs.lastEventPosition;
            break;
        case EventKind::KeyNull:
            type = EventCode::Nothing;
            key = 0;
            position = gs.lastEventPosition;
            break;
        case EventKind::StopKey:
            // FINISH does not return, so control never falls through into the default case.
            FINISH();
        default:
            // The window's own messages: no event for the loop, the pointer
            // where it was.
            type = EventCode::Nothing;
            position = gs.lastEventPosition;
            windowProcedure(e);
            break;
    }
    gs.lastEventPosition = position;
}

void NEXTEVENT(int& type, ScreenPoint& position, int& key) {
    WINNEXTEVENT(type, position, key, false);
}

void PEEKNEXTEVENT(int& type, ScreenPoint& position, int& key) {
    WINNEXTEVENT(type, position, key, true);
}

void NXTEVT(int& type, ScreenPoint& position, int& key) {
    const toolkit::Recorder& recorder = toolkit::windowHooks().recorder;
    // During playback no live event is read at all; the recorder supplies the whole triple.
    if (recorder.mode() == RecordingMode::PlayingBack) {
        recorder.replay(type, position, key);
    } else {
        NEXTEVENT(type, position, key);
        if (recorder.mode() == RecordingMode::Recording) recorder.record(type, position, key);
    }
    // The observer sees every event, whether live, recorded or played back.
    if (observer) observer(type, position, key);
}

namespace toolkit::detail {

void peekRecordedEvent(int& type, ScreenPoint& position, int& key) {
    const Recorder& recorder = windowHooks().recorder;
    if (recorder.mode() == RecordingMode::PlayingBack) {
        recorder.replay(type, position, key);
        return;
    }
    PEEKNEXTEVENT(type, position, key);
    // recordAlways writes even the null events from peeking, so a replay hands a modal loop the
    // same sequence it had.
    if (recorder.mode() == RecordingMode::Recording) recorder.recordAlways(type, position, key);
}

bool playingBack() {
    return windowHooks().recorder.mode() == RecordingMode::PlayingBack;
}

}  // namespace toolkit::detail

void toolkit::test_interface::setEventObserver(EventObserver o) {
    observer = o;
}
