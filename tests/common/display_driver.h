// The driver of the display tests. Each test program has an Xvfb server of
// its own (1920 x 1080, found through -displayfd, so no display number is
// guessed; ctest runs every display test as a program of its own, so they run
// side by side). The driver starts programs on it, finds their windows, sends
// input through the XTEST extension on its own connection, and waits for a
// condition with a deadline, never for a fixed time: a window shown or gone, a
// file written, the program's idle mark (it has taken all input sent so far,
// drawn it, and waits), a picture changed (waitUntil, common/wait_until.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace display_support {

// The DISPLAY value of the server ("" when it could not be started).
const std::string& displayName();

// Polls until the condition holds or the deadline passes; between polls it
// calls pump when one is given (a test that serves the clipboard keeps
// serving), or sleeps a few milliseconds.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::seconds deadline = std::chrono::seconds(60),
               const std::function<void()>& pump = {});

struct CommandResult {
    int status = -1;  // exit status; -1 when it did not end in time
    std::string output;
};

// Runs a program (no shell) with its standard output captured; stdin is the
// given text. While waiting it calls pump.
CommandResult run(const std::vector<std::string>& arguments, const std::string& input = "",
                  std::chrono::seconds deadline = std::chrono::seconds(60),
                  const std::function<void()>& pump = {});

// A child process started in the background.
struct Child {
    int pid = -1;
};
// With a marks file given, the child writes its idle marks there.
Child start(const std::vector<std::string>& arguments, const std::string& folder = "",
            bool withoutDisplay = false, const std::string& idleMarks = "");
// The child's exit status, or -1 when it has not ended by the deadline.
int waitForExit(Child& child, std::chrono::seconds deadline = std::chrono::seconds(60),
                const std::function<void()>& pump = {});
void kill(Child& child);

// An X window's id; 0 for none.
using WindowId = unsigned long;

// The pixels of a window, 0xRRGGBB row by row; none when it cannot be read.
struct WindowPixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const WindowPixels&) const = default;
};
bool savePng(const WindowPixels& picture, const std::string& path);

// The test's own connection to the server: windows, pixels and input. Input
// and the questions for the idle mark travel on this one connection, so the
// server hands them to the program in the order they were sent.
class Driver {
  public:
    Driver();
    // On another server of the test's own (display as DISPLAY names it).
    explicit Driver(const std::string& display);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    bool connected() const { return display_ != nullptr; }

    // Windows on the screen (mapped and viewable): the process's, or those of
    // the exact title, first found first; none when there is none now.
    std::vector<WindowId> windowsOf(int pid);
    std::vector<WindowId> windowsNamed(const std::string& title);
    // The first such window, waiting for it; 0 when none came.
    WindowId windowOf(int pid, std::chrono::seconds deadline = std::chrono::seconds(60));
    WindowId windowNamed(const std::string& title,
                         std::chrono::seconds deadline = std::chrono::seconds(60));
    bool shown(WindowId window);

    WindowPixels grab(WindowId window);
    bool screenshot(WindowId window, const std::string& path);

    // Keyboard focus to the window (there is no window manager to give it).
    void focus(WindowId window);
    // The pointer to (x, y) of the window, or by (dx, dy) from where it is.
    void moveTo(WindowId window, int x, int y);
    void moveBy(int dx, int dy);
    void buttonDown(int button = 1);
    void buttonUp(int button = 1);
    void click(int button = 1);
    // Key combinations as xdotool writes them, one after the other: "Return",
    // "ctrl+o", "alt+y", "F12", "a".
    void keys(const std::vector<std::string>& combinations);
    void key(const std::string& combination) { keys({combination}); }
    // Text typed key by key (printable ASCII).
    void type(const std::string& text);

    // The system's file dialog: the path typed into its name field, or into
    // its location field (opened with ctrl+L) where asked; true once the
    // dialog shows it has taken it.
    bool typeIntoFileDialog(WindowId dialog, const std::string& path, bool location);
    // Return pressed until the dialog has gone (the first may only close the
    // field's completion). A window of the process that is neither its own
    // window nor the dialog is the question whether to create a new file,
    // answered Yes. True once the dialog has gone.
    bool confirmFileDialog(WindowId dialog, int pid, WindowId programWindow);

    // Asks the program of the window for its idle mark (written to the marks
    // file it was started with) and waits until the mark answers this
    // question: everything sent before it has been taken and drawn.
    bool settle(WindowId window, const std::string& idleMarks,
                std::chrono::seconds deadline = std::chrono::seconds(120));
    // The window once its program has taken everything sent so far, drawn it
    // and waits, and the picture shows what the condition asks; empty when
    // that does not come within two minutes.
    WindowPixels settledPicture(WindowId window, const std::string& idleMarks,
                                const std::function<bool(const WindowPixels&)>& shows);

  private:
    void sync();
    struct _XDisplay* display_ = nullptr;
    long asked_ = 0;
};

// The GUI libraries (the GTK part, GTK, pango, cairo) as their file names
// begin, and a check that the loader's list of what a run loaded
// (LD_DEBUG=files, in output) names none of them.
inline constexpr const char* kGuiLibraries[] = {"libplatform_gtk", "libgtk-3", "libgdk-3",
                                                "libpango", "libcairo"};
void expectNoGuiLibrary(const std::string& output);

}  // namespace display_support
