#include "platform/text.h"

#include <algorithm>
#include <map>

#include "gtk_part.h"
#include "platform/session.h"
#include "session_detail.h"

namespace platform {

namespace {

// Liberation Mono as the GTK part measures it at the em heights of the
// screen's fonts (8, 9 and 10 points); bold measures the same. A twin whose
// pixels nobody reads takes its metrics from here and opens no font (a test
// holds the table to the measured values).
struct ScreenFont {
    int pixelHeight;
    MeasuredFont metrics;
};
constexpr ScreenFont kScreenFonts[] = {
    {11, {14, 10, 7}},
    {12, {14, 10, 7}},
    {13, {15, 11, 8}},
};

}  // namespace

int pixelHeightOfPoints(int points) {
    // MulDiv(points, 96, 72): rounded half away from zero.
    const long long product = static_cast<long long>(points) * 96;
    return static_cast<int>(product >= 0 ? (product + 36) / 72 : -((-product + 36) / 72));
}

void measureFontsAhead(const std::vector<FontSpec>& specs) {
    if (!isHeadless()) detail::gtkPart().measureAhead(specs);
}

std::optional<MeasuredFont> measureFont(const FontSpec& spec) {
    if (!detail::twinKeepsPixels())
        for (const ScreenFont& f : kScreenFonts)
            if (f.pixelHeight == spec.pixelHeight) return f.metrics;
    static std::map<std::pair<int, bool>, std::optional<MeasuredFont>> cache;
    const auto key = std::make_pair(spec.pixelHeight, spec.bold);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    return cache.emplace(key, detail::gtkPart().measureFont(spec)).first->second;
}

void drawText(BackBuffer& buffer, int y, int x, std::string_view latin1, const FontSpec& spec,
              bool turned, Rgb foreground, Rgb background, bool opaque) {
    if (latin1.empty() || buffer.width() == 0 || buffer.height() == 0) return;
    if (DrawingMirror* mirror = buffer.mirror())
        mirror->text(y, x, latin1, spec.pixelHeight, spec.bold, turned, foreground, background,
                     opaque);
    const MeasuredFont metrics =
        measureFont(spec).value_or(MeasuredFont{spec.pixelHeight + 2, spec.pixelHeight, 7});
    const int n = static_cast<int>(latin1.size());
    const int along = n * metrics.averageWidth;

    // The cells in buffer coordinates, for clipping the result and the dirty mark.
    PixelRect cells = turned ? PixelRect{y - along, x - metrics.ascent, y - 1,
                                         x - metrics.ascent + metrics.height - 1}
                             : PixelRect{y - metrics.ascent, x,
                                         y - metrics.ascent + metrics.height - 1, x + along - 1};
    cells.top = std::max(cells.top, 0);
    cells.left = std::max(cells.left, 0);
    cells.bottom = std::min(cells.bottom, buffer.height() - 1);
    cells.right = std::min(cells.right, buffer.width() - 1);
    if (cells.empty()) return;

    detail::gtkPart().drawText(buffer, y, x, latin1, spec, metrics, turned, foreground, background,
                               opaque);

    // cairo leaves the unused top byte of RGB24 pixels undefined; keep it 0.
    for (int row = cells.top; row <= cells.bottom; ++row) {
        Rgb* line = buffer.data() + static_cast<std::size_t>(row) * buffer.width();
        for (int col = cells.left; col <= cells.right; ++col) line[col] &= 0xFFFFFFu;
    }
    buffer.markDirty(cells);
}

}  // namespace platform
