// The toolkit's one modal loop. Every widget that waits for the user runs on
// it (the choice dialog and the alerts, string entry, prompts and the outline
// drag, the one-line editor, selection lists, drop lists, the status line's
// Cancel check), and so do the forms' editing loop, list boxes and plot
// windows. It owns three things:
//
//   fetching   the next event through NXTEVT, so that recording and playback
//              see every event a loop reads (Fetch::Peek: without waiting, and
//              recorded whatever it is, for the status line's Cancel check);
//   no user    on the headless twin with no scripted event left (and not
//              playing back) nobody can answer: the loop reports its text to
//              headless::modalTexts() and standard error, reads the twin's
//              null event (so an event observer sees the widget waiting) and
//              ends as Ending::Unanswered; the widget keeps the answer it
//              stands on, its first choice. A run without a display always
//              ends by itself this way;
//   dispatch   each event to the handler of its EventCode; a handler returns
//              Step::Leave to end the loop.
//
// A loop in a few lines (a box that closes on OK or Enter and draws itself
// again after a redraw event):
//
//     toolkit::ModalLoop loop(toolkit::ModalLoop::Report::Lines, message);
//     loop.onClick([&](toolkit::Event& e) {
//             return INSIDE(e.point, ok) ? toolkit::Step::Leave : toolkit::Step::Stay;
//         })
//         .onKey([](toolkit::Event& e) {
//             return e.key == toolkit::KeyCode::Enter ? toolkit::Step::Leave : toolkit::Step::Stay;
//         })
//         .onRedraw([&](toolkit::Event&) {
//             draw();
//             return toolkit::Step::Stay;
//         });
//     if (loop.run() == toolkit::ModalLoop::Ending::Unanswered) { /* keep the default */ }
//
// A loop that must act before it reads (an editor that starts in its field)
// asks unanswered() first; a loop that hands an event back to itself (a key
// that an inner editor did not take, a synthetic first press) posts it.
#pragma once

#include <deque>
#include <functional>
#include <string_view>

#include "toolkit/screen_types.h"
#include "toolkit/vocabulary.h"

namespace toolkit {

// One event as NXTEVT hands it out: EventCode, position, KeyCode.
struct Event {
    int type = EventCode::Nothing;
    ScreenPoint point;
    int key = 0;
};

// What a handler tells the loop.
enum class Step { Stay, Leave };

class ModalLoop {
  public:
    enum class Fetch { Wait, Peek };
    // What a loop that nobody answers reports: nothing, its text as it is, or
    // its text with each "&" a line break on standard error.
    enum class Report { Nothing, Text, Lines };
    enum class Ending { Left, Unanswered };
    using Handler = std::function<Step(Event&)>;

    // A loop that reports nothing when nobody answers it.
    explicit ModalLoop(Fetch fetch = Fetch::Wait);
    // A waiting loop that reports text (which must outlive it).
    ModalLoop(Report report, std::string_view text);

    ModalLoop& onClick(Handler handler);
    ModalLoop& onKey(Handler handler);
    ModalLoop& onRelease(Handler handler);
    ModalLoop& onRedraw(Handler handler);
    // Every event whose type has no handler of its own (null events, the right
    // button, the wheel, and any of the above left without one); without it
    // such events are dropped.
    ModalLoop& onOther(Handler handler);
    // Sees every event first and may change it (a menu choice that used up a
    // press sets its type to Nothing) or leave.
    ModalLoop& first(Handler handler);

    // The next round takes this event before anything is fetched.
    void post(const Event& event);

    // Runs until a handler leaves (Ending::Left) or nobody can answer.
    Ending run();
    // For a widget that acts before it reads: true, with the text reported,
    // when nobody can answer.
    bool unanswered();

  private:
    bool fetch(Event& event);
    Step dispatch(Event& event);

    Fetch fetch_ = Fetch::Wait;
    Report report_ = Report::Nothing;
    std::string_view text_;
    Handler click_, key_, release_, redraw_, other_, first_;
    std::deque<Event> posted_;
};

// True when nobody can answer a modal loop: the headless twin, not playing
// back, no scripted event left and no redraw pending. A caller that would ask
// the same question again (a refused file name) stops asking then.
bool nobodyCanAnswer();

}  // namespace toolkit
