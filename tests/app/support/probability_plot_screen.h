// The probability plot's tests on the headless twin: a fresh screen and data
// set in a temporary folder, a small result set built by hand, fits of the
// shipped example files in process, the window's layout as its drawing lays
// it out, and screens kept in build/screens/ for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>

#include "app/data_file.h"
#include "app/probability_plot.h"
#include "app/result_curves.h"
#include "app/support/front_end.h"
#include "app/support/hand_built_results.h"
#include "app/support/probability_plot_layout.h"
#include "engine/constants.h"
#include "engine/nivra_file_names.h"
#include "engine/run_bayes_nivra.h"
#include "platform/session.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/test_interface.h"
#include "toolkit/vocabulary.h"
#include "toolkit/widget_groundwork.h"

namespace probability_plot_testing {

using NIVRAGUIMOD::floodDataSet;
using NIVRAGUIMOD::plottedCurves;
using NIVRAGUIMOD::resultCurves;

class ProbabilityPlotScreen : public front_end_testing::FrontEndScreen {
  protected:
    void SetUp() override {
        front_end_testing::FrontEndScreen::SetUp();
        floodDataSet = NIVRAGUIMOD::FloodDataSet{};
        resultCurves = NIVRAGUIMOD::ResultCurveSet{};
        plottedCurves = NIVRAGUIMOD::PlottedCurveSet{};
        saved_ = NIVRAFILENAMES::EngineOutputFiles;
        NIVRAFILENAMES::EngineOutputFiles = {};
        std::filesystem::create_directories("Tools");
        GETCONSTANTS();
        FNTSPC(MYGRAPHDATA::graphicsState.largeSize);
        snapNames().clear();
        toolkit::test_interface::setEventObserver(&keepMarkedScreens);
    }
    void TearDown() override {
        NIVRAFILENAMES::EngineOutputFiles = saved_;
        floodDataSet = NIVRAGUIMOD::FloodDataSet{};
        resultCurves = NIVRAGUIMOD::ResultCurveSet{};
    }

    static WindowLayout layoutAt(int top, int left) { return probabilityPlotLayout(top, left); }
    static WindowLayout layout() { return probabilityPlotLayout(); }
    static void openWindow(int& redraw) {
        const WindowLayout l = layout();
        NIVRAGUIMOD::DRAWPROBPLOT(l.window.top, l.window.left, redraw);
    }
    static void openWindow() {
        int redraw = 0;
        openWindow(redraw);
    }
    static void clickAt(const ScreenRect& r) {
        const ScreenPoint p = centreOf(r);
        click(p.y, p.x);
    }

    static void handBuiltResults() { buildHandResults(); }

    // Reads an example file, fits it in process by the method (and another
    // model than the file's when given) with few samples, and reads the
    // results back, as the main menu does.
    static void fitExample(const std::string& name, int method, int model = 0) {
        int status = -1;
        std::string message;
        NIVRAGUIMOD::READNIVRAFILE(std::string(NIVRA_SOURCE_DIR "/data/Examples/") + name, status,
                                   message);
        ASSERT_EQ(status, 0) << message;
        floodDataSet.inferenceMethod = method;
        if (model != 0) floodDataSet.model = model;
        floodDataSet.currentFileName = name;
        NIVRAGUIMOD::WRITENIVRAFILE(name, status, message);
        ASSERT_EQ(status, 0) << message;
        bool reportDone = false, samplingDone = false;
        RUNBAYESNIVRA(name, 100000.0, status, reportDone, samplingDone, message, std::nullopt,
                      std::nullopt, 2000);
        ASSERT_EQ(status, 0) << message;
        NIVRAGUIMOD::GETRESULTS(status, message);
        ASSERT_EQ(status, 0) << message;
    }

    static std::deque<std::string>& snapNames() {
        static std::deque<std::string> names;
        return names;
    }
    static void keepMarkedScreens(int type, const ScreenPoint&, int) {
        if (type != toolkit::EventCode::RightDown || snapNames().empty()) return;
        saveScreen(snapNames().front());
        snapNames().pop_front();
    }

    // A right press as a marker in a script: when a loop reads it the screen
    // is kept as NAME (right presses do nothing in the window and its dialogs).
    static void snap(const std::string& name) {
        snapNames().push_back(name);
        otherEvent(toolkit::EventCode::RightDown, 0, 0);
    }

    toolkit_testing::TemporaryCurrentFolder folder_;
    NIVRAFILENAMES::EngineOutputFileNames saved_;
};

}  // namespace probability_plot_testing
