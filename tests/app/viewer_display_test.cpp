// The built-in report viewer on the window a 1280 x 1024 screen gives (its
// smaller fonts make it 980 x 700), on an X server of the test's own of that
// size: a fit that ends with a warning (gev_thin_limits: a thin sample) with
// "Always display report file" ticked, no editor to start. Under the warning's
// alert the menu bar stands, not the status line's last phase; the viewer
// then lies whole inside the window, its Close and Save copy with it, and
// its list moves by the keys (Down, Up, Page Down, Page Up, space, Home, End,
// Ctrl+Home, Ctrl+End) and the wheel down to the report's end, its warning.
// Where the viewer's parts are comes from the page laid out on the headless
// twin on a screen of the same size (the fonts measure the same). The
// screens are kept as viewer_980x700_*.png.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/report_viewers.h"
#include "app/support/editor_places.h"
#include "common/display_driver.h"
#include "common/xvfb_server.h"
#include "forms/form_manager.h"
#include "forms/list_box_parts.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"

namespace {

namespace ds = display_support;
namespace fs = std::filesystem;
namespace places = editor_testing;
namespace general = form_pages::GeneralPage;

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
constexpr int kWidth = 980, kHeight = 700;
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0, kThumb = 0xBEBEBE;
const char* const kReportTitle = "NIVRA output using Bayesian inference";

std::uint32_t at(const ds::WindowPixels& p, int y, int x) {
    if (y < 0 || x < 0 || y >= p.height || x >= p.width) return kWhite;
    return p.pixels[static_cast<std::size_t>(y) * p.width + x];
}
bool menuBarShown(const ds::WindowPixels& p) {
    return at(p, 2, kWidth - 4) == kBlack;
}
// The choice dialogs and alerts stand at a fifth of the window's height and width.
bool dialogShown(const ds::WindowPixels& p) {
    return at(p, kHeight / 5 + 2, kWidth / 5 + 2) != kWhite;
}
// The data editor: its blue title strip, five rows of 14 pixels down.
bool editorShown(const ds::WindowPixels& p) {
    return at(p, 80, 600) == 0x0000FF;
}

// The viewer as the page lays it out on the twin for the report's lines.
struct ViewerPlaces {
    ScreenRect frame, close, saveCopy;
    IOTOOLSLIB::ListRecord list;
};
ViewerPlaces layOutTheViewer(const fs::path& report) {
    testing_support::HeadlessScreen::startScreen(kScreenWidth, kScreenHeight);
    toolkit_testing::TemporaryCurrentFolder folder;
    pages_testing::compileShippedPages();
    std::vector<std::string> lines;
    NIVRAGUIMOD::detail::readViewerLines(report.string(), false, lines);
    IOTOOLSLIB::FormRecord form;
    std::array<IOTOOLSLIB::ListRecord, 1> list;
    FNTSPC(MYGRAPHDATA::graphicsState.largeSize);
    NIVRAGUIMOD::detail::setUpViewer(kReportTitle, lines, form, list[0]);
    form.display = 1;
    IOTOOLSLIB::FORMMANAGER(form, list);
    IOTOOLSLIB::CLOSEFORM();
    const auto& controls = IOTOOLSLIB::test_interface::lastPageTables().controls;
    FNTSPC(MYGRAPHDATA::graphicsState.smallSize);  // the list's thumb is counted in it
    return {form.dialogRect, controls.at(0).rect, controls.at(1).rect, list[0]};
}

ScreenPoint centre(const ScreenRect& r) {
    return {(r.top + r.bottom) / 2, (r.left + r.right) / 2};
}

class ViewerOnANarrowerScreen : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = std::make_unique<testing_support::XvfbServer>("1280x1024x24");
    }
    static void TearDownTestSuite() { server.reset(); }
    void TearDown() override { ds::kill(program_); }

    void startProgram(const fs::path& folder) {
        ASSERT_TRUE(x_.connected());
        marks_ = (folder / "idle_marks.txt").string();
        program_ = ds::start({"env", "DISPLAY=" + server->name(), NIVRA_PROGRAM, "site.nvd"},
                             folder.string(), false, marks_);
        window_ = x_.windowOf(program_.pid);
        ASSERT_NE(window_, 0u) << "no window appeared";
    }
    // The window once the program has done with what it was sent and it
    // shows what the condition asks; empty when that does not come.
    ds::WindowPixels waitForScreen(const std::function<bool(const ds::WindowPixels&)>& shows) {
        return x_.settledPicture(window_, marks_, [&](const auto& p) {
            return p.width == kWidth && p.height == kHeight && shows(p);
        });
    }
    ds::WindowPixels now() {
        return waitForScreen([](const auto&) { return true; });
    }
    // A press the program sees after a move of the pointer to it.
    void press(ScreenPoint p) {
        x_.moveTo(window_, p.x + 5, p.y);
        x_.settle(window_, marks_);
        x_.moveTo(window_, p.x, p.y);
        x_.click();
    }
    void key(const std::string& keys) {
        x_.focus(window_);
        x_.key(keys);
    }
    static void keep(const ds::WindowPixels& screen, const std::string& name) {
        fs::create_directories(NIVRA_SCREENS_DIR);
        EXPECT_TRUE(ds::savePng(
            screen, std::string(NIVRA_SCREENS_DIR) + "/viewer_980x700_" + name + ".png"))
            << name;
    }

    static inline std::unique_ptr<testing_support::XvfbServer> server;
    ds::Driver x_{server ? server->name() : std::string()};
    ds::Child program_;
    ds::WindowId window_ = 0;
    std::string marks_;
};

