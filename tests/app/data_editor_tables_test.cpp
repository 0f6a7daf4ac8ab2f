// The data editor's tables and their checks on the headless twin (the
// validators and the editor speak through alerts): the table of gauged values
// closing up and keeping what it showed, the censored records with their
// periods, year counts and overlaps, the rating-error groups under each error
// model, and the sort.
#include "app/data_editor_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/support/front_end.h"
#include "textio/fixed_format.h"
#include "toolkit/alerts.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/test_interface.h"

namespace {

using namespace front_end_testing;
using namespace NIVRAGUIMOD::detail;
using NIVRAGUIMOD::FloodDataSet;
using testing_support::HeadlessScreen;

// An alert's message as its dialog shows it (long lines broken).
std::string alert(const std::string& text) {
    // Expected texts pass through the same formatter the dialog uses, so a long message compares
    // equal after it has been broken into lines.
    return toolkit::detail::formatAlertText(text);
}

// The alerts shown since the test began; one expected, or none for "".
void expectAlert(const std::string& text) {
    // Each call ends by clearing the dialog history, so inside a case loop every call sees only
    // the alerts raised by its own case.
    const std::vector<std::string> shown = dialogMessages();
    if (text.empty()) {
        // The streamed text is built only when the expectation fails, and then `shown` has at
        // least one entry for front() to return.
        EXPECT_TRUE(shown.empty()) << shown.front();
    } else {
        // ASSERT stops this helper before shown[0] is read when no alert, or more than one, was
        // shown.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], alert(text));
    }
    toolkit::test_interface::clearDialogHistory();
}

// The row texts the page "Observed values" shows for a data set.
std::vector<std::string> observedTable(const FloodDataSet& d) {
    // Rows past nGauged keep the blank row text, so storeObservedRows reads them as empty; 1100
    // rows give the cases room to type beyond the stored values.
    std::vector<std::string> rows(1100, std::string(kEmptyObservedRow));
    for (int i = 0; i < d.nGauged; ++i) rows[i] = observedRow(d, i);
    return rows;
}

// A row typed by the user: mark, value and year at their columns.
std::string typedRow(char mark, const std::string& value, const std::string& year) {
    // Column layout matches observedRow: the mark at 10, the value right-padded over 15 to 29, and
    // the year over 31 to 34. For example, typedRow('x', "0.5", "1961") gives a 35-character row
    // with "1961" in its last four columns.
    std::string row(35, ' ');
    row[10] = mark;
    row.replace(15, 15, textio::padTo(value, 15));
    row.replace(31, 4, textio::padTo(year, 4));
    return row;
}

// Years run on from firstYear, one per value, and censor flags keep their defaults; gauged({5, 6,
// 7}) gives years 1961 to 1963.
FloodDataSet gauged(std::vector<double> flows, int firstYear = 1961) {
    FloodDataSet d;
    d.nGauged = static_cast<int>(flows.size());
    for (std::size_t i = 0; i < flows.size(); ++i) {
        d.flow[i] = flows[i];
        d.year[i] = firstYear + static_cast<int>(i);
    }
    return d;
}

class DataEditorTables : public front_end_testing::FrontEndScreen {};

// A flag of 0 shows as "x" and 1 as "X". Values print with three decimals, so 0.0125 appears as
// 0.013.
TEST_F(DataEditorTables, RowsAsThePagesWriteThem) {
    FloodDataSet d = gauged({1250.4, 0.0125});
    d.censorFlag[1] = 1;
    EXPECT_EQ(observedRow(d, 0), "     1    x           1250.400 1961");
    EXPECT_EQ(observedRow(d, 1), "     2    X              0.013 1962");
    d.censorFlag[1] = 2;  // a flag the fit takes as excluded
    EXPECT_EQ(observedRow(d, 1).substr(10, 1), "X");
    // One censored record, 1870 to 1929, is 60 years: 1 above the threshold plus 59 below.
    d.nCensored = 1;
    d.censoredThreshold[0] = 3000;
    d.yearsAbove[0] = 1;
    d.yearsBelow[0] = 59;
    d.startYear[0] = 1870;
    d.endYear[0] = 1929;
    EXPECT_EQ(censoredRow(d, 0),
              "     1        3000.000               1               59       1870       1929");
}

// Each case starts from a data set, types over some rows, and expects either the stored values
// after closing up or a single alert with the set left unchanged.
TEST_F(DataEditorTables, ObservedValuesCloseUpAndKeepWhatTheyShowed) {
    struct Case {
        const char* what;
        FloodDataSet before;
        std::vector<std::pair<int, std::string>> typed;  // row (0-based) and its text
        std::vector<double> flows;                       // after; empty when refused
        std::vector<int> years, flags;
        std::string message;
    };
    // The values carry more digits than a row shows (0.0125 appears as 0.013), so keeping 0.0125
    // in the untouched case shows the store takes unchanged rows from the shown set rather than
    // from their text.
    FloodDataSet precise = gauged({0.0125, 1234.56789, 7});
    precise.censorFlag[1] = 1;
    FloodDataSet oddFlag = gauged({5, 6});
    oddFlag.censorFlag[0] = 2;
    FloodDataSet farYear = gauged({5});
    farYear.year[0] = 12345;  // shown "****"
    FloodDataSet flagged = gauged({5, 6, 7});
    // In the "another mark" case, row 0 is blanked and row 2 typed with '?'; value 7 becomes value
    // number 2, whose old flag was 1, so it comes out flagged.
    flagged.censorFlag = {0, 1, 0};
    const Case cases[] = {
        {"untouched rows keep every digit and mark",
         precise,
         {},
         {0.0125, 1234.56789, 7},
         {1961, 1962, 1963},
         {0, 1, 0},
         ""},
        {"an edited row takes what was typed",
         precise,
         {{0, typedRow('x', "0.5", "1961")}},
         {0.5, 1234.56789, 7},
         {1961, 1962, 1963},
         {0, 1, 0},
         ""},
        {"rows 1, 5 and 9 become values 1 to 3",
         FloodDataSet{},
         {{0, typedRow('x', "10", "1950")},
          {4, typedRow('X', "20", "1951")},
          {8, typedRow('x', "30", "1952")}},
         {10, 20, 30},
         {1950, 1951, 1952},
         {0, 1, 0},
         ""},
        {"a blanked row closes up",
         flagged,
         {{0, typedRow('x', "", "1961")}},
         {6, 7},
         {1962, 1963},
         {1, 0},
         ""},
        {"another mark keeps the flag of that value number",
         flagged,
         {{0, typedRow('x', "", "")}, {2, typedRow('?', "7", "1963")}},
         {6, 7},
         {1962, 1963},
         {1, 1},
         ""},
        {"a flag the fit excludes comes back as 1", oddFlag, {}, {5, 6}, {1961, 1962}, {1, 0}, ""},
        // A year the four columns cannot show (a file's), refused as typed ones are.
        {"a year too wide for its column",
         farYear,
         {},
         {},
         {},
         {},
         "The value \"Year\" > upper limit of 9999"},
        {"a value that is no number",
         precise,
         {{1, typedRow('x', "12a", "1962")}},
         {},
         {},
         {},
         "Error in field: \"Value\""},
        {"a value the fit cannot take",
         precise,
         {{1, typedRow('x', "2e15", "1962")}},
         {},
         {},
         {},
         "The value \"Value\" > upper limit of 999999999.99"},
        {"a value the report cannot print",
         precise,
         {{1, typedRow('x', "1.5e9", "1962")}},
         {},
         {},
         {},
         "The value \"Value\" > upper limit of 999999999.99"},
        {"a negative year",
         FloodDataSet{},
         {{0, typedRow('x', "5", "-1")}},
         {},
         {},
         {},
         "The value \"Year\" < lower limit of 0"},
        {"a value without its year",
         FloodDataSet{},
         {{3, typedRow('x', "5", "")}},
         {},
         {},
         {},
         "The field \"Year\" cannot be blank"},
    };
    // Rows are built from `before` and then overwritten with the typed texts; `before` is passed
    // as the shown set and `d` receives the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows = observedTable(c.before);
        for (const auto& [row, text] : c.typed) rows[row] = text;
        FloodDataSet d = c.before;
        const bool stored = storeObservedRows(rows, c.before, d);
        expectAlert(c.message);
        // On a refusal the count and flows must equal `before`, so nothing is written partway.
        if (!c.message.empty()) {
            EXPECT_FALSE(stored);
            EXPECT_EQ(d.nGauged, c.before.nGauged);
            EXPECT_EQ(d.flow, c.before.flow);
            continue;
        }
        ASSERT_TRUE(stored);
        ASSERT_EQ(d.nGauged, static_cast<int>(c.flows.size()));
        for (int i = 0; i < d.nGauged; ++i) {
            EXPECT_EQ(d.flow[i], c.flows[i]) << i;
            EXPECT_EQ(d.year[i], c.years[i]) << i;
            EXPECT_EQ(d.censorFlag[i], c.flags[i]) << i;
        }
    }
}

