// The session on a display (GTK 3, X11 backend) and its headless twin.
//
// Index
//   state          Session
//   display        the window, its signal handlers, the 10 ms timer
//   mode           openDisplay, startHeadless
//   window         createWindow, placeWindow, showWindow, clientToScreen
//   presentation   present, drawingDone
//   events         nextEvent
//   services       clock, wall clock, beep, clipboard, file dialogs, pointer, modal texts, stop
//   twin scripting platform::headless
#include "platform/session.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>

#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/latin1.h"
#include "session_detail.h"

namespace platform {

namespace {

enum class Mode { None, Display, Headless };

// The application runs with overflow, division by zero and invalid operations
// trapped; GTK's own arithmetic (pointer motion among others) is not written
// for that. Its event processing runs with the traps off and its flags cleared.
class QuietFloatingPoint {
  public:
    QuietFloatingPoint() : traps_(fegetexcept()) { fedisableexcept(FE_ALL_EXCEPT); }
    ~QuietFloatingPoint() {
        feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(traps_);
    }
    QuietFloatingPoint(const QuietFloatingPoint&) = delete;
    QuietFloatingPoint& operator=(const QuietFloatingPoint&) = delete;

  private:
    int traps_;
};

constexpr double kTimerMilliseconds = 10.0;
constexpr double kPresentMilliseconds = 50.0;
// A twin that has had no scripted event for an hour of virtual time is stuck
// in a loop that waits for a user: end it rather than spin for ever.
constexpr long kMaxIdleNullEvents = 360000;

struct Session {
    Mode mode = Mode::None;
    BackBuffer buffer;
    std::deque<RawEvent> queue;
    ScreenInfo screen;

    // display
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastPresent = start;
    int windowX = -1, windowY = -1;
    bool iconified = false;

    // twin
    double virtualMilliseconds = 0.0;
    long idleNullEvents = 0;
    // A wall clock set by a test, and the virtual time when it was set.
    std::optional<double> wallClockSet;
    double virtualMillisecondsAtSet = 0.0;
    std::optional<std::string> clipboard;
    std::deque<std::optional<std::string>> dialogAnswers;
    std::vector<headless::FileDialogCall> dialogCalls;
    bool runPrograms = false;
    std::vector<headless::ProgramStart> starts;
    std::vector<std::string> modalTexts;
    int beeps = 0;
    std::vector<std::pair<int, int>> pointerMoves;
    std::pair<int, int> windowPosition{-1, -1};
    std::function<void(int)> stopHandler;
};

Session& session() {
    static Session s;
    return s;
}

Session& ensureStarted() {
    Session& s = session();
    if (s.mode == Mode::None) startHeadless();
    return s;
}

void push(const RawEvent& e) {
    session().queue.push_back(e);
}

double steadyMilliseconds() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now() - session().start).count();
}

// --- display --------------------------------------------------------------------

gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer) {
    BackBuffer& b = session().buffer;
    if (b.width() == 0 || b.height() == 0) return TRUE;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(b.data()),
                                            CAIRO_FORMAT_RGB24, b.width(), b.height(), b.stride());
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_surface_destroy(surface);
    return TRUE;
}

gboolean onButton(GtkWidget*, GdkEventButton* event, gpointer) {
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
    const bool down = event->type == GDK_BUTTON_PRESS;
    RawEvent e;
    if (event->button == 1)
        e.kind = down ? EventKind::LeftDown : EventKind::LeftUp;
    else if (event->button == 3)
        e.kind = down ? EventKind::RightDown : EventKind::RightUp;
    else
        return TRUE;
    e.y = static_cast<int>(event->y);
    e.x = static_cast<int>(event->x);
    push(e);
    return TRUE;
}

gboolean onMotion(GtkWidget*, GdkEventMotion* event, gpointer) {
    RawEvent e;
    e.kind = EventKind::Motion;
    e.y = static_cast<int>(event->y);
    e.x = static_cast<int>(event->x);
    push(e);
    return TRUE;
}

