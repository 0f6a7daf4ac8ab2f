// The icon manager: the table, its statuses and messages, and where and how
// large an icon is drawn.
#include "forms/icon_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "forms/support/forms_screen.h"
#include "platform/session.h"
#include "support/bitmap_file.h"
#include "support/forms_screen.h"
#include "toolkit/graphics_state.h"
#include "toolkit/support/temp_folder.h"

namespace {

using namespace ICONMANAGER;
using platform::rgb;
using testing_support::kWhite;

// These are the colours of the test bitmap's two halves, so the boundary between them locates the
// icon's middle column once it is drawn.
constexpr platform::Rgb kRed = rgb(255, 0, 0), kBlue = rgb(0, 0, 255);

class IconManager : public forms_testing::FormsScreen {
  protected:
    void SetUp() override {
        forms_testing::FormsScreen::SetUp();
        // 200 x 100: the left half red, the right half blue.
        forms_testing::writeBmp("halves.bmp", 200, 100,
                                [](int, int x) { return x < 100 ? kRed : kBlue; });
        // One slot is registered, so slot 1 is the only valid number here and 0 and 3 give the
        // invalid-number results below.
        REGISTERMYICONS(1, &platform::backBuffer());
    }
    void load() {
        // The file name keeps its trailing blanks and still loads. The missing-file case shows
        // that messages quote the name without them.
        LOADMYICON(1, "halves.bmp   ", status, message);
        ASSERT_EQ(status, 0) << message;
    }
    // The inked rectangle: rows and columns that are not white.
    ScreenRect inkedBox() const {
        // The box starts inverted, so with no ink its top and left stay at 2^30 and its bottom and
        // right at -1.
        ScreenRect box{1 << 30, 1 << 30, -1, -1};
        for (const ScreenPoint& p : inkedPixels()) {
            box.top = std::min(box.top, p.y);
            box.left = std::min(box.left, p.x);
            box.bottom = std::max(box.bottom, p.y);
            box.right = std::max(box.right, p.x);
        }
        return box;
    }

    toolkit_testing::TemporaryCurrentFolder folder;
    // 99 is no status that any call here returns, so a call that leaves status alone can be seen.
    int status = 99;
    std::string message;
};

TEST_F(IconManager, LoadsAndMeasures) {
    load();
    int width = 0, height = 0;
    GETMYICONSIZE(1, width, height, status, message);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 100);
    // The icon is drawn at row 10, column 20. At its own size the 200 x 100 icon fills rows 10 to
    // 109 and columns 20 to 219.
    DRAWMYICON(1, 10, 20, status, message);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(inkedBox(), (ScreenRect{10, 20, 109, 219}));
    EXPECT_EQ(pixel(10, 20), kRed);
    EXPECT_EQ(pixel(109, 219), kBlue);
}

TEST_F(IconManager, StatusesAndMessages) {
    const struct {
        const char* why;
        std::function<void()> call;
        int status;
        std::string message;
    } cases[] = {
        {"drawing an empty slot", [&] { DRAWMYICON(1, 0, 0, status, message); }, 1,
         "Attempted to draw unassigned icon having number:   1"},
        {"the size of an empty slot",
         [&] {
             int w = 0, h = 0;
             GETMYICONSIZE(1, w, h, status, message);
         },
         2, "Attempted to access size of an unassigned icon having number:   1"},
        {"drawing a slot not registered", [&] { DRAWMYICON(3, 0, 0, status, message); }, -1,
         "Attempted to draw icon with invalid number:   3"},
        {"loading a slot not registered", [&] { LOADMYICON(3, "halves.bmp", status, message); }, -1,
         "Loading an icon with number that exceeds maximum registered size"},
        {"the size of a slot not registered",
         [&] {
             int w = 0, h = 0;
             GETMYICONSIZE(0, w, h, status, message);
         },
         1, "w-getMyIconSize/Invalid icon number"},
        {"a file that is not there", [&] { LOADMYICON(1, "Tools\\gone.bmp  ", status, message); },
         1, "Failed to load icon from file: Tools\\gone.bmp"},
    };
    // Statuses depend on the call. An unregistered number gives -1 when drawing or loading but 1
    // from GETMYICONSIZE, and an empty slot gives 1 when drawing but 2 when sizing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts again from 99, so a status left over from the case before cannot pass.
        status = 99;
        c.call();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(message, c.message);
    }
    EXPECT_TRUE(inkedPixels().empty()) << "nothing was drawn";
}

