// The headless screen for the toolkit's own tests: a fresh twin, the program's
// stop caught, and the texts its alerts and bottom-line messages showed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace toolkit_testing {

class ToolkitScreen {
  public:
    ToolkitScreen();
    ~ToolkitScreen();
    ToolkitScreen(const ToolkitScreen&) = delete;
    ToolkitScreen& operator=(const ToolkitScreen&) = delete;

    // Texts shown so far by alerts, questions and bottom-line messages.
    std::vector<std::string> shownTexts() const;
    // The message of the last dialog answered by the script ("" when none).
    std::string lastDialogMessage() const;
    // Runs action, which must stop the program after showing text last.
    void expectStop(const std::function<void()>& action, const std::string& text);
};

}  // namespace toolkit_testing
