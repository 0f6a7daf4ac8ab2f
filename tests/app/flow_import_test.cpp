// The flow import's reading, without a screen: a table of files and requests
// with what each must import or the exact message it must refuse with, the
// data set untouched by every refusal. Then the dialog on the headless twin:
// its file chosen and viewed, its entries refused, an import.
#include "app/flow_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/support/editor_places.h"
#include "app/support/front_end.h"
#include "platform/headless.h"
#include "toolkit/alerts.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"
#include "toolkit/vocabulary.h"

namespace {

using NIVRAGUIMOD::FloodDataSet;
using NIVRAGUIMOD::detail::FlowImportRequest;
using NIVRAGUIMOD::detail::importFlows;

// n gauged values 1, 2, ... of the years 1901, ..., the first one excluded,
// and one censored record.
FloodDataSet present(int n) {
    FloodDataSet d;
    d.nGauged = n;
    for (int i = 0; i < n; ++i) {
        d.flow[i] = i + 1;
        d.year[i] = 1901 + i;
    }
    d.censorFlag[0] = 1;
    d.nCensored = 1;
    d.censoredThreshold[0] = 500;
    d.yearsBelow[0] = 10;
    d.startYear[0] = 1800;
    d.endYear[0] = 1809;
    return d;
}

struct Value {
    double flow;
    int year;
};

struct Case {
    const char* what;
    std::string file;
    FlowImportRequest request;
    int presentValues;
    std::vector<Value> expected;  // the values after the present ones kept
    const char* message;          // the refusal; nullptr when imported
};

// A folder opens as a stream but cannot be read: the import says so with the
// system's reason and keeps the data set; no exception leaves the reader.
TEST(FlowImport, AStreamTheSystemCannotReadIsRefusedWithItsReason) {
    // Opening a folder as a stream succeeds here, so the assertion makes sure it is the read, not
    // the open, that fails and gives the system's reason.
    std::ifstream folder(std::filesystem::temp_directory_path(), std::ios::binary);
    ASSERT_TRUE(folder.is_open());
    FlowImportRequest request;
    request.valueColumn = 1;
    FloodDataSet d = present(2);
    std::string message;
    // Status 1 is a refusal and 0 an import, as the table below also checks.
    EXPECT_EQ(importFlows(folder, request, d, message), 1);
    EXPECT_EQ(message, "Error reading import file: Is a directory");
    EXPECT_EQ(d.nGauged, 2);
}

TEST(FlowImport, ReadsByColumnOrRefusesLeavingTheDataSet) {
    // Three records with the year in column 1 and the value in column 2, shared by most cases.
    const std::string years = "1990 10.5\n1991 20\n1992 30\n";
    std::string longFile;
    // Four one-value records, 100 to 103: appended after 1098 present values, the third would be
    // value 1101, so the limit refuses it.
    for (int k = 0; k < 4; ++k) longFile += std::to_string(100 + k) + "\n";
    // Fields a case leaves out keep their defaults. The first case sets no replace yet keeps none
    // of its 10 present values, so replace defaults to true. Without a year column, years count 1,
    // 2, ... from the first record read.
    const Case cases[] = {
        {"replace, year column",
         years,
         {.valueColumn = 2, .yearColumn = 1},
         10,
         {{10.5, 1990}, {20, 1991}, {30, 1992}},
         nullptr},
        {"append after the present values",
         years,
         {.valueColumn = 2, .yearColumn = 1, .replace = false},
         10,
         {{10.5, 1990}, {20, 1991}, {30, 1992}},
         nullptr},
        {"no year column: numbered from the first record read",
         "h\n5\n6\n7\n",
         {.skip = 1, .valueColumn = 1},
         0,
         {{5, 1}, {6, 2}, {7, 3}},
         nullptr},
        {"a header skipped, values in column 2",
         "Year Flow\n" + years,
         {.skip = 1, .valueColumn = 2},
         0,
         {{10.5, 1}, {20, 2}, {30, 3}},
         nullptr},
        {"a header read as a value",
         "Year Flow\n" + years,
         {.valueColumn = 2},
         0,
         {},
         "Error reading record number:   1 with text: \"Year Flow\""},
        {"read next 0 reads one record",
         years,
         {.readCount = 0, .valueColumn = 2},
         0,
         {{10.5, 1}},
         nullptr},
        {"read next 2 of 3",
         years,
         {.readCount = 2, .valueColumn = 2, .yearColumn = 1},
         0,
         {{10.5, 1990}, {20, 1991}},
         nullptr},
        {"a year truncated toward zero, commas and tabs",
         "1987.9,7\n-3.7\t8\n",
         {.valueColumn = 2, .yearColumn = 1},
         0,
         {{7, 1987}, {8, -3}},
         nullptr},
        {"a record with too few numbers goes on into the next",
         "1990\n10.5 99\n1991 20\n",
         {.valueColumn = 2, .yearColumn = 1},
         0,
         {{10.5, 1990}, {20, 1991}},
         nullptr},
        {"a number past the columns is ignored, a short last record not read",
         "1 2 3 4\n5\n",
         {.valueColumn = 2},
         0,
         {{2, 1}},
         nullptr},
        {"the bad record named, the values before it not kept",
         "1 2\n3 x4\n5 6\n",
         {.valueColumn = 2, .yearColumn = 1},
         4,
         {},
         "Error reading record number:   2 with text: \"3 x4\""},
        {"a null item leaves no value",
         "1990,,3\n",
         {.valueColumn = 2},
         4,
         {},
         "Error reading record number:   1 with text: \"1990,,3\""},
        {"a year left out by a null item",
         ",5\n",
         {.valueColumn = 2, .yearColumn = 1},
         4,
         {},
         "Error reading record number:   1 with text: \",5\""},
        {"a year beyond any year",
         "1e12 5\n",
         {.valueColumn = 2, .yearColumn = 1},
         4,
         {},
         "Error reading record number:   1 with text: \"1e12 5\""},
        {"a value the fit cannot take",
         "1 2\n2 3e16\n",
         {.valueColumn = 2},
         4,
         {},
         "The value 3E+16 in record number    2 is out of range: the report prints values from "
         "-99999999.99 to 999999999.99"},
        {"a value the report cannot print",
         "1 2\n2 1.5e9\n",
         {.valueColumn = 2},
         4,
         {},
         "The value 1.5E+09 in record number    2 is out of range: the report prints values from "
         "-99999999.99 to 999999999.99"},
        {"skipping past the end",
         "1\n2\n",
         {.skip = 3, .valueColumn = 1},
         4,
         {},
         "Error reading file whilst skipping records"},
        {"an empty import",
         "\n\n",
         {.valueColumn = 1},
         4,
         {},
         "No values were read from the import file"},
        {"appending past 1100 values",
         longFile,
         {.valueColumn = 1, .replace = false},
         1098,
         {},
         "Cannot import more than 1100 gauged values: record number    3 would be value 1101"},
        {"replacing with 1100 values is taken", "", {.valueColumn = 1}, 0, {}, nullptr},
        {"a value column of 0",
         years,
         {.valueColumn = 0},
         4,
         {},
         "Import columns must be 1 to 1000"},
        {"a year column past the last",
         years,
         {.valueColumn = 1, .yearColumn = 1001},
         4,
         {},
         "Import columns must be 1 to 1000"},
    };
    // SCOPED_TRACE tags every failure in the pass with the case's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = c.file;
        std::vector<Value> expected = c.expected;
        // The 1100-value case is built here: 1100 one-value records. Each expected year equals the
        // record's position, 1 to 1100, because there is no year column.
        if (std::string(c.what) == "replacing with 1100 values is taken") {
            for (int k = 1; k <= 1100; ++k) {
                file += std::to_string(k) + "\n";
                expected.push_back({static_cast<double>(k), k});
            }
        }
        // A copy of the data set before the import, so a refusal can be checked against it field
        // by field.
        const FloodDataSet before = present(c.presentValues);
        FloodDataSet d = before;
        std::istringstream in(file);
        std::string message;
        const int status = importFlows(in, c.request, d, message);
        // On a refusal the status, the exact message, the count, the values, the years and the
        // exclusion flags must all be as before. The censored record must also survive: 1 is
        // present()'s count.
        if (c.message != nullptr) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(message, c.message);
            EXPECT_EQ(d.nGauged, before.nGauged);
            EXPECT_EQ(d.flow, before.flow);
            EXPECT_EQ(d.year, before.year);
            EXPECT_EQ(d.censorFlag, before.censorFlag);
            EXPECT_EQ(d.nCensored, 1);
            continue;
        }
        // The message is streamed so an unexpected refusal shows its text.
        ASSERT_EQ(status, 0) << message;
        // When appending, imported values follow the kept ones. With 10 present and 3 read, the
        // count is 13 and indexes 10 to 12 hold 10.5/1990, 20/1991 and 30/1992. When replacing
        // they start at index 0.
        const int base = c.request.replace ? 0 : c.presentValues;
        ASSERT_EQ(d.nGauged, base + static_cast<int>(expected.size()));
        for (int i = 0; i < base; ++i) {
            EXPECT_EQ(d.flow[i], before.flow[i]);
            EXPECT_EQ(d.year[i], before.year[i]);
        }
        for (std::size_t e = 0; e < expected.size(); ++e) {
            EXPECT_EQ(d.flow[base + e], expected[e].flow) << e;
            EXPECT_EQ(d.year[base + e], expected[e].year) << e;
        }
        // Every exclusion and censored record goes, also when appending.
        EXPECT_EQ(d.censorFlag, decltype(d.censorFlag){});
        EXPECT_EQ(d.nCensored, 0);
    }
}

