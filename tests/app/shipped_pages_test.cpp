// The application's form pages as they ship: each page laid out as its
// caller sets it up, through the caller's own set-up routine (a page whose
// markers do not match its caller stops with the layout's fatal text), inside
// the program's window, with every field as wide as what its caller writes
// into it, and the button groups that the callers' set-ups switch.
#include "app/support/shipped_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "app/support/front_end.h"
#include "common/scoped_value.h"
#include "forms/form_files.h"
#include "forms/form_manager.h"
#include "forms/list_boxes.h"
#include "forms/page_scanner.h"
#include "textio/host_path.h"
#include "toolkit/graphics_state.h"
#include "toolkit/saved_screen.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"

namespace {

using namespace IOTOOLSLIB;
using pages_testing::Lists;

class ShippedPages : public front_end_testing::FrontEndScreen {
  protected:
    void SetUp() override {
        front_end_testing::FrontEndScreen::SetUp();
        pages_testing::compileShippedPages();
        ASSERT_EQ(pages_testing::readExampleDataSet(), 0);
    }
    toolkit_testing::TemporaryCurrentFolder folder;
    testing_support::ScopedValue<NIVRAGUIMOD::FloodDataSet> data{NIVRAGUIMOD::floodDataSet, {}};
};

// Lays the page out as its caller sets it up (drawn and left on the screen).
struct LaidOut {
    FormRecord form;
    Lists lists;
};
LaidOut layOut(int page) {
    LaidOut out;
    pages_testing::setUpShippedPage(page, out.form, out.lists);
    out.form.display = 1;
    FORMMANAGER(out.form, out.lists);
    return out;
}

// The button groups of the page, each as its buttons' numbers.
std::set<std::set<int>> buttonGroups() {
    std::map<int, std::set<int>> byGroup;
    const auto& buttons = test_interface::lastPageTables().buttons;
    for (std::size_t k = 0; k < buttons.size(); ++k)
        byGroup[buttons[k].group].insert(static_cast<int>(k) + 1);
    std::set<std::set<int>> groups;
    for (const auto& [group, members] : byGroup) groups.insert(members);
    return groups;
}

int fieldWidth(int index) {
    for (const auto& field : test_interface::lastPageTables().fields)
        if (field.index == index) return field.width;
    return 0;
}

// At the window's size on a wide screen and on the narrower screens that get
// the smaller fonts (1280 x 1024: a window of 980 x 700), whose small font
// is as wide as the wide screens' (7 pixels).
TEST_F(ShippedPages, EveryPageLaysOutWithItsCallersCountsInsideTheWindow) {
    const auto& gs = MYGRAPHDATA::graphicsState;
    for (const auto& [width, height] : {std::pair(1920, 1080), std::pair(1280, 1024)})
        for (const auto& [page, name] : pages_testing::shippedPages()) {
            SCOPED_TRACE(name + " on a screen " + std::to_string(width) + " wide");
            startScreen(width, height);
            const int depth = MYSAVESCREEN::savedScreenStack.count;
            const LaidOut page_ = layOut(page);
            const FormRecord& form = page_.form;
            EXPECT_EQ(form.display, 0);
            EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, depth + 1)
                << "the dialog stays until CLOSEFORM";
            EXPECT_GE(form.dialogRect.top, 0);
            EXPECT_GE(form.dialogRect.left, 0);
            EXPECT_LT(form.dialogRect.bottom, gs.H);
            EXPECT_LT(form.dialogRect.right, gs.W);
            // Whatever the caller writes into a boxed field fits its box: an edit
            // hands back only the box's width.
            for (const auto& field : test_interface::lastPageTables().fields) {
                EXPECT_GE(field.width, NCHAR(form.text[field.index])) << "field " << field.index;
            }
            for (int n = 0; n < form.nLists; ++n) {
                EXPECT_GT(page_.lists[n].visibleRows, 1) << "list " << n + 1;
                EXPECT_GE(page_.lists[n].boxWidth, NCHAR(page_.lists[n].header))
                    << "list " << n + 1;
            }
            CLOSEFORM();
            EXPECT_EQ(MYSAVESCREEN::savedScreenStack.count, depth);
        }
}

TEST_F(ShippedPages, PagesHoldNoStrayMarkersAndCompleteBoxes) {
    FormManagerFile file(pages_testing::kFormFile);
    ASSERT_EQ(file.pageEntries(), 14) << "13 pages and the end mark";
    for (int page = 1; page <= 13; ++page) {
        SCOPED_TRACE(page);
        const PageScan scan = scanPage(file.readPage(page));
        EXPECT_EQ(scan.fault, "");
        EXPECT_EQ(scan.count(MarkerKind::Corner3D) % 2, 0) << "every 3-D box has both corners";
        for (const auto& marker : scan.markers) {
            if (marker.kind == MarkerKind::PushControl) {
                EXPECT_GT(marker.endColumn, 0) << "control " << marker.number << " is closed";
            }
        }
        EXPECT_EQ(scan.count(MarkerKind::ListBox), scan.count(MarkerKind::BoxEnd))
            << "every list box has its bottom";
    }
}

