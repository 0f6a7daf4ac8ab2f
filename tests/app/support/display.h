// Display tests: an Xvfb server of their own for the whole test program
// (1920 x 1080, found through -displayfd, so no display number is guessed),
// commands run with a deadline, and waits that poll instead of sleeping.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace display_support {

// The DISPLAY value of the server ("" when it could not be started).
const std::string& displayName();

struct CommandResult {
    int status = -1;  // exit status; -1 when it did not end in time
    std::string output;
};

// Runs a program (no shell) with its standard output captured; stdin is the
// given text. While waiting it calls pump, so a test that serves the
// clipboard keeps serving.
CommandResult run(const std::vector<std::string>& arguments, const std::string& input = "",
                  std::chrono::seconds deadline = std::chrono::seconds(60),
                  const std::function<void()>& pump = {});

// Polls until the condition holds or the deadline passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::seconds deadline = std::chrono::seconds(60),
               const std::function<void()>& pump = {});

// A child process started in the background.
struct Child {
    int pid = -1;
};
Child start(const std::vector<std::string>& arguments, const std::string& folder = "",
            bool withoutDisplay = false);
// The child's exit status, or -1 when it has not ended by the deadline.
int waitForExit(Child& child, std::chrono::seconds deadline = std::chrono::seconds(60),
                const std::function<void()>& pump = {});
void kill(Child& child);

// The X id of the child's visible window, waiting for it; "" when none came.
std::string windowOf(int pid);

// The pixels of a window (its X id, as xdotool prints it), 0xRRGGBB row by
// row; none when it cannot be read. With savePng and screenshot (which writes
// a window's pixels to a PNG file) in screenshot.cpp: the program's display
// tests only.
struct WindowPixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const WindowPixels&) const = default;
};
WindowPixels grabWindow(const std::string& window);
bool savePng(const WindowPixels& picture, const std::string& path);
bool screenshot(const std::string& window, const std::string& path);

// The GUI libraries (the GTK part, GTK, pango, cairo) as their file names
// begin, and a check that the loader's list of what a run loaded
// (LD_DEBUG=files, in output) names none of them.
inline constexpr const char* kGuiLibraries[] = {"libplatform_gtk", "libgtk-3", "libgdk-3",
                                                "libpango", "libcairo"};
void expectNoGuiLibrary(const std::string& output);

}  // namespace display_support