using namespace editor_testing::pages;

// Runs the import page on the headless screen. SetUp compiles the shipped pages, places the import
// page and puts four values in the global data set. TearDown empties that global again.
class ImportDialog : public front_end_testing::FrontEndScreen {
  protected:
    void SetUp() override {
        front_end_testing::FrontEndScreen::SetUp();
        pages_testing::compileShippedPages();
        editor_testing::places(kPage);
        NIVRAGUIMOD::floodDataSet = present(4);
    }
    void TearDown() override { NIVRAGUIMOD::floodDataSet = FloodDataSet{}; }

    static constexpr int kPage = kImport;
    // click takes the row first, so y is passed before x.
    static void pressAt(ScreenPoint p) {
        move(1, 1);
        click(p.y, p.x);
    }
    // Clicks into the field, then Home and 40 Deletes clear up to 40 characters before the new
    // text is typed.
    static void retype(form_pages::FieldId field, const std::string& text) {
        pressAt(editor_testing::field(field));
        key(toolkit::KeyCode::Home);
        for (int k = 0; k < 40; ++k) key(toolkit::KeyCode::Delete);
        for (char c : text) key(static_cast<unsigned char>(c));
    }

    // A temporary current folder, so flows.txt and the relative name missing.txt are looked up in
    // it.
    toolkit_testing::TemporaryCurrentFolder folder_;
};

