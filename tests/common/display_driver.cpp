#include "common/display_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "common/wait_until.h"
#include "common/xvfb_server.h"

// Xlib last: its macros (None, Status) would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>

namespace display_support {

namespace {

using Clock = std::chrono::steady_clock;

// The server of the whole test program.
std::unique_ptr<testing_support::XvfbServer>& server() {
    static std::unique_ptr<testing_support::XvfbServer> s;
    return s;
}

std::vector<char*> argvOf(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

using testing_support::pollingStep;

class XvfbEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // A test may answer a dialog from a thread of its own while the
        // program's part waits in it: Xlib must know before its first call.
        XInitThreads();
        // A window may close between its search and its use; that error
        // means no answer, where Xlib's own handler would end the test
        // program. GTK, when a test opens it, puts its own handler in place,
        // which passes over the errors of connections it did not open.
        XSetErrorHandler(ignoreError);
        server() = std::make_unique<testing_support::XvfbServer>();
        if (server()->name().empty()) return;
        setenv("DISPLAY", server()->name().c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);            // no accessibility bus to wait for
        setenv("GSETTINGS_BACKEND", "memory", 1);  // no settings daemon either
        unsetenv("WAYLAND_DISPLAY");
        // Recorded paths play back as fast as the programs take the events.
        setenv("NIVRA_PLAYBACK_DELAY", "0", 1);
        // The desktop's files of their own (recently used files, settings),
        // so that test programs running side by side share none.
        char folder[] = "/tmp/nivra_display_XXXXXX";
        if (mkdtemp(folder)) {
            home_ = folder;
            for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
                setenv(name, home_.c_str(), 1);
        }
    }
    void TearDown() override {
        server().reset();
        std::error_code ignored;
        if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
    }

  private:
    std::string home_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

Display* dpy(_XDisplay* d) {
    return reinterpret_cast<Display*>(d);
}

// The questions for the idle mark asked of each run (its marks file) and
// window: the program counts those on its window from its start.
std::map<std::pair<std::string, WindowId>, long>& questionsAsked() {
    static std::map<std::pair<std::string, WindowId>, long> asked;
    return asked;
}

}  // namespace

const std::string& displayName() {
    static const std::string none;
    return server() ? server()->name() : none;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds deadline,
               const std::function<void()>& pump) {
    return testing_support::waitUntil(condition, deadline, pump);
}

// --- processes ------------------------------------------------------------------------

Child start(const std::vector<std::string>& arguments, const std::string& folder,
            bool withoutDisplay, const std::string& idleMarks) {
    std::erase_if(questionsAsked(), [&](const auto& q) { return q.first.first == idleMarks; });
    std::vector<char*> argv = argvOf(arguments);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
        if (withoutDisplay) unsetenv("DISPLAY");
        if (!idleMarks.empty()) {
            unlink(idleMarks.c_str());  // a mark of an earlier run answers nothing
            setenv("NIVRA_IDLE_MARKS", idleMarks.c_str(), 1);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return Child{pid};
}

int waitForExit(Child& child, std::chrono::seconds deadline, const std::function<void()>& pump) {
    int status = 0;
    const bool ended = waitUntil(
        [&] { return child.pid <= 0 || waitpid(child.pid, &status, WNOHANG) == child.pid; },
        deadline, pump);
    if (!ended || child.pid <= 0) return -1;
    child.pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void kill(Child& child) {
    if (child.pid <= 0) return;
    ::kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    child.pid = -1;
}

CommandResult run(const std::vector<std::string>& arguments, const std::string& input,
                  std::chrono::seconds deadline, const std::function<void()>& pump) {
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return {};
    std::vector<char*> argv = argvOf(arguments);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    if (!input.empty()) (void)!write(in[1], input.data(), input.size());
    close(in[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    CommandResult result;
    Child child{pid};
    auto drain = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
    };
    result.status = waitForExit(child, deadline, [&] {
        drain();
        if (pump)
            pump();
        else
            pollingStep();
    });
    if (result.status < 0) kill(child);
    drain();
    close(out[0]);
    return result;
}

void expectNoGuiLibrary(const std::string& output) {
    ASSERT_NE(output.find("file=libpellix.so"), std::string::npos) << "the loader listed nothing";
    for (const char* library : kGuiLibraries)
        EXPECT_EQ(output.find(library), std::string::npos) << library << " was loaded";
}

bool savePng(const WindowPixels& picture, const std::string& path) {
    if (picture.pixels.empty()) return false;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
                picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// --- the driver -------------------------------------------------------------------------

Driver::Driver() : Driver(displayName()) {}

Driver::Driver(const std::string& display)
    : display_(reinterpret_cast<_XDisplay*>(XOpenDisplay(display.c_str()))) {}

Driver::~Driver() {
    if (display_) XCloseDisplay(dpy(display_));
}

void Driver::sync() {
    XSync(dpy(display_), False);
}

namespace {

// The viewable top-level windows, bottom first, each as the client window
// that carries the process and title (a window manager's frame would hold it
// one level down; this server has none).
std::vector<Window> viewableWindows(Display* d) {
    std::vector<Window> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            !a.override_redirect)
            found.push_back(children[i]);
    }
    if (children) XFree(children);
    return found;
}

std::string textProperty(Display* d, Window w, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* bytes = nullptr;
    std::string text;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &left, &bytes) == Success &&
        bytes) {
        if (format == 8) text.assign(reinterpret_cast<char*>(bytes), count);
        XFree(bytes);
    }
    return text;
}

long pidOf(Display* d, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* bytes = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &left, &bytes) == Success &&
        bytes) {
        if (format == 32 && count == 1) pid = *reinterpret_cast<long*>(bytes);
        XFree(bytes);
    }
    return pid;
}

}  // namespace

