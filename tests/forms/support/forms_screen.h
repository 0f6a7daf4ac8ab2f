// The forms' tests run on the toolkit's headless screen.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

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

// Keeps the drawing area as build/screens/NAME.png for a person to look at.
inline void saveScreen(const std::string& name) {
    testing_support::HeadlessScreen::saveScreen(name);
}

}  // namespace forms_testing
