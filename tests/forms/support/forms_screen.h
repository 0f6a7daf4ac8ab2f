// The forms' tests run on the toolkit's headless screen.
#pragma once

#include <string>

#include "toolkit/alerts.h"
#include "toolkit/support/headless_screen.h"

// A text shown in an alert as the alert lays it out (its lines broken with "&").
inline std::string asShown(const std::string& text) {
    return toolkit::detail::formatAlertText(text);
}

// Runs a statement that must end the program with the fatal text.
#define EXPECT_FATAL(statement, text) EXPECT_STOPS_WITH(statement, asShown(text))