// Censored records from row texts; the gauged values 1961-1963, the middle one
// excluded.
TEST_F(DataEditorTables, CensoredRecordsAndTheirChecks) {
    // Builds a one-record set and formats it with censoredRow, so each case's rows are in exactly
    // the text the page would show.
    const auto row = [](double threshold, int above, int below, int start, int end) {
        FloodDataSet r;
        r.censoredThreshold[0] = threshold;
        r.yearsAbove[0] = above;
        r.yearsBelow[0] = below;
        r.startYear[0] = start;
        r.endYear[0] = end;
        return censoredRow(r, 0);
    };
    struct Case {
        const char* what;
        std::vector<std::string> rows;  // the rest blank
        int stored;                     // records after; -1 refused
        std::string message;
    };
    // Worked counts: 1950 to 1959 is ten years, so 3 above plus 7 below is accepted and 3 plus 6
    // is refused. Periods that share only a boundary year, such as 1949, count as overlapping.
    const Case cases[] = {
        {"ten years: 3 above and 7 below", {row(500, 3, 7, 1950, 1959)}, 1, ""},
        {"3 and 6 do not fill ten years",
         {row(500, 3, 6, 1950, 1959)},
         -1,
         "Number of years in censored record  1 must equal sum of years above and below"},
        {"a period that ends before it starts",
         {row(500, 0, 1, 1950, 1949)},
         -1,
         "Start year of censored record cannot be greater than end year"},
        {"blank rows close up",
         {" ", row(500, 0, 10, 1900, 1909), "", row(600, 0, 10, 1910, 1919)},
         2,
         ""},
        {"a century over an earlier decade",
         {row(500, 0, 10, 1950, 1959), row(800, 0, 100, 1900, 1999)},
         -1,
         "Censored record  1 overlaps with censored record   2"},
        {"sharing only the last year",
         {row(500, 0, 10, 1940, 1949), row(500, 0, 10, 1949, 1958)},
         -1,
         "Censored record  1 overlaps with censored record   2"},
        {"sharing only the first year",
         {row(500, 0, 10, 1940, 1949), row(500, 0, 10, 1931, 1940)},
         -1,
         "Censored record  1 overlaps with censored record   2"},
        {"a used gauged year inside",
         {row(500, 0, 2, 1960, 1961)},
         -1,
         "Gauged year     1961 overlaps with censored record  1&with start year      1960 and "
         "end year      1961"},
        {"an excluded gauged year inside", {row(500, 0, 1, 1962, 1962)}, 1, ""},
        {"the low-outlier record", {row(12.345, 0, 3, -1000, -998)}, 1, ""},
        {"a negative threshold",
         {row(-1, 0, 1, 1900, 1900)},
         -1,
         "The value \"Value\" < lower limit of 0"},
        {"more years than the fit takes",
         {row(500, 0, 100001, 1, 100001)},
         -1,
         "The value \"Years below threshold\" > upper limit of 100000"},
    };
    // `d` marks 1962 excluded, but `shown` carries no flags. The 1962 case passes while the 1961
    // case is refused, so the gauged-year check reads the flags from `d`.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FloodDataSet d = gauged({5, 6, 7});
        d.censorFlag[1] = 1;
        // Every row past the case's own rows is " ", and the store treats those as blank.
        std::vector<std::string> rows(140, " ");
        for (std::size_t r = 0; r < c.rows.size(); ++r) rows[r] = c.rows[r];
        d.nCensored = 7;  // as before, with nothing of it shown
        const FloodDataSet shown = gauged({5, 6, 7});
        const bool stored = storeCensoredRows(rows, shown, d);
        expectAlert(c.message);
        EXPECT_EQ(stored, c.stored >= 0);
        EXPECT_EQ(d.nCensored, c.stored >= 0 ? c.stored : 7);
    }
}

