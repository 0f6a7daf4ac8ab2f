// The GTK part is loaded only when something needs it: a twin without pixels
// (the program where there is no display) starts its window, measures the
// screen's fonts and draws without it, and its font metrics are the ones the
// GTK part measures.
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>

#include "platform/session.h"
#include "platform/text.h"

namespace {

// Whether a library whose file name contains part is in the process.
bool loaded(const char* part) {
    struct Search {
        const char* part;
        bool found = false;
    } search{part};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, s->part)) s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

constexpr const char* kGuiLibraries[] = {"libplatform_gtk.so", "libgtk-3", "libpango", "libcairo"};

// The screen's font sizes (8, 9 and 10 points), normal and bold.
constexpr platform::FontSpec kScreenFonts[] = {{11, false}, {11, true},  {12, false},
                                               {12, true},  {13, false}, {13, true}};

TEST(GtkPart, ATwinWithoutPixelsStartsMeasuresAndDrawsWithoutIt) {
    for (const char* library : kGuiLibraries)
        if (loaded(library)) GTEST_SKIP() << "an earlier test of this process loaded " << library;

    platform::startHeadless(1920, 1080, false);
    ASSERT_TRUE(platform::createWindow("VOMBRA Nivra", 1, 1));
    platform::placeWindow(400, 165, 1120, 750);
    EXPECT_EQ(platform::backBuffer().width(), 0) << "a back buffer nobody reads was set up";
    for (const platform::FontSpec& spec : kScreenFonts)
        EXPECT_TRUE(platform::measureFont(spec)) << spec.pixelHeight;
    platform::drawText(platform::backBuffer(), 20, 10, "Fitting", kScreenFonts[4], false,
                       platform::rgb(0, 0, 0), platform::rgb(255, 255, 255));
    platform::present();
    for (const char* library : kGuiLibraries) EXPECT_FALSE(loaded(library)) << library;

    // The control: text on a buffer with pixels needs the GTK part.
    platform::BackBuffer page(100, 30);
    platform::drawText(page, 20, 10, "Fitting", kScreenFonts[4], false, platform::rgb(0, 0, 0),
                       platform::rgb(255, 255, 255));
    for (const char* library : kGuiLibraries) EXPECT_TRUE(loaded(library)) << library;
    platform::startHeadless(1920, 1080);
}

TEST(GtkPart, TheScreenFontsOfATwinWithoutPixelsMeasureAsTheFaceItself) {
    platform::startHeadless(1920, 1080, false);
    std::vector<platform::MeasuredFont> known;
    for (const platform::FontSpec& spec : kScreenFonts) {
        const auto m = platform::measureFont(spec);
        ASSERT_TRUE(m) << spec.pixelHeight;
        known.push_back(*m);
    }
    platform::startHeadless(1920, 1080);
    for (std::size_t k = 0; k < known.size(); ++k) {
        const auto measured = platform::measureFont(kScreenFonts[k]);
        ASSERT_TRUE(measured) << kScreenFonts[k].pixelHeight;
        EXPECT_EQ(known[k].height, measured->height) << kScreenFonts[k].pixelHeight;
        EXPECT_EQ(known[k].ascent, measured->ascent) << kScreenFonts[k].pixelHeight;
        EXPECT_EQ(known[k].averageWidth, measured->averageWidth) << kScreenFonts[k].pixelHeight;
    }
}

}  // namespace
