// The plot utilities as the parameter-distribution window uses them: a
// 3 x 3 grid of panels from weighted samples of a three-parameter fit,
// histograms with the weighted mean and a prior density on the diagonal and
// frequency plots with both means off it; a zoom by rubber band, a resize by
// the corner, a move by the title strip and a copy through the clipboard
// picture device. Each screen is kept in build/screens/.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "forms/dialog_helpers.h"
#include "forms/form_events.h"
#include "forms/plot_curves.h"
#include "forms/plot_panel.h"
#include "forms/plot_window.h"
#include "forms/support/forms_screen.h"
#include "forms/support/plot_screen.h"
#include "platform/picture.h"
#include "textio/fixed_format.h"
#include "toolkit/colours.h"
#include "toolkit/drawing.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/output_devices.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/text.h"
#include "toolkit/vocabulary.h"

namespace {

using namespace plot_testing;
using MYGRAPHDATA::graphicsState;
using PLOTUTILSMOD::PlotControl;
using testing_support::kWhite;

constexpr int kParameters = 3, kPanels = kParameters * kParameters, kSamples = 20000;
constexpr int kPlotCells = 50;

// A posterior sample as importance sampling leaves it: parameters of a GEV
// fit (location, ln scale, shape) and a weight in (0, 1] for each.
struct Samples {
    std::array<std::vector<double>, kParameters> theta;
    std::vector<double> weight;
    std::array<double, kParameters> mean{}, sd{};
};

Samples drawSamples() {
    Samples s;
    std::mt19937 random(20240601);
    std::normal_distribution<double> normal;
    for (auto& t : s.theta) t.resize(kSamples);
    s.weight.resize(kSamples);
    for (int k = 0; k < kSamples; ++k) {
        const double a = normal(random), b = normal(random), c = normal(random);
        s.theta[0][k] = 250.0 + 20.0 * a;
        s.theta[1][k] = 4.5 + 0.1 * (0.6 * a + 0.8 * b);
        s.theta[2][k] = -0.1 + 0.08 * (0.5 * b + std::sqrt(0.75) * c);
        s.weight[k] = std::exp(-0.1 * c * c);
    }
    // Weighted means and standard deviations.
    double total = 0.0;
    for (double w : s.weight) total += w;
    for (int j = 0; j < kParameters; ++j) {
        double sum = 0.0, squares = 0.0;
        for (int k = 0; k < kSamples; ++k) sum += s.weight[k] * s.theta[j][k];
        s.mean[j] = sum / total;
        for (int k = 0; k < kSamples; ++k)
            squares += s.weight[k] * (s.theta[j][k] - s.mean[j]) * (s.theta[j][k] - s.mean[j]);
        s.sd[j] = std::sqrt(squares / total);
    }
    return s;
}

// The window: its rectangle, buttons and panels, drawn as the
// parameter-distribution window draws itself.
class PosteriorWindow {
  public:
    explicit PosteriorWindow(const Samples& samples) : samples_(samples) {
        FNTSPC(graphicsState.smallSize);
        const auto& m = graphicsState.current;
        rect_ = ScreenRect{4 * m.charh, 5 * m.charw, graphicsState.H - 5 * m.charh,
                           graphicsState.W - 5 * m.charw};
        const char* labels[] = {"Location u", "ln (Scale a)", "Shape k"};
        for (int i = 0; i < kParameters; ++i)
            for (int j = 0; j < kParameters; ++j) {
                MYPLOTTYPE& panel = panels_[i * kParameters + j];
                MYCURVTYPE& curve = curves_[i * kParameters + j];
                if (i == j) {
                    curve.SETMYCURV(
                        {.nPoints = kSamples, .x = samples.theta[i], .y = samples.weight});
                    // "Mean=", the mean, "; std Dev=", the deviation in
                    // (2(A,F10.3)), every blank taken out.
                    std::string title = textio::format(
                        "(2(A,F10.3))", {"Mean=", samples.mean[i], "; std Dev=", samples.sd[i]});
                    std::erase(title, ' ');
                    panel.SETPLOTPARS({.reset = true,
                                       .xLabel = labels[i],
                                       .yLabel = "Density",
                                       .curves = std::span(&curve, 1),
                                       .title = title,
                                       .symbolThinning = 3});
                } else {
                    curve.SETMYCURV({.nPoints = kSamples,
                                     .x = samples.theta[i],
                                     .y = samples.theta[j],
                                     .z = samples.weight});
                    panel.SETPLOTPARS({.reset = true,
                                       .xLabel = labels[i],
                                       .yLabel = labels[j],
                                       .curves = std::span(&curve, 1),
                                       .symbolThinning = 2});
                }
            }
        SAVESCREENAREA(rect_);
        draw(true);
    }

