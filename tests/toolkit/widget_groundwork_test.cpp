// CHECKOPENSTATUS.
#include "toolkit/widget_groundwork.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/screen_script.h"
#include "toolkit/dialog.h"
#include "toolkit/text_printing.h"

namespace {

using namespace screen_script;
using toolkit::detail::dialogHistory;

class CheckOpenStatus : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { FILEUNITS::DISCONNECT(42); }
};

TEST_F(CheckOpenStatus, ANumberWithoutAFileReturnsAtOnce) {
    CHECKOPENSTATUS("Unit already in use:", 42);
    EXPECT_TRUE(dialogHistory().empty());
}

TEST_F(CheckOpenStatus, ANumberInUseShowsTheTextAndTheNumberThenStops) {
    std::istringstream file("record");
    FILEUNITS::CONNECT(42, file, FILEUNITS::Access::Sequential);
    key(150);
    try {
        CHECKOPENSTATUS("Unit already in use:", 42);
        ADD_FAILURE() << "CHECKOPENSTATUS returned";
    } catch (const Stopped& stop) {
        EXPECT_EQ(stop.status, 1);
    }
    ASSERT_EQ(dialogHistory().size(), 1u);
    // The number right-aligned in three columns after the text.
    EXPECT_EQ(dialogHistory()[0].message, "Unit already in use: 42");
    EXPECT_EQ(dialogHistory()[0].buttons, ";");
    EXPECT_EQ(pending(), 0u);
}

}  // namespace
