// The window on a display: GTK 3 forced to X11, and the module's entry.
//
// Index
//   state          Window
//   handlers       draw, pointer, keys, close, moves, size, state, the 10 ms timer
//   idle marks     for the tests that drive the program
//   mode           openDisplay
//   window         createWindow, placeWindow, showWindow, clientToScreen
//   presentation   present, waitForEvent
//   services       beep, clipboard, file dialogs, pointer
//   entry          nivraPlatformGtkPart
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "gtk/part.h"
#include "platform/keys.h"
#include "platform/latin1.h"

namespace platform::gtk {

namespace {

struct Window {
    detail::DisplayHost host{};
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    int windowX = -1, windowY = -1;
    bool iconified = false;
};

Window& win() {
    static Window w;
    return w;
}

void push(const RawEvent& e) {
    win().host.push(e);
}

// --- idle marks --------------------------------------------------------------------

// A test that drives the program names a file in NIVRA_IDLE_MARKS and, after
// the input it sends, changes the window's property NIVRA_IDLE_ASK. Once the
// program has taken everything that came before the change, its drawing has
// reached the display and it waits for input, it appends "idle N" (N the
// changes seen so far): the test knows the program is done without guessing a
// time. Without the variable nothing of this runs.
struct IdleMarks {
    std::FILE* file = nullptr;
    GdkAtom ask = GDK_NONE;
    long asked = 0, marked = 0;
    bool drawPending = false;
};

IdleMarks& idleMarks() {
    static IdleMarks m;
    return m;
}

gboolean onProperty(GtkWidget*, GdkEventProperty* event, gpointer) {
    if (event->atom == idleMarks().ask) ++idleMarks().asked;
    return FALSE;
}

void startIdleMarks(GtkWidget* window) {
    const char* path = std::getenv("NIVRA_IDLE_MARKS");
    if (!path || !*path) return;
    IdleMarks& m = idleMarks();
    m.file = std::fopen(path, "a");
    if (!m.file) return;
    m.ask = gdk_atom_intern_static_string("NIVRA_IDLE_ASK");
    gtk_widget_add_events(window, GDK_PROPERTY_CHANGE_MASK);
    g_signal_connect(window, "property-notify-event", G_CALLBACK(onProperty), nullptr);
}

void markIfIdle() {
    IdleMarks& m = idleMarks();
    if (!m.file || m.asked == m.marked || m.drawPending) return;
    gdk_display_sync(gdk_display_get_default());  // the drawing is on the server
    std::fprintf(m.file, "idle %ld\n", m.asked);
    std::fflush(m.file);
    m.marked = m.asked;
}

// --- handlers ---------------------------------------------------------------------

gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer) {
    idleMarks().drawPending = false;
    BackBuffer& b = win().host.buffer();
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
    Window& w = win();
    if (event->x != w.windowX || event->y != w.windowY) {
        const bool first = w.windowX < 0 && w.windowY < 0;
        w.windowX = event->x;
        w.windowY = event->y;
        if (!first) {
            int x = 0, y = 0;
            if (GdkWindow* g = gtk_widget_get_window(w.area)) gdk_window_get_origin(g, &x, &y);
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
    BackBuffer& b = win().host.buffer();
    if (allocation->width == b.width() && allocation->height == b.height()) return;
    b.resize(allocation->width, allocation->height);
    RawEvent e;
    e.kind = EventKind::Resized;
    e.width = allocation->width;
    e.height = allocation->height;
    push(e);
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer) {
    Window& w = win();
    const bool iconified = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    if (w.iconified && !iconified) {
        RawEvent e;
        e.kind = EventKind::Restored;
        push(e);
    }
    w.iconified = iconified;
    return FALSE;
}

gboolean onTimer(gpointer) {
    if (win().host.queueEmpty()) push(RawEvent{});
    return G_SOURCE_CONTINUE;
}

void runPendingIterations() {
    const QuietFloatingPoint quiet;
    for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

}  // namespace

// --- mode ----------------------------------------------------------------------------

bool Part::openDisplay(const detail::DisplayHost& host, ScreenInfo& screen) {
    win().host = host;
    gdk_set_allowed_backends("x11");
    // GTK would take the user's locale, and with it a decimal comma for every
    // number the program reads and writes: stay in the C locale, as without a
    // display.
    gtk_disable_setlocale();
    // Nothing here draws with OpenGL: GDK need not load it to choose its
    // visuals (on a server's first GTK client that alone takes 0.1 s). The
    // setting is read by the start-up only, and programs we start get the
    // environment as it was.
    const bool glChosen = std::getenv("GDK_GL") != nullptr;
    if (!glChosen) setenv("GDK_GL", "disable", 1);
    const bool started = gtk_init_check(nullptr, nullptr);
    if (!glChosen) unsetenv("GDK_GL");
    if (!started) return false;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return false;
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    screen.width = geometry.width;
    screen.height = geometry.height;
    screen.widthMm = gdk_monitor_get_width_mm(monitor);
    screen.heightMm = gdk_monitor_get_height_mm(monitor);
    if (GdkVisual* visual = gdk_screen_get_system_visual(gdk_display_get_default_screen(display)))
        screen.bitsPerPixel = gdk_visual_get_depth(visual);
    return true;
}

// --- window ----------------------------------------------------------------------------

bool Part::createWindow(std::string_view title, int clientWidth, int clientHeight) {
    Window& w = win();
    w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!w.window) return false;
    gtk_window_set_title(GTK_WINDOW(w.window), latin1ToUtf8(title).c_str());
    w.area = gtk_drawing_area_new();
    gtk_widget_set_size_request(w.area, 1, 1);
    gtk_container_add(GTK_CONTAINER(w.window), w.area);
    gtk_widget_add_events(w.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK);
    gtk_widget_add_events(w.window, GDK_KEY_PRESS_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect(w.area, "draw", G_CALLBACK(onDraw), nullptr);
    g_signal_connect(w.area, "button-press-event", G_CALLBACK(onButton), nullptr);
    g_signal_connect(w.area, "button-release-event", G_CALLBACK(onButton), nullptr);
    g_signal_connect(w.area, "motion-notify-event", G_CALLBACK(onMotion), nullptr);
    g_signal_connect(w.area, "scroll-event", G_CALLBACK(onScroll), nullptr);
    g_signal_connect(w.area, "size-allocate", G_CALLBACK(onSizeAllocate), nullptr);
    g_signal_connect(w.window, "key-press-event", G_CALLBACK(onKey), nullptr);
    g_signal_connect(w.window, "delete-event", G_CALLBACK(onDelete), nullptr);
    g_signal_connect(w.window, "configure-event", G_CALLBACK(onConfigure), nullptr);
    g_signal_connect(w.window, "window-state-event", G_CALLBACK(onWindowState), nullptr);
    gtk_window_set_default_size(GTK_WINDOW(w.window), clientWidth, clientHeight);
    g_timeout_add(static_cast<guint>(detail::kTimerMilliseconds), onTimer, nullptr);
    startIdleMarks(w.window);
    return true;
}

void Part::placeWindow(int x, int y, int clientWidth, int clientHeight) {
    gtk_window_move(GTK_WINDOW(win().window), x, y);
    gtk_window_resize(GTK_WINDOW(win().window), clientWidth, clientHeight);
}

void Part::showWindow() {
    gtk_widget_show_all(win().window);
    runPendingIterations();
}

void Part::clientToScreen(int& y, int& x) {
    if (!win().area) return;
    int ox = 0, oy = 0;
    if (GdkWindow* w = gtk_widget_get_window(win().area)) gdk_window_get_origin(w, &ox, &oy);
    y += oy;
    x += ox;
}

// --- presentation -----------------------------------------------------------------------

void Part::present(const PixelRect& d) {
    GtkWidget* area = win().area;
    if (!area) return;
    if (!d.empty()) {
        gtk_widget_queue_draw_area(area, d.left, d.top, d.right - d.left + 1,
                                   d.bottom - d.top + 1);
        // A draw comes only for a part of a window on the screen.
        if (gtk_widget_is_drawable(area) && d.left < gtk_widget_get_allocated_width(area) &&
            d.top < gtk_widget_get_allocated_height(area))
            idleMarks().drawPending = true;
    }
    runPendingIterations();
}

void Part::waitForEvent() {
    const QuietFloatingPoint quiet;
    while (win().host.queueEmpty()) {
        markIfIdle();
        g_main_context_iteration(nullptr, TRUE);
    }
}

// --- services -------------------------------------------------------------------------------

void Part::beep() {
    gdk_display_beep(gdk_display_get_default());
}

void Part::setClipboardText(std::string_view text) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    const std::string utf8 = latin1ToUtf8(text);
    gtk_clipboard_set_text(clipboard, utf8.c_str(), static_cast<gint>(utf8.size()));
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
}

std::optional<std::string> Part::clipboardText() {
    const QuietFloatingPoint quiet;
    gchar* utf8 = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (!utf8) return std::nullopt;
    std::string text = utf8ToLatin1(utf8);
    g_free(utf8);
    return text;
}

void Part::storeClipboard() {
    const QuietFloatingPoint quiet;
    gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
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

// A file dialog while it runs, and the path Enter took.
struct RunningFileDialog {
    GtkWidget* dialog;
    FileDialogKind kind;
    std::optional<std::string> taken;
};
constexpr int kTakenByEnter = 1;  // the dialog's answer when Enter took a name

// Enter in a file dialog's name or location field takes the name as the Open
// or Save button does, where GTK's dialog, asked while it was still looking
// at the name just typed (or with its list of matching names open), now and
// then did nothing. An empty field, a folder, a name in a folder that does not
// exist or from "~", a file to open that does not exist and a file to save
// over (which the dialog asks about) are left to the dialog, as a click
// leaves them. Every event passes here first while the dialog runs.
void takeEnterInFileDialog(GdkEvent* event, gpointer data) {
    auto& running = *static_cast<RunningFileDialog*>(data);
    GtkWidget* dialog = running.dialog;
    const auto enterInTheField = [&]() -> GtkEntry* {
        if (event->type != GDK_KEY_PRESS) return nullptr;
        const guint key = event->key.keyval;
        if ((key != GDK_KEY_Return && key != GDK_KEY_KP_Enter && key != GDK_KEY_ISO_Enter) ||
            (event->key.state & gtk_accelerator_get_default_mod_mask()) != 0)
            return nullptr;
        gpointer owner = nullptr;
        if (event->key.window) gdk_window_get_user_data(event->key.window, &owner);
        GtkWidget* window = owner ? gtk_widget_get_toplevel(GTK_WIDGET(owner)) : nullptr;
        // The dialog itself, or the list of its field (a popup attached to it).
        GtkWidget* attached =
            GTK_IS_WINDOW(window) ? gtk_window_get_attached_to(GTK_WINDOW(window)) : nullptr;
        if (window != dialog && !(attached && gtk_widget_get_toplevel(attached) == dialog))
            return nullptr;
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
        return GTK_IS_ENTRY(focus) ? GTK_ENTRY(focus) : nullptr;
    };
    if (GtkEntry* field = enterInTheField()) {
        const std::string typed = gtk_entry_get_text(field);
        gchar* name = g_filename_from_utf8(typed.c_str(), -1, nullptr, nullptr, nullptr);
        gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
        std::string path;
        if (name && *name)
            path = g_path_is_absolute(name) || !folder ? std::string(name)
                                                       : std::string(folder) + "/" + name;
        g_free(name);
        g_free(folder);
        struct stat info;
        const bool exists = !path.empty() && stat(path.c_str(), &info) == 0;
        gchar* parent = g_path_get_dirname(path.c_str());
        const bool inAFolder = g_file_test(parent, G_FILE_TEST_IS_DIR);
        g_free(parent);
        const bool leftToTheDialog = path.empty() || path.back() == '/' || typed[0] == '~' ||
                                     !inAFolder || (exists && S_ISDIR(info.st_mode)) ||
                                     (running.kind == FileDialogKind::Open && !exists) ||
                                     (running.kind == FileDialogKind::Save && exists);
        if (!leftToTheDialog) {
            running.taken = path;
            gtk_dialog_response(GTK_DIALOG(dialog), kTakenByEnter);
            return;
        }
    }
    gtk_main_do_event(event);
}

// GTK's own handling of every event, put back when the dialog has run.
void handleEventsAsGtkDoes(GdkEvent* event, gpointer) {
    gtk_main_do_event(event);
}

}  // namespace

std::optional<std::string> Part::chooseFile(FileDialogKind kind,
                                            const std::vector<FileFilter>& filters,
                                            const std::string& title) {
    const bool save = kind != FileDialogKind::Open;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        latin1ToUtf8(title).c_str(), GTK_WINDOW(win().window),
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL,
        kind == FileDialogKind::Save || kind == FileDialogKind::SaveNew ? "_Save" : "_Open",
        GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    // The caller of SaveNew refuses an existing name itself: no question.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog),
                                                   kind == FileDialogKind::Save);
    // Every dialog starts in the current folder, where the program's files
    // are, not in GTK's list of recent files.
    if (gchar* here = g_get_current_dir()) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), here);
        g_free(here);
    }
    for (const FileFilter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, latin1ToUtf8(f.name).c_str());
        for (const std::string& pattern : f.patterns)
            gtk_file_filter_add_pattern(filter, pattern == "*.*" ? "*" : pattern.c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
    }
    std::optional<std::string> result;
    const QuietFloatingPoint quiet;
    RunningFileDialog running{dialog, kind, std::nullopt};
    gdk_event_handler_set(takeEnterInFileDialog, &running, nullptr);
    for (;;) {
        const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
        std::string path;
        if (answer == kTakenByEnter && running.taken) {
            path = *running.taken;
        } else if (answer == GTK_RESPONSE_ACCEPT) {
            gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
            if (!name) break;
            path = name;  // a path stays the bytes it is on disk
            g_free(name);
        } else {
            break;
        }
        running.taken.reset();
        struct stat info;
        const bool exists = stat(path.c_str(), &info) == 0;
        if (kind == FileDialogKind::OpenNew && !exists &&
            !askToCreate(GTK_WINDOW(dialog), path.c_str()))
            continue;
        result = path;
        break;
    }
    gdk_event_handler_set(handleEventsAsGtkDoes, nullptr, nullptr);
    gtk_widget_destroy(dialog);
    runPendingIterations();
    return result;
}

void Part::warpPointer(int screenY, int screenX) {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
        gdk_device_warp(pointer, gdk_display_get_default_screen(display), screenX, screenY);
}

}  // namespace platform::gtk

// --- entry ------------------------------------------------------------------------------------

extern "C" __attribute__((visibility("default"))) platform::detail::GtkPart*
nivraPlatformGtkPart() {
    static platform::gtk::Part part;
    return &part;
}