// censoredRow shows 12.3456789 with three decimals. Because the row is unchanged from `shown`, the
// full value comes back even though `d` was zeroed; retyping the 15-column threshold field at
// column 7 with 12.5 stores 12.5.
TEST_F(DataEditorTables, AnUntouchedRecordKeepsItsThreshold) {
    FloodDataSet d;
    d.nCensored = 1;
    d.censoredThreshold[0] = 12.3456789;
    d.yearsBelow[0] = 3;
    d.startYear[0] = -1000;
    d.endYear[0] = -998;
    std::vector<std::string> rows(140, " ");
    rows[0] = censoredRow(d, 0);
    const FloodDataSet shown = d;
    d.censoredThreshold[0] = 0;
    ASSERT_TRUE(storeCensoredRows(rows, shown, d));
    EXPECT_EQ(d.censoredThreshold[0], 12.3456789);
    rows[0].replace(7, 15, textio::fieldF(12.5, 15, 3));
    ASSERT_TRUE(storeCensoredRows(rows, shown, d));
    EXPECT_EQ(d.censoredThreshold[0], 12.5);
}

// Years are 1960 to 1962, with 1960 excluded. The second record, 1950 to 1960, therefore clashes
// with nothing until it is extended to 1961, an included year; the message numbers records from 1.
TEST_F(DataEditorTables, GaugedYearsInsideACensoredPeriod) {
    FloodDataSet d = gauged({5, 6, 7}, 1960);
    d.censorFlag[0] = 1;
    d.nCensored = 2;
    d.startYear = {1900, 1950};
    d.endYear = {1949, 1960};
    EXPECT_EQ(gaugedYearOverlap(d, 0), "");
    EXPECT_EQ(gaugedYearOverlap(d, 1), "");  // 1960 is excluded
    d.endYear[1] = 1961;
    EXPECT_EQ(gaugedYearOverlap(d, 1),
              "Gauged year     1961 overlaps with censored record  2&with start year      1950 "
              "and end year      1961");
}