    // The whole window; a full set-up takes each panel's range from its
    // samples again, except the panel just zoomed.
    void draw(bool fullSetUp) {
        static const int columns[kParameters] = {kParameters, kParameters, kParameters};
        PLOTUTILSMOD::DRAWPLOTENVIRONS(
            rect_, buttons_, 3, "Posterior and prior parameter plots: GEV",
            {.nPlot = kPanels, .nRows = kParameters, .nColPerRow = columns}, plotRect_, titleRect_,
            sizeeRect_);
        for (int k = 0; k < kPanels; ++k) {
            MYPLOTTYPE& panel = panels_[k];
            if (fullSetUp && !changed_[k])
                panel.SETPLOTPARS(
                    {.windowRect = plotRect_[k], .curves = std::span(&curves_[k], 1)});
            else
                panel.SETPLOTPARS({.windowRect = plotRect_[k]});
            drawPanel(k);
        }
        changed_.fill(0);
        SETBACKCOLOUR(toolkit::kLightGrey);
    }

    // The panels alone, at their places on the screen, through the clipboard
    // picture device.
    void copy() {
        int device = 2, status = 0;
        DEVOPEN(device);
        SETBACKCOLOUR(toolkit::kWhite);
        for (int k = 0; k < kPanels; ++k) {
            panels_[k].SETPLOTPARS({.windowRect = plotRect_[k]});
            drawPanel(k);
        }
        GPDUMP(device, status);
        draw(false);
    }

    // The window's loop, as the parameter-distribution window runs it: a press
    // on the title strip moves the window, on a button acts, in the size box
    // resizes, in a panel's data area zooms. It returns when the window is
    // closed or when the script is used up.
    void run() {
        toolkit::ModalLoop loop;
        loop.onClick([&](toolkit::Event& e) { return press(e.point); })
            .onRedraw([&](toolkit::Event&) {
                draw(false);
                return toolkit::Step::Stay;
            });
        loop.run();
    }

    const ScreenRect& rect() const { return rect_; }
    const ScreenRect& titleRect() const { return titleRect_; }
    const ScreenRect& sizeeRect() const { return sizeeRect_; }
    const ScreenRect& button(int k) const { return buttons_[k].rect; }
    const ScreenRect& plotRect(int k) const { return plotRect_[k]; }
    MYPLOTTYPE& panel(int k) { return panels_[k]; }
    bool closed() const { return closed_; }

  private:
    toolkit::Step press(const ScreenPoint& at) {
        if (INSIDE(at, titleRect_)) {
            const IOTOOLSLIB::EventRecord event{toolkit::EventCode::Click, 0, at.y, at.x};
            int top = rect_.top, left = rect_.left, moved = 0;
            IOTOOLSLIB::MOVEDIALOG(titleRect_, rect_, event, top, left, moved, true);
            if (moved != 0) {
                SAVESCREENAREA(rect_);
                draw(false);
            }
            return toolkit::Step::Stay;
        }
        if (INSIDE(at, button(0))) {
            RESTORESCREENAREA();
            closed_ = true;
            return toolkit::Step::Leave;
        }
        if (INSIDE(at, button(1))) {
            copy();
            return toolkit::Step::Stay;
        }
        if (INSIDE(at, sizeeRect_)) {
            PLOTUTILSMOD::HANDLERESIZEEVENT(rect_);
            SAVESCREENAREA(rect_);
            draw(false);
            return toolkit::Step::Stay;
        }
        for (int k = 0; k < kPanels; ++k) {
            panels_[k].RESIZEPLOT(at, changed_[k]);
            if (changed_[k] != 0) {
                draw(true);
                return toolkit::Step::Stay;
            }
        }
        if (!INSIDE(at, rect_)) BELL();
        return toolkit::Step::Stay;
    }