gboolean onScroll(GtkWidget*, GdkEventScroll* event, gpointer) {
    RawEvent e;
    switch (event->direction) {
        case GDK_SCROLL_DOWN:
            e.kind = EventKind::WheelTowards;
            break;
        case GDK_SCROLL_UP:
            e.kind = EventKind::WheelAway;
            break;
        case GDK_SCROLL_SMOOTH: {
            double dx = 0, dy = 0;
            gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);
            if (dy == 0) return TRUE;
            e.kind = dy > 0 ? EventKind::WheelTowards : EventKind::WheelAway;
            break;
        }
        default:
            return TRUE;
    }
    push(e);
    return TRUE;
}

gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer) {
    for (const RawEvent& e : translateKey(event->keyval, event->state)) push(e);
    return TRUE;  // no default handling (F10 would open a menu)
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer) {
    RawEvent e;
    e.kind = EventKind::CloseRequest;
    push(e);
    return TRUE;  // the window stays; the program decides
}

gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer) {
    Session& s = session();
    if (event->x != s.windowX || event->y != s.windowY) {
        const bool first = s.windowX < 0 && s.windowY < 0;
        s.windowX = event->x;
        s.windowY = event->y;
        if (!first) {
            int x = 0, y = 0;
            if (GdkWindow* w = gtk_widget_get_window(s.area)) gdk_window_get_origin(w, &x, &y);
            RawEvent e;
            e.kind = EventKind::Moved;
            e.y = y;
            e.x = x;
            push(e);
        }
    }
    return FALSE;
}

void onSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer) {
    Session& s = session();
    if (allocation->width == s.buffer.width() && allocation->height == s.buffer.height()) return;
    s.buffer.resize(allocation->width, allocation->height);
    RawEvent e;
    e.kind = EventKind::Resized;
    e.width = allocation->width;
    e.height = allocation->height;
    push(e);
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer) {
    Session& s = session();
    const bool iconified = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    if (s.iconified && !iconified) {
        RawEvent e;
        e.kind = EventKind::Restored;
        push(e);
    }
    s.iconified = iconified;
    return FALSE;
}

gboolean onTimer(gpointer) {
    if (session().queue.empty()) push(RawEvent{});
    return G_SOURCE_CONTINUE;
}

void runPendingIterations() {
    const QuietFloatingPoint quiet;
    for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

}  // namespace

// --- mode ----------------------------------------------------------------------------

bool openDisplay() {
    Session& s = session();
    if (s.mode == Mode::Display) return true;
    gdk_set_allowed_backends("x11");
    // GTK would take the user's locale, and with it a decimal comma for every
    // number the program reads and writes: stay in the C locale, as without a
    // display.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) return false;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return false;
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    s.screen.width = geometry.width;
    s.screen.height = geometry.height;
    s.screen.widthMm = gdk_monitor_get_width_mm(monitor);
    s.screen.heightMm = gdk_monitor_get_height_mm(monitor);
    if (GdkVisual* visual = gdk_screen_get_system_visual(gdk_display_get_default_screen(display)))
        s.screen.bitsPerPixel = gdk_visual_get_depth(visual);
    s.mode = Mode::Display;
    s.start = std::chrono::steady_clock::now();
    return true;
}

void startHeadless(int screenWidth, int screenHeight) {
    Session& s = session();
    s.mode = Mode::Headless;
    s.screen = ScreenInfo{screenWidth, screenHeight, screenWidth * 254 / 960,
                          screenHeight * 254 / 960, 24};
}

bool isHeadless() {
    return ensureStarted().mode == Mode::Headless;
}

ScreenInfo screenInfo() {
    return ensureStarted().screen;
}

// --- window ----------------------------------------------------------------------------