std::vector<WindowId> Driver::windowsOf(int pid) {
    std::vector<WindowId> found;
    if (!display_) return found;
    for (Window w : viewableWindows(dpy(display_)))
        if (pidOf(dpy(display_), w) == pid) found.push_back(w);
    return found;
}

std::vector<WindowId> Driver::windowsNamed(const std::string& title) {
    std::vector<WindowId> found;
    if (!display_) return found;
    for (Window w : viewableWindows(dpy(display_))) {
        std::string name = textProperty(dpy(display_), w, "_NET_WM_NAME");
        if (name.empty()) name = textProperty(dpy(display_), w, "WM_NAME");
        if (name == title) found.push_back(w);
    }
    return found;
}

WindowId Driver::windowOf(int pid, std::chrono::seconds deadline) {
    WindowId window = 0;
    waitUntil(
        [&] {
            const auto found = windowsOf(pid);
            window = found.empty() ? 0 : found.front();
            return window != 0;
        },
        deadline);
    return window;
}

WindowId Driver::windowNamed(const std::string& title, std::chrono::seconds deadline) {
    WindowId window = 0;
    waitUntil(
        [&] {
            const auto found = windowsNamed(title);
            window = found.empty() ? 0 : found.front();
            return window != 0;
        },
        deadline);
    return window;
}

bool Driver::shown(WindowId window) {
    if (!display_) return false;
    XWindowAttributes a;
    return XGetWindowAttributes(dpy(display_), window, &a) && a.map_state == IsViewable;
}

WindowPixels Driver::grab(WindowId window) {
    WindowPixels grabbed;
    if (!display_) return grabbed;
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy(display_), window, &a)) return grabbed;
    XImage* image = XGetImage(dpy(display_), window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return grabbed;
    grabbed.width = a.width;
    grabbed.height = a.height;
    grabbed.pixels.reserve(static_cast<std::size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            grabbed.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) &
                                     0xFFFFFFu);
    XDestroyImage(image);
    return grabbed;
}

bool Driver::screenshot(WindowId window, const std::string& path) {
    return savePng(grab(window), path);
}

void Driver::focus(WindowId window) {
    if (!display_) return;
    XSetInputFocus(dpy(display_), window, RevertToParent, CurrentTime);
    sync();
}

void Driver::moveTo(WindowId window, int x, int y) {
    if (!display_) return;
    Display* d = dpy(display_);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rootX, rootY, CurrentTime);
    sync();
}

void Driver::moveBy(int dx, int dy) {
    if (!display_) return;
    XTestFakeRelativeMotionEvent(dpy(display_), dx, dy, CurrentTime);
    sync();
}

void Driver::buttonDown(int button) {
    if (!display_) return;
    XTestFakeButtonEvent(dpy(display_), static_cast<unsigned>(button), True, CurrentTime);
    sync();
}

void Driver::buttonUp(int button) {
    if (!display_) return;
    XTestFakeButtonEvent(dpy(display_), static_cast<unsigned>(button), False, CurrentTime);
    sync();
}

void Driver::click(int button) {
    buttonDown(button);
    buttonUp(button);
}

namespace {

// The keysym of a name as xdotool takes it: "Return", "a", "ctrl", "alt".
KeySym keysymOf(const std::string& name) {
    static const std::map<std::string, std::string> aliases = {
        {"ctrl", "Control_L"}, {"alt", "Alt_L"}, {"shift", "Shift_L"}, {"super", "Super_L"}};
    const auto alias = aliases.find(name);
    return XStringToKeysym(alias != aliases.end() ? alias->second.c_str() : name.c_str());
}

// Presses (and releases, in reverse) the keysyms, with Shift when the last
// one sits on a key's shifted level.
void pressTogether(Display* d, std::vector<KeySym> syms) {
    std::vector<KeyCode> codes;
    for (KeySym sym : syms) {
        const KeyCode code = XKeysymToKeycode(d, sym);
        EXPECT_NE(code, 0) << "no key for keysym " << sym;
        if (code == 0) return;
        codes.push_back(code);
    }
    const KeySym last = syms.back();
    if (XkbKeycodeToKeysym(d, codes.back(), 0, 0) != last &&
        XkbKeycodeToKeysym(d, codes.back(), 0, 1) == last)
        codes.insert(codes.end() - 1, XKeysymToKeycode(d, XK_Shift_L));
    for (KeyCode c : codes) XTestFakeKeyEvent(d, c, True, CurrentTime);
    for (auto c = codes.rbegin(); c != codes.rend(); ++c)
        XTestFakeKeyEvent(d, *c, False, CurrentTime);
}

}  // namespace

