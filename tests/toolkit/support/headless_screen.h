// A toolkit on the headless twin for one test: the window layer started as
// the program starts it (a 1920 x 1080 screen unless said otherwise), the
// program's stop turned into a thrown ProgramStop, and helpers to read the
// back buffer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/back_buffer.h"
#include "platform/headless.h"
#include "toolkit/screen_types.h"

namespace testing_support {

class HeadlessScreen : public ::testing::Test {
  protected:
    void SetUp() override { startScreen(1920, 1080); }
    void startScreen(int screenWidth, int screenHeight);

    static platform::BackBuffer& buffer();
    static platform::Rgb pixel(int y, int x) { return buffer().pixel(y, x); }
    // Every pixel that is not white, as (y, x), row by row.
    static std::vector<ScreenPoint> inkedPixels();
    static std::vector<platform::Rgb> snapshot();
};

inline constexpr platform::Rgb kWhite = platform::rgb(255, 255, 255);
inline constexpr platform::Rgb kBlack = platform::rgb(0, 0, 0);

}  // namespace testing_support

// Runs a statement that must stop the program after a modal text (an alert,
// a fatal error, a bottom-line prompt), and checks that text exactly.
#define EXPECT_STOPS_WITH(statement, text)                                             \
    do {                                                                               \
        try {                                                                          \
            statement;                                                                 \
            ADD_FAILURE() << "expected the program to stop with \"" << (text) << "\""; \
        } catch (const ::platform::headless::ProgramStop& stop) {                      \
            ASSERT_FALSE(::platform::headless::modalTexts().empty());                  \
            EXPECT_EQ(::platform::headless::modalTexts().back(), std::string(text));   \
            /* a fault stop must not look like success to a script */                  \
            if (std::string(text).rfind("f-", 0) == 0) {                               \
                EXPECT_NE(stop.status, 0) << (text);                                   \
            }                                                                          \
        }                                                                              \
    } while (0)