TEST_F(IconManager, AFileThatIsNoImage) {
    std::ofstream("notes.bmp") << "not a bitmap";
    LOADMYICON(1, "notes.bmp", status, message);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "Failed to load icon from file: notes.bmp");
    DRAWMYICON(1, 0, 0, status, message);
    EXPECT_EQ(status, 1) << "the slot stays empty";
}

TEST_F(IconManager, ZoomAndPlacement) {
    load();
    DRAWMYICON(1, 0, 0, status, message, 50);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(inkedBox(), (ScreenRect{0, 0, 49, 99})) << "zoom 50 draws 200 x 100 as 100 x 50";
    // Zoom 50 halves each side, so the boundary between red and blue moves from column 100 to
    // column 50.
    EXPECT_EQ(pixel(0, 49), kRed);
    EXPECT_EQ(pixel(0, 50), kBlue);

    // Clearing the buffer to white lets inkedPixels see only what the next draw adds.
    buffer().fill(platform::PixelRect{0, 0, buffer().height() - 1, buffer().width() - 1}, kWhite);
    // A zoom of 0 is refused with status -2, and nothing is drawn.
    DRAWMYICON(1, 0, 0, status, message, 0);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(message, "Negative zoom when drawing icon with number   1");
    EXPECT_TRUE(inkedPixels().empty());

    // Centred on an 800 x 600 drawing area.
    auto& gs = MYGRAPHDATA::graphicsState;
    gs.W = 800;
    gs.H = 600;
    // The last argument 1 centres the icon and the 5, 5 position goes unused: the top is 600 / 2 -
    // 100 / 2 = 250 and the left is 800 / 2 - 200 / 2 = 300.
    DRAWMYICON(1, 5, 5, status, message, std::nullopt, 1);
    EXPECT_EQ(inkedBox(), (ScreenRect{250, 300, 349, 499}));

    // Over the whole drawing area, whatever the zoom.
    DRAWMYICON(1, 5, 5, status, message, 10, -1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(inkedBox(), (ScreenRect{0, 0, 599, 799}));
    EXPECT_EQ(pixel(599, 399), kRed);
    EXPECT_EQ(pixel(0, 400), kBlue);
}

TEST_F(IconManager, AHugeZoomDrawsOnlyWhatTheWindowShows) {
    load();
    // At zoom 1000000 the icon is 2,000,000 pixels wide, and its red half reaches from column
    // -1000 far past the window. The top-left pixel is therefore red, and the call still reports
    // 0.
    DRAWMYICON(1, -1000, -1000, status, message, 1000000);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pixel(0, 0), kRed);
}

TEST_F(IconManager, RegisteringAgainEmptiesTheTable) {
    load();
    // Registering 2 slots empties slot 1, which then gives the unassigned status 1. Registering 0
    // leaves no valid slot, which gives -1.
    REGISTERMYICONS(2, &platform::backBuffer());
    DRAWMYICON(1, 0, 0, status, message);
    EXPECT_EQ(status, 1);
    REGISTERMYICONS(0, &platform::backBuffer());
    DRAWMYICON(1, 0, 0, status, message);
    EXPECT_EQ(status, -1);
}

// The program's logo, as the start page draws it: centred.
TEST_F(IconManager, TheShippedLogoDrawsCentred) {
    LOADMYICON(1, std::string(NIVRA_RUNTIME_DIR) + "/Tools/VombraNivraIcon.bmp", status, message);
    ASSERT_EQ(status, 0) << message;
    int width = 0, height = 0;
    GETMYICONSIZE(1, width, height, status, message);
    DRAWMYICON(1, 0, 0, status, message, std::nullopt, 1);
    EXPECT_EQ(status, 0);
    const auto& gs = MYGRAPHDATA::graphicsState;
    // This is where a centred draw places the logo, by the same arithmetic as the 800 x 600 case.
    // Ink must stay inside it and cover more than a tenth of it, since white logo pixels count as
    // no ink.
    const ScreenRect drawn{gs.H / 2 - height / 2, gs.W / 2 - width / 2,
                           gs.H / 2 - height / 2 + height - 1, gs.W / 2 - width / 2 + width - 1};
    const ScreenRect inked = inkedBox();
    EXPECT_GE(inked.top, drawn.top);
    EXPECT_GE(inked.left, drawn.left);
    EXPECT_LE(inked.bottom, drawn.bottom);
    EXPECT_LE(inked.right, drawn.right);
    EXPECT_GT(inkedPixels().size(), static_cast<std::size_t>(width * height / 10));
    forms_testing::saveScreen("forms_logo_centred");
}

}  // namespace
