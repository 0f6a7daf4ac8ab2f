/*
 * Prepares the headless toolkit for any test that holds a ToolkitScreen. The constructor installs
 * a stop handler that throws ProgramStop, restarts the platform, clears the toolkit's globals and
 * starts the window layer, then empties the dialog history; the destructor resets the twin again.
 * expectStop runs an action that must end in that throw and compares the newest modal text.
 */
#include "toolkit/support/toolkit_screen.h"

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/session.h"
#include "toolkit/device_table.h"
#include "toolkit/dialog.h"
#include "toolkit/graphics_state.h"
#include "toolkit/postscript_output.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/window_start.h"

namespace toolkit_testing {

namespace {

// The window layer started afresh, as the program starts it.
void startScreen() {
    platform::startHeadless(1920, 1080);
    platform::headless::reset();
    MYGRAPHDATA::graphicsState = {};
    MYGRAPHDATA::colourTable = {};
    MYGRAPHDATA::deviceTable = {};
    // An open PostScript file is closed before its state is cleared, so its handle is released.
    if (MYGRAPHDATA::postScriptOutput.file) std::fclose(MYGRAPHDATA::postScriptOutput.file);
    MYGRAPHDATA::postScriptOutput = {};
    MYSAVESCREEN::savedScreenStack = {};
    IOTOOLSINC::screenStartPending = true;
    int status = 0;
    MYWINSTART(status);
    INITSCREEN();
}

void throwStop(int status) {
    throw platform::headless::ProgramStop{status};
}

}  // namespace

ToolkitScreen::ToolkitScreen() {
    platform::headless::setStopHandler(&throwStop);
    startScreen();
    toolkit::detail::clearDialogHistory();
}

ToolkitScreen::~ToolkitScreen() {
    platform::headless::reset();
}

std::vector<std::string> ToolkitScreen::shownTexts() const {
    return platform::headless::modalTexts();
}

std::string ToolkitScreen::lastDialogMessage() const {
    const auto& history = toolkit::detail::dialogHistory();
    return history.empty() ? std::string() : history.back().message;
}

void ToolkitScreen::expectStop(const std::function<void()>& action, const std::string& text) {
    // Counting the texts first means only a text shown during the action can satisfy the check.
    const std::size_t before = platform::headless::modalTexts().size();
    try {
        action();
        // Reached only when the action returns normally; exceptions other than ProgramStop pass
        // out of expectStop.
        ADD_FAILURE() << "expected the program to stop after \"" << text << "\"";
    } catch (const platform::headless::ProgramStop&) {
        const auto& texts = platform::headless::modalTexts();
        // ASSERT_GT returns from expectStop, so the comparison below is skipped when nothing new
        // was shown.
        ASSERT_GT(texts.size(), before) << "nothing was shown before the stop";
        EXPECT_EQ(texts.back(), text);
    }
}

}  // namespace toolkit_testing
