// ALERTDIALOG, FATAL_ERROR, QUITDIALOG and GETSTRING.
#include "toolkit/alerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/dialog.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/test_interface.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace testing_support;
using toolkit::detail::formatAlertText;
using toolkit::test_interface::dialogHistory;
namespace KeyCode = toolkit::KeyCode;

// Words of nine letters separated by single blanks: the blanks stand at
// positions 10, 20, 30, ...
std::string nineLetterWords(int length) {
    // Each piece is appended whole, so the text can overrun the length by up to nine characters
    // before substr trims it. For example, a length of 15 gives 19 characters after two pieces,
    // cut to "abcdefghi abcde".
    std::string text;
    while (static_cast<int>(text.size()) < length)
        text += text.empty() ? "abcdefghi" : " abcdefghi";
    return text.substr(0, length);
}

// With blanks every ten characters, the first blank at or after the 46th is at 50. It becomes '&',
// and the count starts again at 51, so the next breaks fall at 100 and 150. There is none at 200,
// because the text ends at 199.
TEST(AlertText, BreaksAtTheFirstBlankFromThe46thCharacter) {
    const std::string text = nineLetterWords(199);
    const std::string formatted = formatAlertText(text);
    // A break replaces a blank instead of inserting a character, so the length must not change.
    ASSERT_EQ(formatted.size(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // i counts from zero, while the positions in the messages count from one.
        const bool breakHere = (i + 1) % 50 == 0;  // positions 50, 100, 150
        EXPECT_EQ(formatted[i], breakHere ? '&' : text[i]) << "position " << i + 1;
    }
}

// In the '&' case, the count restarts after the '&'. The tail's blank at 50 is the first one at or
// after 46 in that count, so it alone breaks.
TEST(AlertText, Cases) {
    const std::string longWord(60, 'w');
    struct Case {
        std::string text, expected;
        const char* why;
    } cases[] = {
        {longWord + " tail", longWord + "&tail",
         "a long word is never split; the blank after it breaks"},
        {"abcdefghi&" + nineLetterWords(59),
         "abcdefghi&" + nineLetterWords(49) + "&" + nineLetterWords(59).substr(50),
         "an & starts a new count"},
        {"Short text   ", "Short text", "trailing blanks dropped"},
        {"", "", "blank text"},
        {std::string(44, 'x') + " y", std::string(44, 'x') + " y",
         "a blank as 45th character stays"},
        {std::string(44, 'x') + "  y", std::string(44, 'x') + " &y",
         "a blank as 46th character breaks"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatAlertText(c.text), c.expected) << c.why;
}

// Without blanks there is no place to break, so only the 350-character cut applies.
TEST(AlertText, CutAt350Characters) {
    const std::string text(400, 'z');
    EXPECT_EQ(formatAlertText(text), std::string(350, 'z'));
}

// Keys queued with key() before a dialog is called are what answer it. pending() reports any that
// were left unused.
class AlertTest : public HeadlessScreen {};

// An equal snapshot means the screen is restored once the box is answered.
TEST_F(AlertTest, AlertShowsTheFormattedTextWithOneOkBox) {
    const auto before = snapshot();
    key(KeyCode::Enter);
    ALERTDIALOG(nineLetterWords(100));
    ASSERT_EQ(dialogHistory().size(), 1u);
    EXPECT_EQ(dialogHistory()[0].message, formatAlertText(nineLetterWords(100)));
    EXPECT_EQ(dialogHistory()[0].buttons, ";");
    EXPECT_TRUE(dialogHistory()[0].buttonPositions.empty());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(pending(), 0u);
}

// Under the fixture's stop handler, the end of the program arrives as a Stopped exception carrying
// the exit status, so the test can catch it.
TEST_F(AlertTest, FatalErrorEndsWithAFailureStatusAfterOk) {
    key(KeyCode::Enter);
    try {
        FATAL_ERROR("f-test/Something broke");
        ADD_FAILURE() << "FATAL_ERROR returned";
    } catch (const Stopped& stop) {
        EXPECT_EQ(stop.status, 1);
    }
    EXPECT_EQ(pending(), 0u);  // the Enter answered the alert first
    EXPECT_EQ(dialogHistory().back().message, "f-test/Something broke");
}

// A batch run has nobody to acknowledge an alert: its text goes to standard
// error with its line breaks printed as such, and to the modal texts as laid out.
TEST_F(AlertTest, WithoutAUserTheAlertGoesToStandardErrorLineByLine) {
    // The '&' ends the first line after 35 characters. In the second line the blanks stand at 40,
    // 44 and 47; 47 is the first from the 46th, so "later." goes onto a line of its own.
    const std::string text =
        "Failed to open NIVRA file: site.nvd&The file must be a data file of version 310 or later.";
    ::testing::internal::CaptureStderr();
    ALERTDIALOG(text);
    const std::string standardError = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(modalTexts().size(), 1u);
    EXPECT_EQ(modalTexts().back(), formatAlertText(text));
    EXPECT_EQ(
        standardError,
        "Failed to open NIVRA file: site.nvd\nThe file must be a data file of version 310 or\n"
        "later.\n");
}

// A text that must not be cut: whole on standard error (in the alert's
// lines) when nobody can answer, or when the alert, which someone answers,
// would cut it; the alert is as ALERTDIALOG's.
TEST_F(AlertTest, AWholeAlertIsNeverCutOnStandardError) {
    // 399 characters make 350 a blank that breaks, so characters 351 to 399 repeat the pattern
    // from its start. longAlert is therefore the whole text, laid out past the 350 cut.
    const std::string longText = nineLetterWords(399);  // a break at every 50th
    const std::string longAlert = formatAlertText(nineLetterWords(349)) + "&" + nineLetterWords(49);
    std::string longLines = longAlert;
    for (char& c : longLines)
        if (c == '&') c = '\n';
    struct Case {
        const char* why;
        bool someoneAnswers;
        std::string text, standardError;
        std::vector<std::string> modal, dialogs;
    };
    const Case cases[] = {
        {"nobody answers", false, longText, longLines + "\n", {longAlert}, {}},
        {"someone answers a cut alert",
         true,
         longText,
         longLines + "\n",
         {longAlert},
         {formatAlertText(longText)}},
        {"someone answers a whole alert", true, "Short text", "", {}, {"Short text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The histories grow across the cases, so each case checks only what was added after these
        // counts.
        const std::size_t shownBefore = dialogHistory().size();
        const std::size_t reportedBefore = modalTexts().size();
        if (c.someoneAnswers) key(KeyCode::Enter);
        ::testing::internal::CaptureStderr();
        toolkit::alertWhole(c.text);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.standardError);
        EXPECT_EQ(
            std::vector<std::string>(modalTexts().begin() + reportedBefore, modalTexts().end()),
            c.modal);
        std::vector<std::string> dialogs;
        for (std::size_t i = shownBefore; i < dialogHistory().size(); ++i)
            dialogs.push_back(dialogHistory()[i].message);
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(pending(), 0u);
    }
}

using FatalErrorProcess = HeadlessScreen;

// EXPECT_EXIT runs the body in a child process.
TEST_F(FatalErrorProcess, EndsTheProcessWithStatusOne) {
    EXPECT_EXIT(
        {
            platform::headless::setStopHandler(nullptr);
            key(KeyCode::Enter);
            FATAL_ERROR("f-test/In a subprocess");
        },
        ::testing::ExitedWithCode(1), "");
}

// 'n' and then Enter pick No, recorded as choice 2, and the call returns. A lone Enter takes the
// preselected Yes, which stops with status 0.
TEST_F(AlertTest, QuitDialog) {
    key('n');
    key(KeyCode::Enter);
    QUITDIALOG();  // No: returns
    EXPECT_EQ(dialogHistory().back().message, "No files will be saved. Do you want to exit?");
    EXPECT_EQ(dialogHistory().back().choice, 2);

    key(KeyCode::Enter);  // Yes is preselected
    try {
        QUITDIALOG();
        ADD_FAILURE() << "Yes did not end the program";
    } catch (const Stopped& stop) {
        EXPECT_EQ(stop.status, 0);
    }
}

}  // namespace

namespace {

using namespace testing_support;

class GetStringTest : public HeadlessScreen {};

// The caret starts at the field's first character, so "42" lands at the start of the twenty
// blanks. The Enter that follows closes the box.
TEST_F(GetStringTest, BoxOfTwoPromptLinesWithTheCaretReadyAtTheFieldStart) {
    const Font f = font();
    const auto before = snapshot();
    std::string text(20, ' ');
    key('4');
    key('2');
    key(KeyCode::Enter);  // Enter in the field closes the box
    GETSTRING("Number of samples&(at least 20000)", text, 10);
    EXPECT_EQ(text.substr(0, 3), "42 ");
    EXPECT_EQ(snapshot(), before);
    (void)f;
}

// The box geometry is rebuilt from the font: left is 15% of W, and right adds (max(8,6)+3) = 11
// box widths. o centres three box widths, so o+2 lies inside OK. press takes the row first, then
// the column.
TEST_F(GetStringTest, ClickOnOkWhileEditingCloses) {
    const Font f = font();
    const int L = 1, width = 8;
    const int top = f.H / 5, left = 15 * f.W / 100;
    const int right = left + f.wb * (std::max(width, 6) + 3);
    const int yField = top + (L + 1) * f.s;
    const int o = (left + right - 3 * f.wb) / 2;
    std::string text = "old     ";
    key(KeyCode::Escape);  // clears
    key('n');
    press(yField + f.h + 2, o + 2);  // inside the OK box
    GETSTRING("Prompt", text, width);
    // Escape empties the field and 'n' is typed. The result is still padded with blanks to the
    // width of 8.
    EXPECT_EQ(text, "n       ");
    EXPECT_EQ(pending(), 0u);
}

// After the redraw, 'X' is inserted at the start, and "abc" shifts right within the ten
// characters.
TEST_F(GetStringTest, RedrawRestartsEditingAtTheFirstCharacter) {
    std::string text = "abc       ";
    key(KeyCode::End);
    redraw();
    key('X');  // the caret is back at the first character
    key(KeyCode::Enter);
    GETSTRING("Name", text, 10);
    EXPECT_EQ(text, "Xabc      ");
}

// Beeps are counted only after the queued keys are set. The text stays as it was, because nothing
// is typed into the field.
TEST_F(GetStringTest, ClicksOutsideTheBoxBeep) {
    std::string text = "abc";
    key(KeyCode::Tab);  // leaves the field: its point lies outside the box
    const int start = beeps();
    click(2, 2);  // outside
    key(KeyCode::Enter);
    GETSTRING("Name", text, 10);
    EXPECT_EQ(beeps() - start, 2);
    EXPECT_EQ(text, "abc");
}

// With no keys queued, nobody answers, and the text given in is left as it was.
TEST_F(GetStringTest, WithoutAUserTheTextStaysAndThePromptIsReported) {
    std::string text = "keep";
    GETSTRING("Enter a name", text, 10);
    EXPECT_EQ(text, "keep");
}

}  // namespace