TEST_F(ShippedPages, ButtonGroupsAreThoseTheCallersSwitch) {
    layOut(1);
    EXPECT_EQ(buttonGroups(),
              (std::set<std::set<int>>{{1, 4}, {2, 3}, {5, 6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}}));
    CLOSEFORM();
    layOut(5);
    EXPECT_EQ(buttonGroups(), (std::set<std::set<int>>{{1, 2}, {3}, {4, 5}}));
    CLOSEFORM();
    layOut(7);
    EXPECT_EQ(buttonGroups(), (std::set<std::set<int>>{{1, 2}, {3, 4}}));
    CLOSEFORM();
}

TEST_F(ShippedPages, FieldsAndTablesAreAsWideAsTheirValues) {
    // Titles of 70 characters; typed numbers wider than the caller's format.
    layOut(1);
    EXPECT_EQ(fieldWidth(2), 70);
    EXPECT_EQ(fieldWidth(3), 70);
    for (const auto& [index, format] : std::map<int, int>{{5, 8}, {11, 8}, {12, 6}})
        EXPECT_GE(fieldWidth(index), format) << "field " << index;
    CLOSEFORM();
    // Quantity name and units: 20 and 10 characters; rows of 35 columns.
    const LaidOut observed = layOut(2);
    EXPECT_EQ(fieldWidth(1), 20);
    EXPECT_EQ(fieldWidth(2), 10);
    EXPECT_GE(observed.lists[0].boxWidth, 35);
    CLOSEFORM();
    // Censored records: rows of 77 columns.
    EXPECT_GE(layOut(3).lists[0].boxWidth, 77);
    CLOSEFORM();
    // The viewer shows the licence's 78 columns and the reports' 104 (the
    // line of the effective sample size).
    EXPECT_GE(layOut(6).lists[0].boxWidth, 104);
    CLOSEFORM();
    // Prior means and standard deviations F15.3, correlations F6.3.
    for (int page = 8; page <= 12; ++page) {
        SCOPED_TRACE(page);
        const LaidOut prior = layOut(page);
        for (int k = 1; k <= prior.form.nText; ++k) {
            const bool correlation = k == 5 || k == 8 || k == 9;
            EXPECT_EQ(fieldWidth(k), correlation ? 8 : 15) << "field " << k;
        }
        CLOSEFORM();
    }
    // Plot cells I3 and weight F8.4.
    layOut(13);
    EXPECT_GE(fieldWidth(1), 3);
    EXPECT_GE(fieldWidth(2), 8);
    CLOSEFORM();
}

// A table takes typing only in the columns its page reads back, as its rows
// are written: (I6,4X,A1,4X,F15.3,1X,I4) on "Observed values" (value 16-30,
// year 32-35), (I6,1X,F15.3,1X,I15,1X,I16,1X,I10,1X,I10) on "Censoring of
// observed values" (8-22, 24-38, 40-55, 57-66, 68-77); no cell beyond the
// last, whose typing nothing would read.
TEST_F(ShippedPages, TableCellsAreTheColumnsTheirPagesRead) {
    using Cells = std::vector<std::pair<int, int>>;  // first character, width
    const std::map<int, Cells> read{
        {2, {{16, 15}, {32, 4}}},
        {3, {{8, 15}, {24, 15}, {40, 16}, {57, 10}, {68, 10}}},
    };
    for (const auto& [page, cells] : read) {
        const ListRecord list = layOut(page).lists[0];
        Cells editable;
        for (int c = 1; c <= list.boxWidth;) {
            const detail::TableColumn column = detail::tableColumn(list, c);
            if (column.editable() && column.editWidth() > 0)
                editable.emplace_back(column.first, column.editWidth());
            c = column.end + 1;
        }
        EXPECT_EQ(editable, cells) << "page " << page;
        CLOSEFORM();
    }
}

TEST_F(ShippedPages, TheFourEditorTabsShareOneFrameAndPriorPagesTitleThemselves) {
    // The same size: a tab click does not move the frame's edges.
    auto size = [](const ScreenRect& r) { return std::pair(r.bottom - r.top, r.right - r.left); };
    const auto general = size(layOut(1).form.dialogRect);
    CLOSEFORM();
    for (int page : {2, 3, 7}) {
        EXPECT_EQ(size(layOut(page).form.dialogRect), general) << "page " << page;
        CLOSEFORM();
    }
    // The prior editor passes no title: each page's first line gives it.
    FormManagerFile file(pages_testing::kFormFile);
    const char* models[] = {"Log-normal", "Log-Pearson III", "Gumbel", "GEV", "Generalised Pareto"};
    for (int model = 1; model <= 5; ++model)
        EXPECT_EQ(textio::trimRight(file.readPage(7 + model)[0]),
                  std::string("&Prior information: ") + models[model - 1] + " model");
}

TEST_F(ShippedPages, TheBuildShipsTheCompiledPagesBesideTheProgram) {
    // Values entered since the build may differ; the page index never does.
    const std::string shipped = std::string(NIVRA_RUNTIME_DIR) + "/" + pages_testing::kFormFile;
    ASSERT_TRUE(std::filesystem::is_regular_file(shipped));
    FormManagerFile built(shipped), fresh(pages_testing::kFormFile);
    ASSERT_EQ(built.pageEntries(), fresh.pageEntries());
    for (int i = 1; i <= fresh.pageEntries(); ++i) {
        EXPECT_EQ(built.entry(i).firstRecord, fresh.entry(i).firstRecord);
        EXPECT_EQ(built.entry(i).width, fresh.entry(i).width);
    }
}

}  // namespace