// Under the log-normal model CV(2) may reach 0.3, under the normal model only 0.2. firstField ends
// at 4 when all fields are accepted, and each refusal case gives the field number the editor is
// expected to return.
TEST_F(DataEditorTables, RatingErrorLimitsUnderEachErrorModel) {
    struct Case {
        const char* what;
        bool logNormal;
        std::array<std::string, 3> fields;
        std::string message;
        int firstField;
    };
    const Case cases[] = {
        {"0.25 under the log-normal model", true, {"0.1", "0.25", "850"}, "", 4},
        {"0.25 under the normal model",
         false,
         {"0.1", "0.25", "850"},
         "The value \"CV(2)\" > upper limit of 0.2",
         2},
        {"0.2 under the normal model", false, {"0.1", "0.2", "850"}, "", 4},
        {"0.31 under the log-normal model",
         true,
         {"0.1", "0.31", "850"},
         "The value \"CV(2)\" > upper limit of 0.3",
         2},
        {"equal coefficients", true, {"0.1", "0.1", "850"}, "", 4},
        {"CV(2) below CV(1)", true, {"0.2", "0.1", "850"}, "CV(2) must be > than CV(1)", 3},
        {"CV(1) above 1",
         true,
         {"1.1", "0.1", "850"},
         "The value \"CV(1)\" > upper limit of 1.0",
         1},
        {"a negative anchor flow",
         true,
         {"0", "0", "-1"},
         "The value \"Anchor flow\" < lower limit of 0",
         3},
        {"an anchor flow the fit cannot take",
         true,
         {"0", "0", "2e15"},
         "The value \"Anchor flow\" > upper limit of 999999999.99",
         3},
    };
    // The leading false asks for rating errors. The error model (0 log-normal, 1 normal), option 2
    // and two groups are expected even in the refused cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FloodDataSet shown;
        FloodDataSet d;
        int firstField = 0;
        const bool stored = storeRatingErrors(false, c.logNormal, c.fields, shown, d, firstField);
        expectAlert(c.message);
        EXPECT_EQ(stored, c.message.empty());
        EXPECT_EQ(firstField, c.firstField);
        EXPECT_EQ(d.errorModel, c.logNormal ? 0 : 1);
        EXPECT_EQ(d.ratingOption, 2);
        EXPECT_EQ(d.nGroups, 2);
    }
}

