// At its end the program hands its clipboard to the clipboard manager, so a
// copy outlives it. The test plays the manager: it owns CLIPBOARD_MANAGER,
// answers the program's SAVE_TARGETS request by fetching one of the offered
// targets, and lets the program end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/display_driver.h"
#include "platform/picture.h"

// Xlib last: its macros (None, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace ds = display_support;

struct Handover {
    bool asked = false;                // the program sent SAVE_TARGETS
    std::vector<std::string> targets;  // what it offered to store
    std::string data;                  // the target fetched while it waited
    int status = -1;                   // the program's exit status
};

class ClipboardManager {
  public:
    ClipboardManager() : display_(XOpenDisplay(ds::displayName().c_str())) {
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        manager_ = atom("CLIPBOARD_MANAGER");
        XSetSelectionOwner(display_, manager_, window_, CurrentTime);
        XSync(display_, False);
    }
    ~ClipboardManager() {
        if (display_) XCloseDisplay(display_);
    }
    bool ready() const { return display_ && XGetSelectionOwner(display_, manager_) == window_; }

    // Runs the demo and serves its hand-over, fetching `wanted` from it.
    Handover serve(const std::string& mode, const std::string& wanted) {
        Handover h;
        ds::Child demo = ds::start({NIVRA_HANDOVER_DEMO, mode});
        h.status = ds::waitForExit(demo, std::chrono::seconds(60), [&] { pump(h, wanted); });
        if (h.status < 0) ds::kill(demo);
        return h;
    }

  private:
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

    std::string atomName(Atom a) {
        char* name = XGetAtomName(display_, a);
        std::string text = name ? name : "";
        if (name) XFree(name);
        return text;
    }

    // The whole of a property, removed once read ("" when it is missing).
    std::string takeProperty(Window owner, Atom property, Atom* type = nullptr) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* bytes = nullptr;
        std::string value;
        if (XGetWindowProperty(display_, owner, property, 0, 1L << 24, True, AnyPropertyType,
                               &actual, &format, &count, &left, &bytes) == Success &&
            bytes) {
            const std::size_t unit = format == 32 ? sizeof(long) : format / 8;
            value.assign(reinterpret_cast<char*>(bytes), count * unit);
            XFree(bytes);
        }
        if (type) *type = actual;
        return value;
    }

    void pump(Handover& h, const std::string& wanted) {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != SelectionRequest) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (request.selection != manager_ || request.target != atom("SAVE_TARGETS")) continue;
            h.asked = true;
            // A request without a list asks to keep every target the
            // clipboard offers; the manager then asks for that list itself.
            const std::string list = request.property != 0
                                         ? takeProperty(request.requestor, request.property)
                                         : fetch("TARGETS");
            const auto* atoms = reinterpret_cast<const long*>(list.data());
            for (std::size_t i = 0; i < list.size() / sizeof(long); ++i)
                h.targets.push_back(atomName(static_cast<Atom>(atoms[i])));
            h.data = fetch(wanted);

            XSelectionEvent done{};
            done.type = SelectionNotify;
            done.display = display_;
            done.requestor = request.requestor;
            done.selection = request.selection;
            done.target = request.target;
            done.property = request.property;
            done.time = request.time;
            XSendEvent(display_, request.requestor, False, NoEventMask,
                       reinterpret_cast<XEvent*>(&done));
            XFlush(display_);
        }
    }

    // The program's clipboard in one target, asked for while it waits.
    std::string fetch(const std::string& target) {
        const Atom into = atom("NIVRA_HANDOVER");
        XConvertSelection(display_, atom("CLIPBOARD"), atom(target.c_str()), into, window_,
                          CurrentTime);
        XFlush(display_);
        std::string value;
        const bool answered = ds::waitUntil(
            [&] {
                XEvent event;
                if (!XCheckTypedWindowEvent(display_, window_, SelectionNotify, &event))
                    return false;
                Atom type = 0;
                if (event.xselection.property != 0) value = takeProperty(window_, into, &type);
                return true;
            },
            std::chrono::seconds(30));
        return answered ? value : std::string();
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    Atom manager_ = 0;
};

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(ClipboardHandover, ACopiedTextIsHandedToTheManagerAtTheEnd) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    ClipboardManager manager;
    ASSERT_TRUE(manager.ready());
    const Handover h = manager.serve("text", "UTF8_STRING");
    EXPECT_EQ(h.status, 0);
    ASSERT_TRUE(h.asked) << "the program ended without handing its clipboard over";
    EXPECT_TRUE(has(h.targets, "UTF8_STRING"));
    EXPECT_EQ(h.data, "caf\xc3\xa9 handed over");
}

TEST(ClipboardHandover, ACopiedPictureIsHandedToTheManagerAtTheEnd) {
    ASSERT_FALSE(ds::displayName().empty()) << "Xvfb did not start";
    ClipboardManager manager;
    ASSERT_TRUE(manager.ready());
    const Handover h = manager.serve("picture", "image/png");
    EXPECT_EQ(h.status, 0);
    ASSERT_TRUE(h.asked) << "the program ended without handing its clipboard over";
    EXPECT_TRUE(has(h.targets, "image/svg+xml"));
    EXPECT_TRUE(has(h.targets, "image/png"));
    const auto png = platform::decodePng(h.data);
    EXPECT_TRUE(png.has_value()) << h.data.size() << " bytes";
    EXPECT_GT(png ? png->width() : 0, 500);
}

}  // namespace