bool createWindow(std::string_view latin1Title, int clientWidth, int clientHeight) {
    Session& s = ensureStarted();
    s.buffer = BackBuffer(clientWidth, clientHeight);
    if (s.mode == Mode::Headless) return true;

    s.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!s.window) return false;
    gtk_window_set_title(GTK_WINDOW(s.window), latin1ToUtf8(latin1Title).c_str());
    s.area = gtk_drawing_area_new();
    gtk_widget_set_size_request(s.area, 1, 1);
    gtk_container_add(GTK_CONTAINER(s.window), s.area);
    gtk_widget_add_events(s.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK);
    gtk_widget_add_events(s.window, GDK_KEY_PRESS_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect(s.area, "draw", G_CALLBACK(onDraw), nullptr);
    g_signal_connect(s.area, "button-press-event", G_CALLBACK(onButton), nullptr);
    g_signal_connect(s.area, "button-release-event", G_CALLBACK(onButton), nullptr);
    g_signal_connect(s.area, "motion-notify-event", G_CALLBACK(onMotion), nullptr);
    g_signal_connect(s.area, "scroll-event", G_CALLBACK(onScroll), nullptr);
    g_signal_connect(s.area, "size-allocate", G_CALLBACK(onSizeAllocate), nullptr);
    g_signal_connect(s.window, "key-press-event", G_CALLBACK(onKey), nullptr);
    g_signal_connect(s.window, "delete-event", G_CALLBACK(onDelete), nullptr);
    g_signal_connect(s.window, "configure-event", G_CALLBACK(onConfigure), nullptr);
    g_signal_connect(s.window, "window-state-event", G_CALLBACK(onWindowState), nullptr);
    gtk_window_set_default_size(GTK_WINDOW(s.window), clientWidth, clientHeight);
    g_timeout_add(static_cast<guint>(kTimerMilliseconds), onTimer, nullptr);
    return true;
}

void placeWindow(int x, int y, int clientWidth, int clientHeight) {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) {
        s.buffer.resize(clientWidth, clientHeight);
        s.windowPosition = {x, y};
        return;
    }
    gtk_window_move(GTK_WINDOW(s.window), x, y);
    gtk_window_resize(GTK_WINDOW(s.window), clientWidth, clientHeight);
}

void showWindow() {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) return;
    gtk_widget_show_all(s.window);
    runPendingIterations();
}

void clientToScreen(int& y, int& x) {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless || !s.area) return;
    int ox = 0, oy = 0;
    if (GdkWindow* w = gtk_widget_get_window(s.area)) gdk_window_get_origin(w, &ox, &oy);
    y += oy;
    x += ox;
}

// --- presentation -----------------------------------------------------------------------

BackBuffer& backBuffer() {
    return ensureStarted().buffer;
}

void present() {
    Session& s = ensureStarted();
    if (s.mode != Mode::Display || !s.area) return;
    const PixelRect d = s.buffer.takeDirty();
    if (!d.empty())
        gtk_widget_queue_draw_area(s.area, d.left, d.top, d.right - d.left + 1,
                                   d.bottom - d.top + 1);
    runPendingIterations();
    s.lastPresent = std::chrono::steady_clock::now();
}

void drawingDone() {
    Session& s = session();
    if (s.mode != Mode::Display) return;
    using namespace std::chrono;
    if (duration<double, std::milli>(steady_clock::now() - s.lastPresent).count() >=
        kPresentMilliseconds)
        present();
}

// --- events -------------------------------------------------------------------------------

std::optional<RawEvent> nextEvent(bool wait) {
    Session& s = ensureStarted();
    if (s.mode == Mode::Display) {
        present();
        const QuietFloatingPoint quiet;
        while (wait && s.queue.empty()) g_main_context_iteration(nullptr, TRUE);
    } else if (s.queue.empty() && wait) {
        s.virtualMilliseconds += kTimerMilliseconds;
        if (++s.idleNullEvents > kMaxIdleNullEvents) {
            reportModal("No event came for an hour without a display; the program ends.");
            stopProgram(1);
        }
        return RawEvent{};
    }
    if (s.queue.empty()) return std::nullopt;
    s.idleNullEvents = 0;
    RawEvent e = s.queue.front();
    s.queue.pop_front();
    return e;
}

