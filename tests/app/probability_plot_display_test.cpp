// The probability-plot window under Xvfb, driven by the test's driver: a small result
// set built by hand, whose window is compared with a committed reference
// picture; then a shipped file with censored records fitted by Bayesian
// inference (the plot scale dialog, the legend and title drags, Rescale, Copy
// with SVG and PNG read back from the X clipboard) and by LH moments. Every
// screen is kept in build/screens/.
//
// The reference picture is compared pixel for pixel: the fonts (Liberation
// Mono), their rendering options and the rasteriser are fixed by the
// platform and the Debian packages, so a difference is a change of the
// drawing. tools/update-golden.sh rewrites it (NIVRA_UPDATE_GOLDEN=1) for a
// person to look at.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_driver.h"
#include "common/golden.h"
#include "toolkit/screen_types.h"

namespace {

namespace ds = display_support;
namespace fs = std::filesystem;
using testing_support::readWholeFile;

std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What the demonstration says when it waits: the events it has read and
// where the window's parts are.
struct Idle {
    int events = -1;
    std::map<std::string, ScreenRect> parts;
    ScreenPoint centre(const std::string& part) const {
        const ScreenRect& r = parts.at(part);
        return ScreenPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2};
    }
};

Idle parseIdle(const std::string& line) {
    std::istringstream fields(line);
    std::string word, name;
    Idle idle;
    fields >> word >> idle.events;
    ScreenRect r;
    while (fields >> name >> r.top >> r.left >> r.bottom >> r.right) idle.parts[name] = r;
    return idle;
}

// A PNG's pixels (RGB), with its size; empty when it cannot be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

Picture readPng(const std::string& path) {
    Picture p;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                p.pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] &
                                   0xFFFFFFu);
    }
    cairo_surface_destroy(s);
    return p;
}

class ProbabilityPlotOnDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        folder_ = fs::temp_directory_path() / ("probability_plot_" + std::to_string(random()));
        fs::create_directories(folder_ / "Tools");
        fs::create_directories(screens_);
    }
    void TearDown() override {
        ds::kill(demo_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    bool waitForLine(const std::string& line) {
        return ds::waitUntil([&] {
            for (const auto& l : linesOf(log_))
                if (l == line) return true;
            return false;
        });
    }
    // The first wait after every event sent so far has been read.
    Idle idle() {
        Idle found;
        ds::waitUntil([&] {
            for (const auto& l : linesOf(log_)) {
                if (l.rfind("idle ", 0) != 0) continue;
                const Idle i = parseIdle(l);
                if (i.events >= sent_) {
                    found = i;
                    return true;
                }
            }
            return false;
        });
        EXPECT_GE(found.events, sent_) << "the demonstration did not come to wait";
        return found;
    }
    std::string lastDialog() {
        std::string message;
        for (const auto& l : linesOf(log_))
            if (l.rfind("dialog ", 0) == 0) message = l.substr(l.find(' ', 7) + 1);
        return message;
    }

    void moveTo(const ScreenPoint& p) { x_.moveTo(window_, p.x, p.y); }
    void clickAt(const ScreenPoint& p) {
        moveTo(p);
        x_.click();
        sent_ += 2;
    }
    void key(const std::string& name) {
        x_.key(name);
        sent_ += 1;
    }
    void type(const std::string& text) {
        x_.type(text);
        sent_ += static_cast<int>(text.size());
    }
    // Replaces the text of the field being edited and ends the edit.
    void retype(const std::string& text) {
        key("Home");
        for (int i = 0; i < 14; ++i) key("Delete");
        type(text);
        key("Return");
    }
    void drag(const ScreenPoint& from, int dy, int dx) {
        moveTo(from);
        x_.buttonDown();
        for (int step = 1; step <= 4; ++step)
            moveTo(ScreenPoint{from.y + dy * step / 4, from.x + dx * step / 4});
        x_.buttonUp();
        sent_ += 2;
    }

    // The window's pixels as build/screens/NAME.png, once two screenshots in
    // a row agree (the last drawing has reached the display).
    fs::path screen(const std::string& name) {
        const fs::path path = screens_ / (name + ".png");
        std::string previous;
        ds::waitUntil([&] {
            if (!x_.screenshot(window_, path.string())) return false;
            const std::string now = readWholeFile(path);
            const bool same = now == previous;
            previous = now;
            return same;
        });
        return path;
    }

    fs::path folder_, log_;
    const fs::path screens_ = NIVRA_SCREENS_DIR;
    ds::Child demo_;
    ds::Driver x_;
    ds::WindowId window_ = 0;
    int sent_ = 0;
};

TEST_F(ProbabilityPlotOnDisplay, WindowsOfAHandBuiltResultAndOfBothFits) {
    ASSERT_FALSE(ds::displayName().empty()) << "no Xvfb";
    log_ = folder_ / "demo.txt";
    demo_ = ds::start({NIVRA_PROBABILITY_PLOT_DEMO, log_.string(),
                       NIVRA_SOURCE_DIR "/data/Examples/backcreek.nvd"},
                      folder_.string());
    ASSERT_TRUE(waitForLine("window 1"));
    window_ = x_.windowOf(demo_.pid);
    ASSERT_NE(window_, 0u);
    x_.focus(window_);
    Idle state = idle();

    // The hand-built result against the reference picture.
    const fs::path shot = screen("probability_plot_xvfb_reference");
    const std::string reference =
        NIVRA_TEST_SOURCE_DIR "/app/golden/probability_plot_reference.png";
    if (std::getenv("NIVRA_UPDATE_GOLDEN"))
        fs::copy_file(shot, reference, fs::copy_options::overwrite_existing);
    const Picture expected = readPng(reference), actual = readPng(shot.string());
    ASSERT_GT(expected.width, 0) << reference;
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    int differing = 0, firstDifference = -1;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        if (actual.pixels[i] == expected.pixels[i]) continue;
        if (differing++ == 0) firstDifference = static_cast<int>(i);
    }
    EXPECT_EQ(differing, 0) << "first at row " << firstDifference / actual.width << ", column "
                            << firstDifference % actual.width << " (" << shot << ")";
    clickAt(state.centre("close"));

    // Back Creek by Bayesian inference, on its model's scale.
    ASSERT_TRUE(waitForLine("window 2")) << readWholeFile(log_);
    state = idle();
    screen("probability_plot_xvfb_bayes");

    // Plot scale: Gumbel-log by its letter.
    clickAt(state.centre("plotScale"));
    idle();
    EXPECT_EQ(lastDialog(), "Select plot scale:");
    screen("probability_plot_xvfb_scale_dialog");
    key("g");
    key("Return");
    state = idle();
    screen("probability_plot_xvfb_gumbel_log");

    // The legend, 60 down and 250 right.
    const ScreenRect legend = state.parts.at("legend");
    drag(state.centre("legend"), 60, 250);
    state = idle();
    EXPECT_EQ(state.parts.at("legend").top, legend.top + 60);
    EXPECT_EQ(state.parts.at("legend").left, legend.left + 250);
    screen("probability_plot_xvfb_legend_dragged");

    // The window by its title strip, 30 down and 50 right: the legend goes
    // back to its place in the window.
    const ScreenRect window = state.parts.at("window");
    drag(ScreenPoint{window.top + 5, window.left + 300}, 30, 50);
    state = idle();
    EXPECT_EQ(state.parts.at("window").top, window.top + 30);
    EXPECT_EQ(state.parts.at("window").left, window.left + 50);
    EXPECT_EQ(state.parts.at("legend").top, legend.top + 30);
    EXPECT_EQ(state.parts.at("legend").left, legend.left + 50);
    screen("probability_plot_xvfb_window_moved");

    // Rescale: the bounds as plotted, log10 of the flows on this scale: 3 to
    // 4.8 typed into the dialog's fields, then Enter.
    clickAt(state.centre("rescale"));
    idle();
    screen("probability_plot_xvfb_rescale_dialog");
    std::istringstream metrics(linesOf(log_).at(0));
    std::string word;
    int h = 0, a = 0, w = 0, wb = 0, s = 0, W = 0, H = 0;
    metrics >> word >> h >> a >> w >> wb >> s >> W >> H;
    const int top = H / 4, left = W - 24 * w - w - 1;
    // A refused entry first: the alert shows over the dialog, and the entry
    // after it is taken as typed.
    clickAt(ScreenPoint{top + 3 * h + 3 * h / 2 - a / 2, left + 9 * w});
    retype("abc");
    idle();
    EXPECT_EQ(lastDialog(), "Error in field: \"Min\"");
    screen("probability_plot_xvfb_rescale_refused");
    key("Return");
    idle();
    for (int k = 0; k < 2; ++k) {
        clickAt(ScreenPoint{top + 3 * h + (k + 1) * (3 * h / 2) - a / 2, left + 9 * w});
        retype(k == 0 ? "3" : "4.8");
    }
    key("Return");
    idle();
    screen("probability_plot_xvfb_rescaled");

    // Copy: the plot as SVG and PNG on the X clipboard, read by another program
    // while the alert waits.
    clickAt(state.centre("copy"));
    state = idle();
    EXPECT_EQ(lastDialog(), "Probability plot copied to clipboard");
    screen("probability_plot_xvfb_copied");
    const auto targets = ds::run({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"});
    EXPECT_NE(targets.output.find("image/svg+xml"), std::string::npos) << targets.output;
    EXPECT_NE(targets.output.find("image/png"), std::string::npos) << targets.output;
    const auto png = ds::run({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"});
    const fs::path copied = screens_ / "probability_plot_xvfb_clipboard.png";
    std::ofstream(copied, std::ios::binary) << png.output;
    const Picture picture = readPng(copied.string());
    EXPECT_EQ(picture.width, W);
    EXPECT_EQ(picture.height, H);
    const auto svg = ds::run({"xclip", "-selection", "clipboard", "-t", "image/svg+xml", "-o"});
    EXPECT_NE(svg.output.find("<svg"), std::string::npos);
    clickAt(state.centre("ok"));
    state = idle();
    clickAt(state.centre("close"));

    // Back Creek by LH moments: no threshold, no expected-probability curve.
    ASSERT_TRUE(waitForLine("window 3")) << readWholeFile(log_);
    state = idle();
    screen("probability_plot_xvfb_lh");
    clickAt(state.centre("close"));
    ASSERT_TRUE(waitForLine("done")) << readWholeFile(log_);
    EXPECT_EQ(ds::waitForExit(demo_), 0);
}

}  // namespace