// The first store feeds back the shown fields' own texts. The second passes true, so the "x" texts
// are never parsed: both coefficients become 0, while the bound and group count stay.
TEST_F(DataEditorTables, RatingErrorGroupsStoredOrCleared) {
    FloodDataSet d;
    d.ratingOption = 2;
    d.nGroups = 2;
    d.groupCv = {0.0125, 0.05};
    d.groupLowerBound = {0, 850.25};
    const FloodDataSet shown = d;
    int firstField = 0;
    // Untouched fields keep every digit.
    ASSERT_TRUE(storeRatingErrors(false, true, ratingErrorFields(shown), shown, d, firstField));
    EXPECT_EQ(d.groupCv[0], 0.0125);
    // No rating errors: both coefficients 0, the bound and the group count kept.
    ASSERT_TRUE(storeRatingErrors(true, false, {"x", "x", "x"}, shown, d, firstField));
    EXPECT_EQ(d.ratingOption, 0);
    EXPECT_EQ(d.errorModel, 1);
    EXPECT_EQ(d.groupCv, (std::array<double, 2>{0, 0}));
    EXPECT_EQ(d.groupLowerBound[1], 850.25);
    EXPECT_EQ(d.nGroups, 2);
    expectAlert("");
}

// The value 10 carries the only flag, and year 1903 is replaced by 1890, so both columns must
// follow their keys through each sort.
TEST_F(DataEditorTables, SortMovesFlagsAndYearsWithTheirKeys) {
    // The immediately invoked lambda lets the starting set be const and be copied afresh for each
    // choice.
    const FloodDataSet before = [] {
        FloodDataSet d = gauged({30, 10, 50, 20, 40, 70, 60, 90, 80, 15}, 1901);
        d.year[2] = 1890;  // the years out of order too
        d.censorFlag[1] = 1;
        return d;
    }();
    struct Case {
        int choice;
        std::vector<double> flows;
        std::vector<int> years;
    };
    // Choices 1 and 2 order by flow, descending then ascending. Choices 3 and 4 order by year,
    // descending then ascending. Choice 5 leaves the order as it was.
    const Case cases[] = {
        {1,
         {90, 80, 70, 60, 50, 40, 30, 20, 15, 10},
         {1908, 1909, 1906, 1907, 1890, 1905, 1901, 1904, 1910, 1902}},
        {2,
         {10, 15, 20, 30, 40, 50, 60, 70, 80, 90},
         {1902, 1910, 1904, 1901, 1905, 1890, 1907, 1906, 1909, 1908}},
        {3,
         {15, 80, 90, 60, 70, 40, 20, 10, 30, 50},
         {1910, 1909, 1908, 1907, 1906, 1905, 1904, 1902, 1901, 1890}},
        {4,
         {50, 30, 10, 20, 40, 70, 60, 90, 80, 15},
         {1890, 1901, 1902, 1904, 1905, 1906, 1907, 1908, 1909, 1910}},
        {5,
         {30, 10, 50, 20, 40, 70, 60, 90, 80, 15},
         {1901, 1902, 1890, 1904, 1905, 1906, 1907, 1908, 1909, 1910}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        FloodDataSet d = before;
        sortGaugedValues(d, c.choice);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(d.flow[i], c.flows[i]) << i;
            EXPECT_EQ(d.year[i], c.years[i]) << i;
            // Wherever the sort moves value 10, its flag of 1 must move with it, and every other
            // slot must stay 0.
            EXPECT_EQ(d.censorFlag[i], d.flow[i] == 10 ? 1 : 0) << i;
        }
    }
}

}  // namespace