    void drawPanel(int k) {
        const int i = k / kParameters, j = k % kParameters;
        MYPLOTTYPE& panel = panels_[k];
        const std::span curve(&curves_[k], 1);
        MYCURVTYPE line;
        const double meanX[] = {samples_.mean[i], samples_.mean[i]};
        if (i == j) {
            panel.DRAWHISTOGRAM(curve, kPlotCells, true);
        } else {
            panel.DRAW2DFREQUENCYPLOT(curve, kPlotCells, true);
            const double meanY[] = {samples_.mean[j], samples_.mean[j]};
            line.SETMYCURV(
                {.nPoints = 2, .curveStyle = -1, .curveColour = toolkit::kRed, .y = meanY});
            panel.ADDLINE(line, false, false, true);
        }
        line.SETMYCURV({.nPoints = 2, .curveStyle = -1, .curveColour = toolkit::kRed, .x = meanX});
        panel.ADDLINE(line, false, true);
        if (i == j) {
            // The prior density, drawn as it is (not stretched).
            const double mu = samples_.mean[i], sigma = 1.5 * samples_.sd[i];
            std::vector<double> x(50), y(50);
            for (int t = 1; t <= 50; ++t) {
                x[t - 1] = mu + sigma * (6.0 * t / 50 - 3.0);
                const double z = (x[t - 1] - mu) / sigma;
                y[t - 1] = std::exp(-z * z / 2) / (2.5066282746310002 * sigma);
            }
            line.SETMYCURV(
                {.nPoints = 50, .curveStyle = -1, .curveColour = toolkit::kBlack, .x = x, .y = y});
            panel.ADDLINE(line);
        }
    }

