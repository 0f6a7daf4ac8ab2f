// The forms' tests run on the toolkit's headless screen, with every state of
// the forms reset before each test.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "forms/test_interface.h"
#include "platform/picture.h"
#include "platform/session.h"
#include "toolkit/alerts.h"
#include "toolkit/graphics_state.h"
#include "toolkit/support/headless_screen.h"

// A text shown in an alert as the alert lays it out (its lines broken with "&").
inline std::string asShown(const std::string& text) {
    return toolkit::detail::formatAlertText(text);
}

// Runs a statement that must end the program with the fatal text.
#define EXPECT_FATAL(statement, text) EXPECT_STOPS_WITH(statement, asShown(text))

namespace forms_testing {

// The fixture of the forms' tests: every state of the forms as at the
// program's start, then (SetUp) the headless screen as the toolkit's tests
// have it. The reset comes first so that a test's own members (a ScopedValue)
// set their values over it.
class FormsScreen : public testing_support::HeadlessScreen {
  protected:
    FormsScreen() { IOTOOLSLIB::test_interface::resetFormsState(); }
};

// Keeps the drawing area as build/screens/NAME.png for a person to look at.
inline void saveScreen(const std::string& name) {
    testing_support::HeadlessScreen::saveScreen(name);
}

}  // namespace forms_testing