TEST_F(ImportDialog, ChoosesViewsRefusesThenImports) {
    namespace headless = platform::headless;
    // Two records in the current folder, values in column 2.
    std::ofstream("flows.txt") << "1990 10.5\n1991 20\n";
    const std::string chosen = (std::filesystem::current_path() / "flows.txt").string();
    // Input is queued rather than acted on at once: IMPORTFLOW below plays it all, and pending()
    // then checks none was left over. Import with a blank name gives the first alert, and Enter
    // dismisses it.
    pressAt(editor_testing::control(importing::control::import));  // nothing named yet
    key(toolkit::KeyCode::Enter);
    // A name with no file behind it gives the second alert.
    retype(importing::field::file, "missing.txt");
    pressAt(editor_testing::control(importing::control::import));
    key(toolkit::KeyCode::Enter);
    // The chosen path is given as the answer for the file dialog this press opens.
    pressAt(editor_testing::control(importing::control::chooseFile));
    headless::answerNextFileDialog(chosen);
    // Viewing starts a program with the chosen file as its last argument, checked after the run.
    pressAt(editor_testing::control(importing::control::viewFile));
    // Column 0 is below the field's lower limit of 1: the third alert.
    retype(importing::field::valuesInColumn, "0");
    pressAt(editor_testing::control(importing::control::import));
    key(toolkit::KeyCode::Enter);
    // Column 2 passes, and this import goes through without an alert.
    retype(importing::field::valuesInColumn, "2");
    pressAt(editor_testing::control(importing::control::import));
    NIVRAGUIMOD::IMPORTFLOW();
    EXPECT_EQ(pending(), 0u);

    using front_end_testing::dialogMessages;
    const auto alert = [](const std::string& text) {
        return toolkit::detail::formatAlertText(text);
    };
    // The three alerts, in the order the refused entries raised them, each formatted as the alert
    // box does.
    EXPECT_EQ(
        dialogMessages(),
        (std::vector<std::string>{alert("Import filename cannot be blank"),
                                  alert("Import data file cannot be found"),
                                  alert("The value \"Value column number\" < lower limit of 1")}));
    ASSERT_EQ(headless::programStarts().size(), 1u);
    EXPECT_EQ(headless::programStarts()[0].arguments.back(), chosen);
    // A count of 2 shows that the dialog's import replaced the four present values.
    const FloodDataSet& d = NIVRAGUIMOD::floodDataSet;
    ASSERT_EQ(d.nGauged, 2);
    EXPECT_EQ(d.flow[1], 20);
    EXPECT_EQ(d.year[1], 1991);
}

}  // namespace