    const Samples& samples_;
    ScreenRect rect_, titleRect_, sizeeRect_;
    PlotControl buttons_[3] = {{"Close", {}}, {"Copy", {}}, {"Edit", {}}};
    std::array<MYPLOTTYPE, kPanels> panels_;
    std::array<MYCURVTYPE, kPanels> curves_;
    std::array<ScreenRect, kPanels> plotRect_;
    std::array<int, kPanels> changed_{};
    bool closed_ = false;
};

// The main window behind the plot window: a caption on grey.
void drawMainWindow() {
    SETBACKCOLOUR(toolkit::kGrey220);
    RECPLT(1, ScreenRect{0, 0, graphicsState.H, graphicsState.W});
    FNTSPC(graphicsState.largeSize);
    TXTPOS(graphicsState.H - 2 * graphicsState.current.charh, 20,
           "NIVRA data file: Tools\\demo_gev.nvd", 36, 1);
    SETBACKCOLOUR(toolkit::kWhite);
}

class PlotWindowDemo : public PlotScreen {
  protected:
    void SetUp() override {
        PlotScreen::SetUp();
        platform::forgetOfferedPicture();
        drawMainWindow();
        mainWindow_ = snapshot();
    }
    static const Samples& samples() {
        static const Samples s = drawSamples();
        return s;
    }
    std::vector<platform::Rgb> mainWindow_;
};

TEST_F(PlotWindowDemo, ZoomResizeMoveCopyAndClose) {
    PosteriorWindow window(samples());
    forms_testing::saveScreen("plot_window_opened");
    // The diagonal: a blue histogram; off it: graded cells.
    MYPLOTTYPE& first = window.panel(0);
    const ScreenPoint inBar{first.originRow - 2, first.originColumn + first.dataWidth * 47 / 100};
    EXPECT_EQ(first.drawnScaling.ymin, 0);
    EXPECT_EQ(pixel(inBar.y, inBar.x), colourOf(toolkit::kBlue));

    // Zoom: a band dragged over the middle of the location-scale panel.
    MYPLOTTYPE& zoomed = window.panel(1);
    const PlotScaling full = zoomed.drawnScaling;
    const ScreenRect& area = zoomed.dataRect;
    const int midY = (area.top + area.bottom) / 2, midX = (area.left + area.right) / 2;
    const int dy = (area.bottom - area.top) / 4, dx = (area.right - area.left) / 4;
    press(midY - dy, midX - dx);
    move(midY, midX);
    move(midY + dy, midX + dx);
    release(midY + dy, midX + dx);
    window.run();
    forms_testing::saveScreen("plot_window_zoomed");
    EXPECT_GT(zoomed.requestedScaling.xmin, full.xmin);
    EXPECT_LT(zoomed.requestedScaling.xmax, full.xmax);
    EXPECT_GT(zoomed.drawnScaling.xscale, full.xscale) << "drawn over the narrower range";
    const PlotScaling zoomedRange = zoomed.requestedScaling;

    // Resize by the corner: the zoom stays.
    const ScreenRect before = window.rect();
    const ScreenPoint corner{window.sizeeRect().bottom - 1, window.sizeeRect().right - 1};
    press(corner.y, corner.x);
    move(corner.y - 60, corner.x - 150);
    release(corner.y - 80, corner.x - 200);
    window.run();
    forms_testing::saveScreen("plot_window_resized");
    EXPECT_EQ(window.rect(), (ScreenRect{before.top, before.left, corner.y - 80, corner.x - 200}));
    EXPECT_EQ(zoomed.requestedScaling.xmin, zoomedRange.xmin);
    EXPECT_EQ(zoomed.requestedScaling.xmax, zoomedRange.xmax);
    EXPECT_EQ(pixel(before.bottom - 2, before.right - 2), pixel(before.bottom - 2, 2))
        << "the main window shows again where the window was";

    // Move by the title strip: the zoom stays, the main window shows again
    // where the window was.
    const ScreenRect sized = window.rect();
    const ScreenPoint grip{window.titleRect().top + 3, window.titleRect().left + 200};
    press(grip.y, grip.x);
    move(grip.y + 20, grip.x + 50);
    move(grip.y + 40, grip.x + 100);
    release(grip.y + 40, grip.x + 100);
    window.run();
    forms_testing::saveScreen("plot_window_moved");
    EXPECT_EQ(window.rect(),
              (ScreenRect{sized.top + 40, sized.left + 100, sized.bottom + 40, sized.right + 100}));
    EXPECT_EQ(pixel(sized.top + 5, sized.left + 5), pixel(sized.top + 5, 2))
        << "the main window where the title strip was";
    EXPECT_EQ(pixel(window.titleRect().top + 2, window.titleRect().left + 2),
              colourOf(toolkit::kBlue));
    EXPECT_EQ(zoomed.requestedScaling.xmin, zoomedRange.xmin);
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 1) << "one saved area, at the new place";

    // Copy: the panels alone, as SVG with a PNG beside it.
    click((window.button(1).top + window.button(1).bottom) / 2, window.button(1).left + 2);
    window.run();
    const auto picture = platform::lastOfferedPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->targets, (std::vector<std::string>{"image/svg+xml", "image/png"}));
    EXPECT_NE(picture->svg.find("<svg"), std::string::npos);
    const auto image = platform::decodePng(picture->png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), graphicsState.W);
    const ScreenPoint bar{first.originRow - 2, first.originColumn + first.dataWidth * 47 / 100};
    EXPECT_EQ(image->pixel(bar.y, bar.x), colourOf(toolkit::kBlue))
        << "the panels at their screen places";
    EXPECT_EQ(image->pixel(window.titleRect().top + 2, window.titleRect().left + 2), kWhite)
        << "no title strip in the picture";
    savePng("plot_window_copied", picture->png);
    EXPECT_EQ(pixel(window.titleRect().top + 2, window.titleRect().left + 2),
              colourOf(toolkit::kBlue))
        << "the window drawn again on the screen";

    // Close: the main window as it was.
    click((window.button(0).top + window.button(0).bottom) / 2, window.button(0).left + 2);
    window.run();
    EXPECT_TRUE(window.closed());
    EXPECT_EQ(snapshot(), mainWindow_);
    EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, 0);
}

}  // namespace