void Driver::keys(const std::vector<std::string>& combinations) {
    if (!display_) return;
    for (const std::string& combination : combinations) {
        std::vector<KeySym> syms;
        std::istringstream parts(combination);
        for (std::string part; std::getline(parts, part, '+');) {
            const KeySym sym = keysymOf(part);
            EXPECT_NE(sym, static_cast<KeySym>(NoSymbol)) << "no keysym named " << part;
            if (sym == NoSymbol) return;
            syms.push_back(sym);
        }
        if (!syms.empty()) pressTogether(dpy(display_), syms);
    }
    sync();
}

void Driver::type(const std::string& text) {
    if (!display_) return;
    // Latin-1 characters are their own keysyms.
    for (const char c : text) pressTogether(dpy(display_), {static_cast<unsigned char>(c)});
    sync();
}

// --- file dialogs -----------------------------------------------------------------------

namespace {

// The dialog's button at its bottom right (Open or Save) takes dark grey
// letters once its field holds a name; greyed, it has none. (A popup not yet
// drawn over it is black.)
bool confirmable(const WindowPixels& p) {
    for (int y = std::max(0, p.height - 40); y < p.height; ++y)
        for (int x = std::max(0, p.width - 95); x < p.width; ++x) {
            const std::uint32_t c = p.pixels[static_cast<std::size_t>(y) * p.width + x];
            if (c != 0 && ((c >> 16) & 0xFF) < 0x50 && ((c >> 8) & 0xFF) < 0x50 &&
                (c & 0xFF) < 0x50)
                return true;
        }
    return false;
}

}  // namespace

bool Driver::typeIntoFileDialog(WindowId dialog, const std::string& path, bool location) {
    // Keys before the dialog has drawn itself, or while its field is still
    // coming, are lost: typed again until the button shows they have come.
    // A slow run (a loaded machine, the sanitizers) may take long to show
    // them: each try waits twice as long as the one before, so that a
    // retyping never cuts off a path on its way.
    std::chrono::seconds patience(2);
    return waitUntil(
        [&] {
            if (!shown(dialog)) return false;
            focus(dialog);
            if (location) key("ctrl+l");
            key("ctrl+a");
            type(path);
            const bool came = waitUntil([&] { return confirmable(grab(dialog)); }, patience);
            patience *= 2;
            return came;
        },
        std::chrono::seconds(120));
}

bool Driver::confirmFileDialog(WindowId dialog, int pid, WindowId programWindow) {
    const auto question = [&]() -> WindowId {
        for (WindowId w : windowsOf(pid))
            if (w != dialog && w != programWindow) return w;
        return 0;
    };
    return waitUntil([&] {
        if (!shown(dialog)) return true;
        if (const WindowId yesNo = question()) {
            focus(yesNo);
            key("alt+y");
            waitUntil([&] { return !shown(yesNo); }, std::chrono::seconds(10));
            return false;
        }
        focus(dialog);
        key("Return");
        // A Return that closed the field's completion leaves the dialog:
        // pressed again.
        waitUntil([&] { return !shown(dialog) || question() != 0; }, std::chrono::seconds(5));
        return false;
    });
}

// --- the idle mark ----------------------------------------------------------------------

bool Driver::settle(WindowId window, const std::string& idleMarks,
                    std::chrono::seconds deadline) {
    if (!display_) return false;
    Display* d = dpy(display_);
    const long question = ++questionsAsked()[{idleMarks, window}];
    XChangeProperty(d, window, XInternAtom(d, "NIVRA_IDLE_ASK", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&question), 1);
    sync();
    return waitUntil(
        [&] {
            std::ifstream marks(idleMarks);
            long answered = -1;
            for (std::string line; std::getline(marks, line);)
                if (line.rfind("idle ", 0) == 0) answered = std::atol(line.c_str() + 5);
            return answered >= question;
        },
        deadline);
}

WindowPixels Driver::settledPicture(WindowId window, const std::string& idleMarks,
                                    const std::function<bool(const WindowPixels&)>& shows) {
    WindowPixels now;
    const bool came = waitUntil(
        [&] {
            if (!settle(window, idleMarks, std::chrono::seconds(30))) return false;
            now = grab(window);
            return shows(now);
        },
        std::chrono::seconds(120));
    return came ? now : WindowPixels{};
}

}  // namespace display_support