// --- services -------------------------------------------------------------------------------

double elapsedMilliseconds() {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) {
        s.virtualMilliseconds += kTimerMilliseconds;
        return s.virtualMilliseconds;
    }
    return steadyMilliseconds();
}

double secondsSince1970() {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless && s.wallClockSet)
        return *s.wallClockSet + (s.virtualMilliseconds - s.virtualMillisecondsAtSet) / 1000.0;
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

LocalTime localTime() {
    const std::time_t now = static_cast<std::time_t>(std::floor(secondsSince1970()));
    std::tm local{};
    localtime_r(&now, &local);
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
}

void beep() {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) {
        ++s.beeps;
        return;
    }
    gdk_display_beep(gdk_display_get_default());
}

void setClipboardText(std::string_view latin1) {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) {
        s.clipboard = std::string(latin1);
        return;
    }
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    const std::string utf8 = latin1ToUtf8(latin1);
    gtk_clipboard_set_text(clipboard, utf8.c_str(), static_cast<gint>(utf8.size()));
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
}

std::optional<std::string> clipboardText() {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) return s.clipboard;
    const QuietFloatingPoint quiet;
    gchar* utf8 = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (!utf8) return std::nullopt;
    std::string text = utf8ToLatin1(utf8);
    g_free(utf8);
    return text;
}

namespace {

bool askToCreate(GtkWindow* parent, const char* path) {
    GtkWidget* q =
        gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO,
                               "%s\nThis file does not exist.\nCreate the file?", path);
    const QuietFloatingPoint quiet;
    const int answer = gtk_dialog_run(GTK_DIALOG(q));
    gtk_widget_destroy(q);
    return answer == GTK_RESPONSE_YES;
}

}  // namespace

std::optional<std::string> chooseFile(FileDialogKind kind, const std::vector<FileFilter>& filters,
                                      std::string_view latin1Title) {
    Session& s = ensureStarted();
    std::string title(latin1Title);
    if (title.empty()) title = kind == FileDialogKind::Save ? "Save As" : "Open";
    if (s.mode == Mode::Headless) {
        s.dialogCalls.push_back({kind, filters, title});
        if (s.dialogAnswers.empty()) {
            std::fprintf(stderr, "%s: no file chosen (no display)\n", title.c_str());
            return std::nullopt;
        }
        std::optional<std::string> answer = s.dialogAnswers.front();
        s.dialogAnswers.pop_front();
        return answer;
    }

    const bool save = kind != FileDialogKind::Open;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        latin1ToUtf8(title).c_str(), GTK_WINDOW(s.window),
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, kind == FileDialogKind::Save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT,
        nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog),
                                                   kind == FileDialogKind::Save);
    for (const FileFilter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, latin1ToUtf8(f.name).c_str());
        for (const std::string& pattern : f.patterns)
            gtk_file_filter_add_pattern(filter, pattern == "*.*" ? "*" : pattern.c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
    }
    std::optional<std::string> result;
    const QuietFloatingPoint quiet;
    while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        if (!name) break;
        struct stat info;
        const bool exists = stat(name, &info) == 0;
        if (kind == FileDialogKind::OpenNew && !exists && !askToCreate(GTK_WINDOW(dialog), name)) {
            g_free(name);
            continue;
        }
        result = std::string(name);  // a path stays the bytes it is on disk
        g_free(name);
        break;
    }
    gtk_widget_destroy(dialog);
    runPendingIterations();
    return result;
}

void warpPointer(int screenY, int screenX) {
    Session& s = ensureStarted();
    if (s.mode == Mode::Headless) {
        s.pointerMoves.emplace_back(screenY, screenX);
        return;
    }
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
        gdk_device_warp(pointer, gdk_display_get_default_screen(display), screenX, screenY);
}