TEST_F(ViewerOnANarrowerScreen, AWarnedFitsReportFitsTheWindowAndScrollsToItsEnd) {
    ASSERT_TRUE(server && !server->name().empty()) << "Xvfb did not start";
    // The editor's General page as the twin lays it out on this screen.
    testing_support::HeadlessScreen::startScreen(kScreenWidth, kScreenHeight);
    {
        toolkit_testing::TemporaryCurrentFolder scratch;
        places::places(places::pages::kGeneral);
    }

    // A folder laid out as the program's own, with an editor that cannot start.
    const fs::path folder = fs::path(NIVRA_ARTEFACT_DIR) / "viewer_980x700";
    const fs::path runtime = fs::path(NIVRA_PROGRAM).parent_path();
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(runtime / "Tools", folder / "Tools", fs::copy_options::recursive);
    for (const char* result : {"nivra_Bayes_Out.txt", "nivra_Bayes_Pars.txt"})
        fs::remove(folder / "Tools" / result);
    fs::copy_file(NIVRA_TEST_SOURCE_DIR "/engine/data/gev_thin_limits.nvd", folder / "site.nvd");
    std::ofstream(folder / "winSetup") << "START NIVRA_INFO\n/no/such/editor\n/no/such/browser\n";

    startProgram(folder);
    ASSERT_FALSE(waitForScreen(editorShown).pixels.empty()) << "no data editor";
    const ds::WindowPixels editor = now();
    press(places::cell(general::list::outputOptions, 1, 1));  // Always display report file
    ASSERT_FALSE(waitForScreen([&](const auto& p) { return p != editor; }).pixels.empty());
    press(places::control(general::control::ok));
    ASSERT_FALSE(waitForScreen([](const auto& p) {
                     return menuBarShown(p) && !editorShown(p);
                 }).pixels.empty())
        << "the editor did not close";

    // The fit's warning: the menu bar under it, not the status line.
    key("ctrl+f");
    const auto warning = waitForScreen(dialogShown);
    ASSERT_FALSE(warning.pixels.empty()) << "no warning";
    keep(warning, "warning");
    EXPECT_TRUE(menuBarShown(warning)) << "the status line stayed under the alert";
    key("Return");
    // The editor cannot start, which an alert says; then the viewer.
    ASSERT_FALSE(waitForScreen(dialogShown).pixels.empty()) << "no alert of the editor";
    key("Return");

    const fs::path report = folder / "Tools" / "nivra_Bayes_Out.txt";
    ASSERT_TRUE(fs::exists(report));
    const ViewerPlaces viewer = layOutTheViewer(report);
    IOTOOLSLIB::ListRecord list = viewer.list;
    const int r = list.visibleRows, last = list.maxFirstShown;
    ASSERT_GT(last, 2 + 2 * r) << "a report longer than three windows";
    // The whole viewer inside the window: its frame, its shadow and both controls.
    ASSERT_LT(viewer.frame.right + 3, kWidth);
    ASSERT_LT(viewer.frame.bottom + 3, kHeight);
    // The list on line first: its thumb where the twin puts it, inside its
    // edges and not beyond them (a line moves it about four pixels).
    const auto shows = [&](int first) {
        list.firstShown = first;
        const ScreenRect thumb = IOTOOLSLIB::detail::thumbRect(list);
        return [thumb](const ds::WindowPixels& p) {
            const int x = (thumb.left + thumb.right) / 2;
            return at(p, thumb.top - 1, x) != kThumb && at(p, thumb.top + 3, x) == kThumb &&
                   at(p, thumb.bottom - 3, x) == kThumb && at(p, thumb.bottom + 1, x) != kThumb;
        };
    };
    const auto shown = waitForScreen(shows(1));
    ASSERT_FALSE(shown.pixels.empty()) << "no viewer on its first lines";
    keep(shown, "report");
    const int middle = (viewer.frame.top + viewer.frame.bottom) / 2;
    EXPECT_EQ(at(shown, middle, viewer.frame.right), kBlack) << "the frame's right edge";
    EXPECT_EQ(at(shown, viewer.frame.bottom, (viewer.frame.left + viewer.frame.right) / 2), kBlack)
        << "the frame's bottom edge";
    for (const ScreenRect& control : {viewer.close, viewer.saveCopy}) {
        EXPECT_EQ(at(shown, centre(control).y, control.right), kBlack) << "a control's right edge";
        EXPECT_EQ(at(shown, centre(control).y, control.right - 3), kWhite) << "a control's face";
    }

    // Each step and the first line it shows; the pointer rests over the list.
    struct Step {
        const char* keys;  // "" for the wheel
        int wheelButton;   // 4 away from the user, 5 towards
        int first;
    };
    const std::vector<Step> steps = {
        {"Down", 0, 2},          {"Next", 0, 2 + r},  // Page Down
        {"space", 0, 2 + 2 * r}, {"End", 0, last},   {"Up", 0, last - 1}, {"ctrl+End", 0, last},
        {"Prior", 0, last - r},  // Page Up
        {"Home", 0, 1},          {"", 5, 4},         {"", 4, 1},          {"ctrl+End", 0, last},
        {"ctrl+Home", 0, 1},     {"End", 0, last},
    };
    const ScreenPoint overTheList = centre(list.rowsRect);
    for (const Step& step : steps) {
        SCOPED_TRACE(*step.keys              ? step.keys
                     : step.wheelButton == 5 ? "the wheel towards"
                                             : "the wheel away");
        x_.moveTo(window_, overTheList.x, overTheList.y);
        if (*step.keys)
            key(step.keys);
        else
            x_.click(step.wheelButton);
        EXPECT_FALSE(waitForScreen(shows(step.first)).pixels.empty())
            << "the list did not come to line " << step.first;
    }
    // At the end: the report's warning, its last lines.
    const auto end = now();
    keep(end, "report_end");

    press(centre(viewer.close));
    EXPECT_FALSE(waitForScreen([&](const auto& p) {
                     return at(p, middle, viewer.frame.right) != kBlack;
                 }).pixels.empty())
        << "the viewer did not close";
}

}  // namespace
