// The modal loop under every widget: dispatch by event code, posted events,
// the first look, and what a loop does when nobody can answer it.
#include "toolkit/modal_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/support/headless_screen.h"
#include "toolkit/test_interface.h"
#include "toolkit/widget_groundwork.h"

namespace {

using namespace testing_support;
using toolkit::Event;
using toolkit::ModalLoop;
using toolkit::Step;
namespace EventCode = toolkit::EventCode;
namespace KeyCode = toolkit::KeyCode;

using ModalLoopTest = HeadlessScreen;

// Which handler saw which event type, in order.
struct Seen {
    std::string handler;
    int type;
    bool operator==(const Seen&) const = default;
};

ModalLoop::Handler recordAs(std::vector<Seen>& seen, const char* handler) {
    return [&seen, handler](Event& e) {
        seen.push_back({handler, e.type});
        return Step::Stay;
    };
}

// Each scripted input becomes events: the click gives a press and a release, redraw gives a null
// event and then the redraw, and the move arrives as a Nothing event.
TEST_F(ModalLoopTest, EachEventGoesToTheHandlerOfItsType) {
    click(10, 20);  // press and release
    key('a');
    redraw();  // a null event, then the redraw
    otherEvent(EventCode::RightDown, 30, 40);
    otherEvent(EventCode::WheelAway, 30, 40);
    move(5, 5);
    key(KeyCode::Enter);
    std::vector<Seen> seen;
    ModalLoop loop;
    loop.onClick(recordAs(seen, "click"))
        .onRelease(recordAs(seen, "release"))
        .onRedraw(recordAs(seen, "redraw"))
        .onOther(recordAs(seen, "other"))
        .onKey([&](Event& e) {
            seen.push_back({"key", e.type});
            // Only Enter leaves, so the loop reads every scripted event up to it and run reports
            // Left.
            return e.key == KeyCode::Enter ? Step::Leave : Step::Stay;
        });
    EXPECT_EQ(loop.run(), ModalLoop::Ending::Left);
    // Events with no handler of their own type fall to onOther: both null events, the right press
    // and the wheel.
    EXPECT_EQ(seen, (std::vector<Seen>{{"click", EventCode::Click},
                                       {"release", EventCode::Release},
                                       {"key", EventCode::Key},
                                       {"other", EventCode::Nothing},
                                       {"redraw", EventCode::Redraw},
                                       {"other", EventCode::RightDown},
                                       {"other", EventCode::WheelAway},
                                       {"other", EventCode::Nothing},
                                       {"key", EventCode::Key}}));
    // Nothing remains queued, since Enter was the last scripted event.
    EXPECT_EQ(pending(), 0u);

    // Without a handler of its own or for the others, an event is dropped.
    click(10, 20);
    key(KeyCode::Escape);
    seen.clear();
    ModalLoop keysOnly;
    keysOnly.onKey(recordAs(seen, "key"));
    // The press and release are read and dropped for lack of any handler. After Escape the script
    // is empty and nobody can answer, so run ends Unanswered instead of waiting.
    EXPECT_EQ(keysOnly.run(), ModalLoop::Ending::Unanswered);
    EXPECT_EQ(seen, (std::vector<Seen>{{"key", EventCode::Key}}));
}

TEST_F(ModalLoopTest, FirstSeesEveryEventAndMayChangeItOrLeave) {
    click(10, 20);
    key('q');
    std::vector<Seen> seen;
    ModalLoop loop;
    // first runs before the type handlers on every event, and its changes to e reach them. The
    // press, turned into Nothing, goes to onOther, and so does the release, which has no
    // onRelease.
    loop.first([&](Event& e) {
            // A press used up elsewhere (a menu title) leaves no click behind.
            if (e.type == EventCode::Click) e.type = EventCode::Nothing;
            // Leave from first ends the loop before the 'q' reaches onKey, which is why seen has
            // no key entry.
            return e.type == EventCode::Key && e.key == 'q' ? Step::Leave : Step::Stay;
        })
        .onClick(recordAs(seen, "click"))
        .onKey(recordAs(seen, "key"))
        .onOther(recordAs(seen, "other"));
    EXPECT_EQ(loop.run(), ModalLoop::Ending::Left);
    EXPECT_EQ(seen,
              (std::vector<Seen>{{"other", EventCode::Nothing}, {"other", EventCode::Release}}));
}

TEST_F(ModalLoopTest, PostedEventsComeFirstAndAreHandledEvenWithNobodyToAnswer) {
    key('b');
    std::string keys;
    ModalLoop loop;
    loop.onKey([&](Event& e) {
        keys += static_cast<char>(e.key);
        return Step::Stay;
    });
    // The posted 'a' is handled before the scripted 'b', giving "ab".
    loop.post(Event{EventCode::Key, {}, 'a'});
    EXPECT_EQ(loop.run(), ModalLoop::Ending::Unanswered);
    EXPECT_EQ(keys, "ab");

    keys.clear();
    // A posted event is still handled on a later run of the same loop, even with the script empty
    // and nobody to answer.
    loop.post(Event{EventCode::Key, {}, 'c'});
    EXPECT_EQ(loop.run(), ModalLoop::Ending::Unanswered);
    EXPECT_EQ(keys, "c");
}

TEST_F(ModalLoopTest, AnEventScriptedLastIsHandledBeforeTheLoopEnds) {
    move(3, 4);
    ScreenPoint seenAt{-1, -1};
    ModalLoop loop;
    loop.onOther([&](Event& e) {
        seenAt = e.point;
        return Step::Stay;
    });
    // Unanswered comes only after the last scripted event, here the move, has been dispatched.
    EXPECT_EQ(loop.run(), ModalLoop::Ending::Unanswered);
    EXPECT_EQ(seenAt, (ScreenPoint{3, 4}));
}

std::vector<int> observedTypes;
// Records the type of every event the toolkit reads, once installed through setEventObserver. It
// is cleared before each case below.
void observe(int type, const ScreenPoint&, int) {
    observedTypes.push_back(type);
}

// Nobody to answer: the text goes to the modal texts as given and to standard
// error, where a text of lines ("&" between them) is printed line by line; the
// twin's null event is read, so an observer sees the widget waiting.
TEST_F(ModalLoopTest, NobodyToAnswerReportsTheTextAndEndsTheLoop) {
    // The text holds one '&', so Report::Lines prints two lines on standard error while the modal
    // texts keep it whole.
    const std::string text = "Cannot read the data file.&Check its first record.";
    struct Case {
        ModalLoop::Report report;
        std::vector<std::string> modal;
        std::string standardError;
    } cases[] = {
        {ModalLoop::Report::Lines, {text}, "Cannot read the data file.\nCheck its first record.\n"},
        {ModalLoop::Report::Text, {text}, text + "\n"},
        {ModalLoop::Report::Nothing, {}, ""},
    };
    for (const auto& c : cases) {
        // Each case starts a fresh screen, so its modal texts are compared without the previous
        // case's.
        startScreen();
        observedTypes.clear();
        toolkit::test_interface::setEventObserver(&observe);
        ::testing::internal::CaptureStderr();
        // A loop made without a report writes nothing to either place and only ends Unanswered.
        ModalLoop loop =
            c.report == ModalLoop::Report::Nothing ? ModalLoop() : ModalLoop(c.report, text);
        const ModalLoop::Ending ending = loop.run();
        const std::string standardError = ::testing::internal::GetCapturedStderr();
        toolkit::test_interface::setEventObserver(nullptr);
        EXPECT_EQ(ending, ModalLoop::Ending::Unanswered);
        EXPECT_EQ(modalTexts(), c.modal);
        EXPECT_EQ(standardError, c.standardError);
        // In every case exactly one null event is read before the loop gives up.
        EXPECT_EQ(observedTypes, std::vector<int>{EventCode::Nothing});
    }
}

TEST_F(ModalLoopTest, UnansweredAsksWithoutReading) {
    ModalLoop loop(ModalLoop::Report::Text, "Name");
    key('x');
    // A pending key means the loop can be answered; unanswered only asks and leaves the key
    // queued.
    EXPECT_FALSE(loop.unanswered());
    EXPECT_EQ(pending(), 1u);
    EXPECT_TRUE(modalTexts().empty());
    startScreen();
    // After startScreen the key is gone, so unanswered is true and reports its text as a modal
    // text.
    EXPECT_TRUE(loop.unanswered());
    EXPECT_EQ(modalTexts(), std::vector<std::string>{"Name"});
    EXPECT_TRUE(toolkit::nobodyCanAnswer());
    redrawNow();
    // A redraw queued at once makes nobodyCanAnswer false again.
    EXPECT_FALSE(toolkit::nobodyCanAnswer()) << "a pending redraw is an answer to come";
}

TEST_F(ModalLoopTest, PeekNeverWaitsAndNeverEndsUnanswered) {
    std::vector<Seen> seen;
    // A peek loop hands a Nothing event to onOther when the queue is empty rather than waiting,
    // and the handler leaves.
    ModalLoop peek(ModalLoop::Fetch::Peek);
    peek.onClick([&](Event& e) {
            seen.push_back({"click", e.type});
            return Step::Leave;
        })
        .onOther([&](Event& e) {
            seen.push_back({"other", e.type});
            return Step::Leave;
        });
    EXPECT_EQ(peek.run(), ModalLoop::Ending::Left);
    // Only the press is queued, so the second run sees a Click.
    press(10, 10);
    EXPECT_EQ(peek.run(), ModalLoop::Ending::Left);
    EXPECT_EQ(seen,
              (std::vector<Seen>{{"other", EventCode::Nothing}, {"click", EventCode::Click}}));
    // Peek never reports, so no modal text appears even with nothing queued.
    EXPECT_TRUE(modalTexts().empty());
}

}  // namespace