void reportModal(std::string_view latin1, char lineBreak) {
    Session& s = ensureStarted();
    std::string utf8 = latin1ToUtf8(latin1);
    if (lineBreak != 0) std::replace(utf8.begin(), utf8.end(), lineBreak, '\n');
    std::fprintf(stderr, "%s\n", utf8.c_str());
    std::fflush(stderr);
    if (s.mode == Mode::Headless) s.modalTexts.emplace_back(latin1);
}

void stopProgram(int status) {
    Session& s = session();
    if (s.mode == Mode::Headless && s.stopHandler) s.stopHandler(status);
    // Whatever we last put on the clipboard, text or picture; GTK does nothing
    // when it no longer owns the clipboard or no manager runs.
    if (s.mode == Mode::Display) {
        const QuietFloatingPoint quiet;
        gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    }
    std::fflush(nullptr);
    std::exit(status);
}

namespace detail {

bool recordProgramStart(const std::vector<std::string>& arguments, const std::string& folder,
                        bool wait) {
    Session& s = ensureStarted();
    if (s.mode != Mode::Headless) return false;
    s.starts.push_back({arguments, folder, wait});
    return !s.runPrograms;
}

}  // namespace detail

// --- twin scripting -----------------------------------------------------------------------------

namespace headless {

void reset() {
    Session& s = ensureStarted();
    s.queue.clear();
    s.idleNullEvents = 0;
    s.wallClockSet.reset();
    s.clipboard.reset();
    s.dialogAnswers.clear();
    s.dialogCalls.clear();
    s.runPrograms = false;
    s.starts.clear();
    s.modalTexts.clear();
    s.beeps = 0;
    s.pointerMoves.clear();
    s.buffer.fill(PixelRect{0, 0, s.buffer.height() - 1, s.buffer.width() - 1}, rgb(255, 255, 255));
    s.buffer.takeDirty();
}

void pushEvent(const RawEvent& event) {
    ensureStarted().queue.push_back(event);
}

void pressKey(unsigned keysym, unsigned modifiers) {
    for (const RawEvent& e : translateKey(keysym, modifiers)) pushEvent(e);
}

void click(int y, int x) {
    RawEvent e;
    e.y = y;
    e.x = x;
    e.kind = EventKind::LeftDown;
    pushEvent(e);
    e.kind = EventKind::LeftUp;
    pushEvent(e);
}

std::size_t pendingEvents() {
    return ensureStarted().queue.size();
}

void advanceClock(double milliseconds) {
    ensureStarted().virtualMilliseconds += milliseconds;
}

void setWallClock(std::optional<double> secondsSince1970) {
    Session& s = ensureStarted();
    s.wallClockSet = secondsSince1970;
    s.virtualMillisecondsAtSet = s.virtualMilliseconds;
}

void setClipboard(std::optional<std::string> latin1) {
    ensureStarted().clipboard = std::move(latin1);
}
std::optional<std::string> clipboard() {
    return ensureStarted().clipboard;
}

void answerNextFileDialog(std::optional<std::string> path) {
    ensureStarted().dialogAnswers.push_back(std::move(path));
}
const std::vector<FileDialogCall>& fileDialogCalls() {
    return ensureStarted().dialogCalls;
}

void setRunPrograms(bool run) {
    ensureStarted().runPrograms = run;
}
const std::vector<ProgramStart>& programStarts() {
    return ensureStarted().starts;
}

const std::vector<std::string>& modalTexts() {
    return ensureStarted().modalTexts;
}
int beepCount() {
    return ensureStarted().beeps;
}
const std::vector<std::pair<int, int>>& pointerMoves() {
    return ensureStarted().pointerMoves;
}
std::pair<int, int> windowPosition() {
    return ensureStarted().windowPosition;
}

void setStopHandler(std::function<void(int)> handler) {
    ensureStarted().stopHandler = std::move(handler);
}

}  // namespace headless

}  // namespace platform
