// The drawing helpers of dialogs: the depth stroke, arrows and lines.
#include "forms/dialog_helpers.h"

#include <gtest/gtest.h>

#include <vector>

#include "forms/support/forms_screen.h"
#include "support/forms_screen.h"
#include "toolkit/colours.h"
#include "toolkit/graphics_state.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace IOTOOLSLIB;
using testing_support::kBlack;
using testing_support::kWhite;

class DialogHelpers : public forms_testing::FormsScreen {
  protected:
    // The inked columns of each inked row, as (row, first, last).
    static std::vector<std::array<int, 3>> rows() {
        std::vector<std::array<int, 3>> out;
        // A new entry starts whenever the row changes; otherwise the current pixel becomes the
        // row's last column, so gaps within a row are not reported.
        for (const ScreenPoint& p : inkedPixels()) {
            if (out.empty() || out.back()[0] != p.y)
                out.push_back({p.y, p.x, p.x});
            else
                out.back()[2] = p.x;
        }
        return out;
    }
};

TEST_F(DialogHelpers, ArrowsInAnElevenPixelSquare) {
    const ScreenRect box{100, 200, 110, 210};
    // The rectangle is top, left, bottom, right; after is the row just past the triangle, 106
    // below the up arrow's last row 105.
    const int after = DRAWARROW(box, ArrowUp);
    // Centre (105, 205), f = 4: widths 1, 3, 5, 7 from row 105 - 2 - 1 down.
    EXPECT_EQ(rows(), (std::vector<std::array<int, 3>>{
                          {102, 205, 205}, {103, 204, 206}, {104, 203, 207}, {105, 202, 208}}));
    EXPECT_EQ(after, 106);

    // Clearing to white leaves rows() seeing only the next arrow.
    buffer().fill(platform::PixelRect{0, 0, 300, 300}, kWhite);
    // The down arrow returns 104, the row just above its first row 105.
    EXPECT_EQ(DRAWARROW(box, ArrowDown), 104);
    EXPECT_EQ(rows(), (std::vector<std::array<int, 3>>{
                          {105, 202, 208}, {106, 203, 207}, {107, 204, 206}, {108, 205, 205}}));

    buffer().fill(platform::PixelRect{0, 0, 300, 300}, kWhite);
    // This box is 3 rows tall and 21 wide.
    DRAWARROW(ScreenRect{10, 10, 12, 30}, ArrowUp);
    EXPECT_TRUE(inkedPixels().empty()) << "too flat for a triangle";
    // Type 2 is neither arrow and reaches the fatal stop with this exact text.
    EXPECT_FATAL(DRAWARROW(box, 2), "f-drawArrow/Unsupported type");
}

TEST_F(DialogHelpers, DepthEffectSides) {
    const ScreenRect box{20, 30, 40, 60};
    SETFORECOLOUR(2);
    // The top edge runs along row 21 to the right column 60 and the left edge down column 31 to
    // the bottom row 40; the outer corner and the pixel past the bottom right stay white.
    BOXDEPTHEFFECT(box, TopAndLeftEdges, 0, 1);  // current colour, one pixel in
    EXPECT_EQ(pixel(21, 31), kBlack);
    EXPECT_EQ(pixel(21, 60), kBlack);
    EXPECT_EQ(pixel(40, 31), kBlack);
    EXPECT_EQ(pixel(20, 30), kWhite);
    EXPECT_EQ(pixel(41, 61), kWhite);

    // An inset of -1 puts the strokes on row 39 and column 59, one inside the bottom and right.
    BOXDEPTHEFFECT(box, BottomAndRightEdges, toolkit::kBlue,
                   -1);  // blue, one pixel inside the bottom and right
    const platform::Rgb blue = platform::rgb(0, 0, 255);
    EXPECT_EQ(pixel(39, 59), blue);
    EXPECT_EQ(pixel(20, 59), blue);
    EXPECT_EQ(pixel(39, 30), blue);
    // Drawing in blue must leave colour 2 as the foreground.
    EXPECT_EQ(MYGRAPHDATA::colourTable.foreground, 2) << "the foreground is put back";

    const auto before = snapshot();
    BOXDEPTHEFFECT(box, 2, 4, 0);
    EXPECT_EQ(snapshot(), before) << "any other side draws nothing";
}

TEST_F(DialogHelpers, DrawLine) {
    SETFORECOLOUR(2);
    // This call inks row 5 from column 5 to 9.
    DRAWLINE(5, 5, 5, 9);
    EXPECT_EQ(rows(), (std::vector<std::array<int, 3>>{{5, 5, 9}}));
}

}  // namespace
