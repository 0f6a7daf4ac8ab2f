// The committed golden files checked against the record layouts of the files
// themselves, field by field, independently of how the code builds them: the
// golden tests catch any change, these catch a layout that was built wrong in
// the first place. Every record of the Bayesian report's tables, the LH report
// and both sample files is cut into its fields by the layout's widths, and each
// field must have the form of its descriptor (Fw.d: d decimals, right-aligned;
// Iw: digits; Gw.d: d significant digits and four blanks, or the exponent
// form; Ew.d: "0.", d digits and the exponent). Header texts, the records
// between header and rows, and the blank records that end the tables are
// compared exactly, as the front end reads them.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/golden.h"
#include "engine/analysis_data.h"
#include "engine/bayes_report.h"
#include "engine/importance_sampling.h"
#include "engine/log_posterior.h"
#include "engine/posterior.h"
#include "engine/posterior_state.h"
#include "engine/run_paths.h"
#include "engine/search_setup.h"
#include "engine/support/bayes_fixture.h"
#include "engine/support/seam_recorder.h"
#include "engine/verbose_report_format.h"

namespace {

using testing_support::readWholeFile;
using testing_support::testSourcePath;

// Reads a file from the test source tree and splits it on newlines with getline, so a final
// newline adds no empty record. An empty or missing file fails the expectation and gives an empty
// vector, which the callers' ASSERTs on size then stop on.
std::vector<std::string> linesOf(const std::string& goldenPath) {
    const std::string text = readWholeFile(testSourcePath(goldenPath));
    EXPECT_FALSE(text.empty()) << goldenPath;
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Rule lines of n dashes; callers prepend a blank where the report's rule starts in column 2, and
// leave it off where the rule starts in column 1.
std::string dashes(int n) {
    return std::string(static_cast<std::size_t>(n), '-');
}

// One field of a layout: a letter (I F G E X, or L for a literal), width w,
// decimals or minimum digits d.
struct Field {
    // One of I, F, G, E, X, or L for a quoted literal.
    char letter;
    // Columns the field takes. For a literal this is the length of its text, and for X the number
    // of blanks.
    int w;
    int d;
    std::string literal;
};

// Layouts are written as in the record descriptions: "F11.3,2F15.2,6X,'text'".
std::vector<Field> parseLayout(const std::string& layout) {
    std::vector<Field> fields;
    std::size_t i = 0;
    while (i < layout.size()) {
        if (layout[i] == ',') {
            ++i;
            continue;
        }
        if (layout[i] == '\'') {
            const std::size_t end = layout.find('\'', i + 1);
            fields.push_back(
                {'L', static_cast<int>(end - i - 1), 0, layout.substr(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        // Leading digits are a repeat count ("2F15.2" is two fields), or for X the width itself
        // ("6X").
        int repeat = 0;
        while (std::isdigit(static_cast<unsigned char>(layout[i])))
            repeat = repeat * 10 + (layout[i++] - '0');
        const char letter = layout[i++];
        // d stays -1 when no point follows the width, which is how I2 and I2.2 differ in
        // fieldHasForm.
        int w = 0, d = -1;
        while (i < layout.size() && std::isdigit(static_cast<unsigned char>(layout[i])))
            w = w * 10 + (layout[i++] - '0');
        if (i < layout.size() && layout[i] == '.') {
            d = 0;
            ++i;
            while (i < layout.size() && std::isdigit(static_cast<unsigned char>(layout[i])))
                d = d * 10 + (layout[i++] - '0');
        }
        // X carries no width after its letter in this notation, so its leading count is the number
        // of blanks, and a bare "X" is one blank.
        if (letter == 'X') {
            fields.push_back({'X', repeat == 0 ? 1 : repeat, 0, ""});
            continue;
        }
        // A repeated descriptor becomes that many separate fields of the same width, so
        // layoutProblem can slice each one in turn.
        for (int r = 0; r < (repeat == 0 ? 1 : repeat); ++r) fields.push_back({letter, w, d, ""});
    }
    return fields;
}

// The patterns are few and the records many: each is compiled once.
bool matches(const std::string& s, const std::string& pattern) {
    // The cache is static, so it lasts across all tests in the binary. Each distinct pattern
    // string is compiled on first use and looked up after that.
    static std::map<std::string, std::regex> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end()) it = compiled.emplace(pattern, std::regex(pattern)).first;
    return std::regex_match(s, it->second);
}

// Decides whether one slice of a record has the form its descriptor prints. The slice is always
// exactly f.w characters, because layoutProblem cuts it by width.
bool fieldHasForm(const Field& f, const std::string& s) {
    // A field filled with asterisks is the overflow fill of a value too wide for its columns. It
    // passes for any numeric descriptor but never for a literal or a blank field.
    if (s.find_first_not_of('*') == std::string::npos) return f.letter != 'L' && f.letter != 'X';
    const std::string dd = std::to_string(f.d);
    switch (f.letter) {
        case 'L':
            return s == f.literal;
        case 'X':
            return s == std::string(s.size(), ' ');
        case 'I': {
            // Leading blanks, an optional minus, then at least m digits. I2.2 on "09" passes and
            // on " 9" fails.
            const int m = f.d < 0 ? 1 : f.d;
            return matches(s, " *-?[0-9]{" + std::to_string(m) + ",}");
        }
        // With d = 0 the value ends in its point, as "39." in an F15.0 column. Otherwise any
        // integer digits, possibly none as in ".500", are followed by exactly d decimals. A digit
        // must appear somewhere in the field.
        case 'F':
            return matches(s, f.d == 0 ? " *-?[0-9]+\\." : " *-?[0-9]*\\.[0-9]{" + dd + "}") &&
                   s.find_first_of("0123456789") != std::string::npos;
        case 'E':
            // An optional zero, the point and d digits, then either "E" with a signed two-digit
            // exponent, or, for a three-digit exponent, the sign and three digits with the letter
            // dropped, as in "0.1234567-154".
            return matches(s, " *-?0?\\.[0-9]{" + dd + "}(E[-+][0-9]{2}|[-+][0-9]{3})");
        case 'G': {
            // G takes the exponent form of E for values outside its fixed range.
            if (matches(s, " *-?0?\\.[0-9]{" + dd + "}(E[-+][0-9]{2}|[-+][0-9]{3})")) return true;
            // Fixed form: d significant digits, then four blanks.
            if (s.size() < 4 || s.substr(s.size() - 4) != "    ") return false;
            // Fixed form, for example "   1.1    " as G10.2: the slice is "   1.1", its digits are
            // "11" with the first nonzero at 0, and the point comes after that digit, so the value
            // is not below one. Its significant count is 2 - 0 = 2, which equals d.
            const std::string fixed = s.substr(0, s.size() - 4);
            if (!matches(fixed, " *-?[0-9]*\\.[0-9]*")) return false;
            std::string digits;
            for (char c : fixed)
                if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
            const std::size_t lead = digits.find_first_not_of('0');
            // Decimals are counted from the point to the end of the slice, so blanks cannot hide
            // there: the regex already rejected them.
            const std::size_t decimals = fixed.size() - fixed.find('.') - 1;
            // Zero keeps d - 1 decimals.
            if (lead == std::string::npos) return static_cast<int>(decimals) == f.d - 1;
            // A value below 1 shows its zero before the point or not at all.
            const bool belowOne = fixed.find_first_of("123456789") > fixed.find('.');
            // When the first nonzero digit follows the point, every decimal counts as significant:
            // "  0.904837" as G14.6 has six decimals and passes. Otherwise the count runs from the
            // first nonzero digit to the end, including the decimals.
            const std::size_t significant = belowOne ? decimals : digits.size() - lead;
            return static_cast<int>(significant) == f.d;
        }
        default:
            return false;
    }
}

// Empty when the record has exactly the layout, else what is wrong.
std::string layoutProblem(const std::string& record, const std::string& layout) {
    std::size_t at = 0;
    for (const Field& f : parseLayout(layout)) {
        if (at + f.w > record.size())
            return "record too short for " + layout + ": [" + record + "]";
        const std::string s = record.substr(at, f.w);
        if (!fieldHasForm(f, s))
            return "field [" + s + "] at column " + std::to_string(at + 1) + " is not " + f.letter +
                   std::to_string(f.w) + (f.d >= 0 ? "." + std::to_string(f.d) : "") + " of " +
                   layout + ": [" + record + "]";
        at += f.w;
    }
    // Characters left after the last field fail too, so a trailing blank or an extra column is
    // caught as well as a missing one.
    if (at != record.size()) return "record longer than " + layout + ": [" + record + "]";
    return "";
}

// Compares with the empty string so that a failure prints the message naming the field, not just a
// false flag.
#define EXPECT_LAYOUT(record, layout) EXPECT_EQ(layoutProblem((record), (layout)), "")

// The value of the first item of a row.
double firstNumber(const std::string& record) {
    // strtod skips leading blanks and gives 0 when the record starts with no number, for example a
    // row of asterisks.
    return std::strtod(record.c_str(), nullptr);
}

// The 24 return periods of the Bayesian tables, in the order of their rows. Table rows are matched
// against a consecutive run of these.
const double kBayesPeriods[24] = {1.01, 1.1,   1.25,  1.5,   1.75,   2,      3,      5,
                                  10,   20,    50,    100,   200,    500,    1000,   2000,
                                  5000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000};

// Index of the first record equal to text at or after from; the line count
// when there is none.
std::size_t find(const std::vector<std::string>& lines, const std::string& text,
                 std::size_t from = 0) {
    // Whole-record equality, so trailing blanks in the text sought must match the report exactly.
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i] == text) return i;
    return lines.size();
}

// Rows from `from` up to the first blank record; returns its index.
std::size_t rowsUntilBlank(const std::vector<std::string>& lines, std::size_t from,
                           std::vector<std::string>& rows) {
    // Returns the index of the blank record, or the line count when none follows. Callers compare
    // this with lines.size() to require a blank record after the table.
    std::size_t i = from;
    for (; i < lines.size() && !lines[i].empty(); ++i) rows.push_back(lines[i]);
    return i;
}

// The return periods of a table's rows: consecutive standard periods, the
// first row at the first period shown, none above 1 in 100000.
void expectConsecutivePeriods(const std::vector<std::string>& rows, const std::string& where) {
    // Finds the standard period of the first row within a relative 1e-6 (1.01 gives k = 0). Row r
    // must then carry period k + r, and the last row may not pass 1 in 100000.
    ASSERT_FALSE(rows.empty()) << where;
    int k = 0;
    while (k < 24 && std::abs(firstNumber(rows[0]) - kBayesPeriods[k]) > 1e-6 * kBayesPeriods[k])
        ++k;
    ASSERT_LT(k, 24) << where << ": " << rows[0];
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_NEAR(firstNumber(rows[r]), kBayesPeriods[k + r], 1e-6 * kBayesPeriods[k + r])
            << where;
    EXPECT_LE(firstNumber(rows.back()), 100000.0) << where;
}

// The whole 89-character record. Its first 58 characters are what the reader in the front end
// compares.
const std::string kPosteriorQuantileHeader =
    "  AEP 1 in Y    Exp parameter     Monte Carlo 90% quantile Mean(log10(q)) Stdev(log10(q))";
const std::string kExpectedProbabilityHeader =
    "      Flood        Expected    <------------AEP------------>";
const std::string kFirstOrderHeader =
    "  AEP  1 in Y    Most probable  Standard     APPROXIMATE 90% quantile";

// The input echo: first record, gauged table, censored values and records,
// prior summary.
void checkEcho(const std::vector<std::string>& lines, const std::string& name) {
    // The first record carries the creation date and time. Index 3, the program version line,
    // varies with the build and is not checked.
    SCOPED_TRACE(name);
    ASSERT_FALSE(lines.empty());
    EXPECT_LAYOUT(lines[0], "' Report created on ',I2,'/',I2,'/',I4,' at ',I2.2,':',I2.2");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], " " + dashes(79));
    EXPECT_EQ(lines[4], " NIVRA file version 3.10");

    const std::size_t gauged = find(lines, " Gauged Annual Maximum Discharge Data");
    ASSERT_LT(gauged + 4, lines.size());
    EXPECT_EQ(lines[gauged - 1], "");
    // The verbose gauged header is over 40 columns wide and the plain one under, so its width
    // tells which format the file was written in.
    const bool verbose = lines[gauged + 1].size() > 40;
    if (verbose) {
        EXPECT_EQ(lines[gauged + 1],
                  " Obs   Discharge Year Incremental Error coefficient AEP plot AEP");
        EXPECT_EQ(lines[gauged + 2],
                  "                      error zone       of variation position 1 in Y yrs");
        EXPECT_EQ(lines[gauged + 3], " " + dashes(70));
        // In the verbose format the measurement-error groups come before the gauged table. Their
        // rows run from after the rule up to, but not including, the blank record before the
        // gauged heading.
        const std::size_t groups = find(lines, " Measurement Error Data");
        ASSERT_LT(groups, gauged);
        EXPECT_EQ(lines[groups + 1], " Group  Error coefficient   Lower bound");
        EXPECT_EQ(lines[groups + 2], "             of variation    rated flow");
        EXPECT_EQ(lines[groups + 3], " " + dashes(48));
        for (std::size_t i = groups + 4; i + 1 < gauged; ++i)
            EXPECT_LAYOUT(lines[i], "I6,F19.3,F14.2");
    } else {
        EXPECT_EQ(find(lines, " Measurement Error Data"), lines.size());
        EXPECT_EQ(lines[gauged + 1], " Obs   Discharge Year AEP plot AEP");
        EXPECT_EQ(lines[gauged + 2], "                      position 1 in Y yrs");
        EXPECT_EQ(lines[gauged + 3], " " + dashes(40));
    }
    std::vector<std::string> rows;
    rowsUntilBlank(lines, gauged + 4, rows);
    ASSERT_FALSE(rows.empty());
    // Each gauged row has the columns of its format, and its Obs number counts 1, 2, 3 in order.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_LAYOUT(rows[i],
                      verbose ? "I4,F12.2,I5,I12,F18.3,F9.5,F11.2" : "I4,F12.2,I5,F9.5,F11.2");
        EXPECT_EQ(static_cast<std::size_t>(firstNumber(rows[i])), i + 1);
    }

    // The censored-values block and the censored-records block are optional. Each is checked only
    // when its heading is present.
    const std::size_t censoredValues = find(lines, "The following gauged flows were censored:");
    if (censoredValues < lines.size()) {
        EXPECT_EQ(lines[censoredValues - 1], "");
        EXPECT_EQ(lines[censoredValues + 1], " Obs   Discharge Year");
        EXPECT_EQ(lines[censoredValues + 2], " " + dashes(20));
        std::vector<std::string> values;
        rowsUntilBlank(lines, censoredValues + 3, values);
        ASSERT_FALSE(values.empty());
        for (const auto& v : values) EXPECT_LAYOUT(v, "I4,F12.2,I5");
    }
    const std::size_t records = find(lines, " Censored Data");
    if (records < lines.size()) {
        // Two blank records come before the censored-records heading, where one comes before the
        // censored-values heading.
        EXPECT_EQ(lines[records - 1], "");
        EXPECT_EQ(lines[records - 2], "");
        EXPECT_EQ(
            lines[records + 1],
            " Obs   Threshold   Number of floods   Correlated   Error coefficient AEP plot AEP");
        EXPECT_EQ(lines[records + 2],
                  "                    Above     Below   error group       of variation position 1 "
                  "in Y yrs");
        EXPECT_EQ(lines[records + 3], " " + dashes(87));
        std::vector<std::string> recordRows;
        rowsUntilBlank(lines, records + 4, recordRows);
        ASSERT_FALSE(recordRows.empty());
        for (const auto& r : recordRows) EXPECT_LAYOUT(r, "I4,F12.2,I9,I10,I14,F19.3,F9.5,F11.2");
    }
    const std::size_t prior = find(lines, " Summary of Prior Parameter Information");
    if (prior < lines.size()) {
        EXPECT_EQ(lines[prior - 1], "");
        EXPECT_EQ(lines[prior - 2], "");
        EXPECT_EQ(lines[prior + 1], " Parameter          Mean      Std dev  Correlation");
        EXPECT_EQ(lines[prior + 2], " " + dashes(77));
        std::vector<std::string> priorRows;
        rowsUntilBlank(lines, prior + 3, priorRows);
        // One row per prior parameter, two or three.
        ASSERT_GE(priorRows.size(), 2u);
        ASSERT_LE(priorRows.size(), 3u);
        // Each row adds one F8.3 correlation, so row k holds a lower triangle of k values ending
        // with its own 1.000. Row 2 is "I10,1X,G13.5,G13.5,2X,F8.3,F8.3".
        std::string layout = "I10,1X,G13.5,G13.5,2X";
        for (const auto& r : priorRows) {
            layout += ",F8.3";
            EXPECT_LAYOUT(r, layout);
            EXPECT_EQ(r.substr(r.size() - 8), "   1.000");
        }
    }
}

// The results of a report whose posterior approximation succeeded: moments,
// the quantile table with its Monte Carlo limits and the expected-probability
// table, found and read as the front end finds and reads them.
void checkSampledResults(const std::vector<std::string>& lines, const std::string& name) {
    // The moments block comes first. Its rows run until a 78-dash rule that, unlike the rule under
    // the header, has no leading blank.
    SCOPED_TRACE(name);
    const std::size_t moments =
        find(lines, " Summary of Posterior Moments from Importance Sampling");
    ASSERT_LT(moments, lines.size());
    EXPECT_EQ(lines[moments - 1], "");
    EXPECT_EQ(lines[moments - 2], "");
    EXPECT_EQ(lines[moments + 1],
              " No Parameter                           Mean       Std dev  Correlation");
    EXPECT_EQ(lines[moments + 2], " " + dashes(78));
    std::size_t i = moments + 3;
    std::string layout = "F14.5,F14.5";
    // The number of parameter k sits in columns 1 to 4. From column 31 come its mean, its standard
    // deviation and k correlations.
    for (int k = 1; i < lines.size() && lines[i] != dashes(78); ++i, ++k) {
        EXPECT_LAYOUT(lines[i].substr(0, 4), "I3,1X");
        EXPECT_EQ(static_cast<int>(firstNumber(lines[i])), k);
        layout += ",F7.3";
        EXPECT_LAYOUT(lines[i].substr(30), layout);
    }
    // i is now at the closing rule. The effective sample size line follows it at fixed columns:
    // label, F10.1 size, " of", I7 draw count, then the proposal's source in one of three fixed
    // wordings.
    ASSERT_LT(i + 4, lines.size());
    // The sample's effective size and where its proposal came from.
    const std::string& size = lines[i + 1];
    ASSERT_GE(size.size(), 69u) << size;
    EXPECT_EQ(size.substr(0, 22), " Effective sample size");
    EXPECT_LAYOUT(size.substr(22, 10), "F10.1");
    EXPECT_EQ(size.substr(32, 3), " of");
    EXPECT_LAYOUT(size.substr(35, 7), "I7");
    const std::string source = size.substr(42);
    EXPECT_TRUE(source == " draws; proposal covariance: the Hessian's" ||
                source == " draws; proposal covariance: the bootstrap's (conservative)" ||
                std::regex_match(source, std::regex(" draws; proposal covariance: refitted to "
                                                    "the sample,[ 0-9]{3} passes")))
        << source;
    // Refining tried and stopped says why, after the first sample's line.
    if (lines[i + 2].starts_with(" Refining the proposal was tried and stopped: ")) ++i;
    EXPECT_EQ(lines[i + 2],
              " Note: Posterior expected parameters are the most accurate in the "
              "mean-squared-error sense.");
    EXPECT_EQ(lines[i + 3],
              "       They should be used in preference to the most probable parameters");
    EXPECT_EQ(lines[i + 4], "");

    // The front end compares the first 58 characters; the record is all 89.
    std::size_t header = lines.size();
    // The header is located by its first 58 characters, as the front end finds it, and then
    // compared in full.
    for (std::size_t j = 0; j < lines.size(); ++j)
        if (lines[j].substr(0, 58) == kPosteriorQuantileHeader.substr(0, 58)) {
            header = j;
            break;
        }
    ASSERT_LT(header + 3, lines.size());
    EXPECT_EQ(lines[header], kPosteriorQuantileHeader);
    EXPECT_EQ(lines[header - 1], "");
    EXPECT_EQ(lines[header + 1], "                quantile             probability limits");
    EXPECT_EQ(lines[header + 2], " " + dashes(87));
    std::vector<std::string> rows;
    const std::size_t end = rowsUntilBlank(lines, header + 3, rows);
    ASSERT_LT(end, lines.size()) << "a blank record ends the quantile table";
    // A row whose limits were not computed keeps only its period and quantile, followed by the
    // literal. Any other row has six numeric columns.
    for (const auto& r : rows) {
        if (r.size() > 26 && r.substr(26) == "         Not computed")
            EXPECT_LAYOUT(r, "F11.3,F15.0,6X,'   Not computed'");
        else
            EXPECT_LAYOUT(r, "F11.3,2F15.2,F15.1,2F15.4");
    }
    expectConsecutivePeriods(rows, "quantile table");

    // The search starts at the blank record that ends the quantile table, so the
    // expected-probability header is found after it.
    const std::size_t expected = find(lines, kExpectedProbabilityHeader, end);
    ASSERT_LT(expected + 3, lines.size());
    EXPECT_EQ(lines[expected - 1], "");
    EXPECT_EQ(lines[expected - 2], "");
    EXPECT_EQ(lines[expected + 1], "      magnitude    probability    1 in Y       90% limits");
    EXPECT_EQ(lines[expected + 2], " " + dashes(59));
    std::vector<std::string> floods;
    const std::size_t last = rowsUntilBlank(lines, expected + 3, floods);
    ASSERT_FALSE(floods.empty());
    // Flood, expected probability and return period, then the two 90% limits. The second limit is
    // in G form, so 1e10 prints as 0.10E+11.
    for (const auto& r : floods) EXPECT_LAYOUT(r, "F15.2,F15.5,1X,F9.2,1X,F9.2,1X,G10.2");
    // Then the four blank records that end the results, and the run's
    // warnings, each a blank record, " WARNING: " and its first line, and
    // its other lines under the first.
    ASSERT_LE(last + 4, lines.size());
    for (std::size_t i = last; i < last + 4; ++i) EXPECT_EQ(lines[i], "") << i;
    for (std::size_t i = last + 4; i < lines.size();) {
        EXPECT_EQ(lines[i], "") << i;
        ASSERT_LT(i + 1, lines.size());
        EXPECT_TRUE(lines[i + 1].starts_with(" WARNING: ")) << lines[i + 1];
        for (i += 2; i < lines.size() && lines[i].starts_with("          "); ++i) {
        }
    }
}

// The first-order table of a report without sampling; true when it carries
// the limits (and so its closing note).
void checkFirstOrderTable(const std::vector<std::string>& lines, bool limits) {
    // Rows end at a blank record when there are no limits, or at the 67-dash rule that comes
    // before the note when there are.
    const std::size_t header = find(lines, kFirstOrderHeader);
    ASSERT_LT(header + 3, lines.size());
    EXPECT_EQ(lines[header - 1], "");
    EXPECT_EQ(lines[header + 1],
              "                quantile          error       probability limits");
    EXPECT_EQ(lines[header + 2], " " + dashes(67));
    std::size_t i = header + 3;
    std::vector<std::string> rows;
    for (; i < lines.size() && !lines[i].empty() && lines[i] != " " + dashes(67); ++i)
        rows.push_back(lines[i]);
    for (const auto& r : rows) {
        if (!limits)
            EXPECT_LAYOUT(r, "F11.3,F15.0,'        not available'");
        else if (r[10] == ' ')  // one column narrower at the start
            EXPECT_LAYOUT(r, "F10.2,F15.0,G15.5,F15.0,G15.5");
        else
            EXPECT_LAYOUT(r, "F11.3,4F15.2");
    }
    expectConsecutivePeriods(rows, "first-order table");
    if (limits) {
        ASSERT_LT(i + 3, lines.size());
        EXPECT_EQ(lines[i], " " + dashes(67));
        EXPECT_EQ(lines[i + 1],
                  " Note: Probability limits were computed using first-order theory and");
        EXPECT_EQ(lines[i + 2],
                  "       assume the distribution of the T-year quantile is log-normal");
        EXPECT_EQ(lines[i + 3], "       They can be grossly in error");
    } else {
        // i is at the first blank after the rows, so a report without limits ends exactly four
        // records later.
        EXPECT_EQ(lines.size(), i + 4) << "four blank records end the report";
    }
}

// The results part common to every report: model line, zero-flow lines,
// bound line.
void checkResultsHead(const std::vector<std::string>& lines) {
    // Uses the last " Flood model: " line. The record is padded to 44 columns: the 14-column label
    // and a 30-column name.
    std::size_t model = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(" Flood model: ", 0) == 0) model = i;
    ASSERT_LT(model, lines.size());
    EXPECT_EQ(lines[model].size(), 14u + 30u);
    EXPECT_EQ(lines[model - 1], "");
    // The zero-flow block starts after a 50-dash rule with no leading blank, the first one after
    // the model line.
    const std::size_t zero = find(lines, dashes(50), model);
    ASSERT_LT(zero + 2, lines.size());
    EXPECT_EQ(lines[zero - 1], "");
    EXPECT_LAYOUT(lines[zero + 1], "'Zero flow threshold: ',G12.4");
    EXPECT_LAYOUT(lines[zero + 2], "' Number of gauged flows at or below flow threshold =',I5");
    // The line on the logistic parameter, and the most probable P, appear only in some reports.
    // They are checked only when present.
    if (lines[zero + 3].rfind(" Parameter", 0) == 0) {
        EXPECT_LAYOUT(
            lines[zero + 3],
            "' Parameter',I2,' = loge(P/(1-P)) where P is probability of flow <= flow threshold'");
        EXPECT_LAYOUT(lines[zero + 4], "'The most probable value of P is',F10.4");
    }
    for (const auto& l : lines)
        if (l.rfind(" Lower bound =", 0) == 0 || l.rfind(" Upper bound =", 0) == 0) {
            EXPECT_LAYOUT(l.substr(14), "G14.6");
        }
}

TEST(ReportLayout, BayesianReportsOfWholeRuns) {
    // The reports of whole runs, including the skewed log-Pearson III run written by the
    // skew-warning test.
    for (const char* stem :
         {"bayes_lognormal", "bayes_lognormal_zero_prior_verbose", "bayes_lp3_zero_verbose",
          "bayes_gumbel_censored_verbose", "bayes_gev_rating_prior_verbose", "bayes_gev_two_groups",
          "bayes_gp", "bayes_lp3_skewed_verbose"}) {
        const std::string name = std::string("engine/golden/") + stem + "_out.txt";
        const auto lines = linesOf(name);
        checkEcho(lines, name);
        SCOPED_TRACE(name);
        checkResultsHead(lines);
        checkSampledResults(lines, name);
    }
}

TEST(ReportLayout, VerboseSearchBlock) {
    // Verbose reports only: the calibration heading, the search box, the solution head and the
    // expected-probability block.
    for (const char* stem : {"bayes_gev_rating_prior_verbose", "bayes_lp3_skewed_verbose",
                             "bayes_gumbel_censored_verbose"}) {
        SCOPED_TRACE(stem);
        const auto lines = linesOf(std::string("engine/golden/") + stem + "_out.txt");
        const std::size_t calibration = find(lines, " Calibration Results");
        ASSERT_LT(calibration + 6, lines.size());
        // The calibration heading has a 79-dash rule above it and three blank records above that.
        EXPECT_EQ(lines[calibration - 1], " " + dashes(79));
        for (int k = 2; k <= 4; ++k) EXPECT_EQ(lines[calibration - k], "");
        EXPECT_EQ(lines[calibration + 2].size(), 12u + 60u);
        EXPECT_EQ(lines[calibration + 4].size(), 71u);
        EXPECT_EQ(lines[calibration + 5].size(), 71u);
        const std::size_t box = find(lines, " Parameter   Lower bound   Upper bound");
        if (box < lines.size()) {
            EXPECT_EQ(lines[box + 1], " " + dashes(37));
            // Box rows are 38 columns (I10 plus two F14.5) and start with a blank. The first
            // record of another length ends them.
            for (std::size_t i = box + 2; lines[i][0] == ' ' && lines[i].size() == 38; ++i)
                EXPECT_LAYOUT(lines[i], "I10,F14.5,F14.5");
        }
        std::size_t head = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(" Solution ", 0) == 0) head = i;
        ASSERT_LT(head + 5, lines.size());
        EXPECT_LAYOUT(lines[head], "' Solution PROBABLY found in',I5,' iterations'");
        EXPECT_LAYOUT(lines[head + 2], "' Maximized log-posterior density = ',G14.6");
        EXPECT_EQ(lines[head + 4],
                  " No Parameter                     Initial value    Most probable value");
        EXPECT_EQ(lines[head + 5], " " + dashes(69));
        // Parameter rows run to the first blank record. From column 31 they hold the initial value
        // in F17.5 and the most probable value in F23.5.
        for (std::size_t i = head + 6; !lines[i].empty(); ++i) {
            EXPECT_LAYOUT(lines[i].substr(0, 4), "I3,1X");
            EXPECT_LAYOUT(lines[i].substr(30), "F17.5,F23.5");
        }
        const std::size_t expectedBlock = find(lines, "   Expected Probability Flood based on");
        ASSERT_LT(expectedBlock + 3, lines.size());
        EXPECT_LAYOUT(lines[expectedBlock + 1], "'          Monte Carlo samples =',I6");
        EXPECT_LAYOUT(lines[expectedBlock + 2], "'          Probability weight  = ',F5.3");
        // "Scalng" is matched as the report prints it.
        EXPECT_LAYOUT(lines[expectedBlock + 3], "'          Scalng factor       =',F6.3");
    }
}

TEST(ReportLayout, EchoOnItsOwn) {
    for (const char* name :
         {"engine/golden/echo_gev_groups.txt", "engine/golden/echo_gev_groups_verbose.txt",
          "engine/golden/echo_gumbel_prior.txt"})
        checkEcho(linesOf(name), name);
}

// Three reports without importance sampling: first-order limits, a failed Hessian inversion, and
// plain Monte Carlo design floods.
TEST(ReportLayout, ReportsWithoutSampling) {
    {
        const auto lines = linesOf("engine/golden/report_first_order.txt");
        checkResultsHead(lines);
        checkFirstOrderTable(lines, true);
    }
    {
        const auto lines = linesOf("engine/golden/report_failed_hessian.txt");
        checkResultsHead(lines);
        const std::size_t failed = find(lines, " >>> Failed to invert Hessian of parameters");
        ASSERT_LT(failed + 1, lines.size());
        EXPECT_EQ(lines[failed + 1], "     Cannot compute 90% quantile probability limits");
        checkFirstOrderTable(lines, false);
    }
    {
        const auto lines = linesOf("engine/golden/report_monte_carlo.txt");
        const std::size_t table = find(lines, " AEP 1 in Y       APPROXIMATE");
        ASSERT_LT(table + 3, lines.size());
        EXPECT_EQ(lines[table - 1], "");
        EXPECT_EQ(lines[table + 1], "               Expected prob flood");
        EXPECT_EQ(lines[table + 2], " " + dashes(34));
        // Design-flood rows run to a 51-dash rule. Every period shown is at least 4, because
        // periods below that are left out of this table.
        std::size_t i = table + 3;
        for (; lines[i] != " " + dashes(51); ++i) {
            EXPECT_LAYOUT(lines[i], "F8.1,F26.0");
            EXPECT_GE(firstNumber(lines[i]), 4.0);
        }
        // The fourth record after the rule gives the number of Monte Carlo samples, and the file
        // ends nine records after the rule.
        EXPECT_LAYOUT(lines[i + 4],
                      "'       AND on the number of Monte Carlo samples which was',I6,'.'");
        EXPECT_EQ(lines.size(), i + 9);
    }
}

// The LH report: titles, shift line, ranked flows, L moments, fit results,
// and the quantile table that the front end reads to the end of the file.
TEST(ReportLayout, LhReports) {
    struct Case {
        const char* stem;
        const char* title;
        int npar;
    };
    const Case cases[] = {
        {"lognormal", "Log normal Fit Results", 2},
        {"logpearson3", "Log Pearson 3 Fit Results", 3},
        {"gumbel", "Gumbel Fit Results", 2},
        {"gev_scan", "GEV Fit Results", 3},
        {"gev_shift0", "GEV Fit Results", 3},
        {"gev_shift2", "GEV Fit Results", 3},
        {"gev_shift4", "GEV Fit Results", 3},
        {"gpareto", "Generalised Pareto Fit Results", 3},
    };
    // The LH quantile table has 19 rows, from 1 in 1.01 to 1 in 50000. This list is not the same
    // as the Bayesian periods: it has no 1 in 3 and nothing above 50000.
    const double periods[19] = {1.01, 1.1, 1.25, 1.5,  1.75, 2,    5,     10,    20,   50,
                                100,  200, 500,  1000, 2000, 5000, 10000, 20000, 50000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const auto lines = linesOf(std::string("engine/golden/lh/") + c.stem + "_report.txt");
        ASSERT_GT(lines.size(), 40u);
        EXPECT_EQ(lines[0].rfind("Title: ", 0), 0u);
        // Both title records are padded to 77 columns.
        EXPECT_EQ(lines[0].size(), 77u);
        EXPECT_EQ(lines[1].substr(0, 7), "       ");
        EXPECT_EQ(lines[1].size(), 77u);
        const bool scan = std::string(c.stem) == "gev_scan";
        // The scanning case prints its optimised shift. The others print "Nominated L momemt
        // shift", matched as the report writes it.
        EXPECT_LAYOUT(lines[2],
                      scan ? "'Optimized L moment shift =',I2" : "'Nominated L momemt shift =',I2");
        EXPECT_EQ(lines[3], "");
        EXPECT_EQ(lines[4], "Rank    Ranked flow   AEP 1 in yrs  Gumbel reduced variate");
        EXPECT_EQ(lines[5], dashes(58));
        std::size_t i = 6;
        // Ranked flows run to a blank record, with the ranks counting from 1.
        for (int rank = 1; !lines[i].empty(); ++i, ++rank) {
            EXPECT_LAYOUT(lines[i], "I4,F15.2,F15.3,F24.2");
            EXPECT_EQ(static_cast<int>(firstNumber(lines[i])), rank);
        }
        EXPECT_EQ(lines[i + 1], " L moment     Value");
        EXPECT_EQ(lines[i + 2], dashes(19));
        // i is at that blank: one record later the L-moment header, then its rule, then the four
        // moments numbered 1 to 4.
        for (int r = 1; r <= 4; ++r) {
            EXPECT_LAYOUT(lines[i + 2 + r], "I9,F10.3");
            EXPECT_EQ(static_cast<int>(firstNumber(lines[i + 2 + r])), r);
        }
        // Past the blank, header, rule and four moments, i now points at the first of the two
        // blank records before the fit title.
        i += 7;
        EXPECT_EQ(lines[i], "");
        EXPECT_EQ(lines[i + 1], "");
        EXPECT_EQ(lines[i + 2], c.title);
        EXPECT_EQ(lines[i + 3], "Parameter        LH      Mean   Std dev   Correlation");
        EXPECT_EQ(lines[i + 4], dashes(70));
        // From column 10, each parameter row holds the LH, mean and standard deviation, then k + 1
        // correlations ending with its own 1.000.
        std::string layout = "3F10.3,2X";
        for (int k = 0; k < c.npar; ++k) {
            layout += ",F7.3";
            const std::string& row = lines[i + 5 + k];
            ASSERT_GE(row.size(), 9u);
            EXPECT_LAYOUT(row.substr(9), layout);
            EXPECT_EQ(row.substr(row.size() - 7), "  1.000");
        }
        i += 5 + c.npar;
        EXPECT_EQ(lines[i], "");
        EXPECT_EQ(lines[i + 1], "");
        EXPECT_EQ(lines[i + 2], "AEP 1 in Y Quantile       5%       95%  Gumbel reduced variate");
        EXPECT_EQ(lines[i + 3], dashes(62));
        // The quantile table is the last thing in the file: exactly 19 rows after its rule, with
        // nothing after them.
        ASSERT_EQ(lines.size(), i + 4 + 19) << "19 rows end the file";
        for (int r = 0; r < 19; ++r) {
            EXPECT_LAYOUT(lines[i + 4 + r], "F8.2,3F10.1,F24.2");
            EXPECT_NEAR(firstNumber(lines[i + 4 + r]), periods[r], 1e-9);
        }
    }
}

// Sample files: the pair npar, nsample, then per sample the weight and the
// npar parameters in 15-wide exponent fields.
void checkSampleFile(const std::string& name, int npar, bool lh) {
    SCOPED_TRACE(name);
    const auto lines = linesOf(name);
    ASSERT_FALSE(lines.empty());
    std::istringstream head(lines[0]);
    int n = 0, count = 0;
    ASSERT_TRUE(head >> n >> count);
    EXPECT_EQ(n, npar);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(count) + 1);
    std::string layout = "E15.7";
    for (int k = 0; k < npar; ++k) layout += ",E15.7";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_LAYOUT(lines[i], layout);
        // LH sample files give every sample the weight 1.
        if (lh) {
            EXPECT_EQ(lines[i].substr(0, 15), "  0.1000000E+01");
        }
    }
}

TEST(ReportLayout, SampleFiles) {
    checkSampleFile("engine/golden/bayes_lognormal_pars.txt", 2, false);
    checkSampleFile("engine/golden/bayes_lognormal_zero_prior_verbose_pars.txt", 3, false);
    checkSampleFile("engine/golden/bayes_lp3_zero_verbose_pars.txt", 4, false);
    checkSampleFile("engine/golden/bayes_gev_two_groups_pars.txt", 3, false);
    checkSampleFile("engine/golden/bayes_gp_pars.txt", 3, false);
    checkSampleFile("engine/golden/lh/lognormal_pars.txt", 2, true);
    checkSampleFile("engine/golden/lh/logpearson3_pars.txt", 3, true);
    checkSampleFile("engine/golden/lh/gumbel_pars.txt", 2, true);
    checkSampleFile("engine/golden/lh/gev_scan_pars.txt", 3, true);
    checkSampleFile("engine/golden/lh/gpareto_pars.txt", 3, true);
}

// The checker itself: a field of the wrong width or decimals is caught.
TEST(ReportLayout, CheckerCatchesWrongFields) {
    // A correct row of the posterior quantile table.
    EXPECT_LAYOUT(
        "      1.010         192.10         141.98          234.0         2.2717         0.0667",
        "F11.3,2F15.2,F15.1,2F15.4");
    // The same row with "234.00" in the F15.1 column, which has one decimal too many, so it must
    // fail.
    EXPECT_NE(layoutProblem("      1.010         192.10         141.98         234.00         "
                            "2.2717         0.0667",
                            "F11.3,2F15.2,F15.1,2F15.4"),
              "");
    // The first field is one column short, so everything after it shifts and the record ends a
    // column early.
    EXPECT_NE(layoutProblem("     1.010         192.10", "F11.3,F15.2"), "");
    // Two significant digits in fixed G form, with the point last when no decimals are left.
    EXPECT_LAYOUT("   1.1    ", "G10.2");
    EXPECT_LAYOUT("   13.    ", "G10.2");
    EXPECT_LAYOUT("  0.11E+03", "G10.2");
    // Three digits leave only three trailing blanks, not the four that the fixed G form needs.
    EXPECT_NE(layoutProblem("   1.10   ", "G10.2"), "");
    EXPECT_LAYOUT("  0.904837    ", "G14.6");
    EXPECT_LAYOUT("   -175.373    ", "' ',G14.6");
    // A three-digit exponent is printed without its E.
    EXPECT_LAYOUT("  0.1234567-154", "E15.7");
    EXPECT_LAYOUT("*********", "F9.2");
    EXPECT_LAYOUT(" 5/ 3/2026 09:05", "I2,'/',I2,'/',I4,1X,I2.2,':',I2.2");
    // An hour written " 9" fails I2.2, which needs the leading zero.
    EXPECT_NE(layoutProblem(" 5/ 3/2026  9:05", "I2,'/',I2,'/',I4,1X,I2.2,':',I2.2"), "");
}

// REPORT on paths that no run of the golden tests reaches: the heads of a
// search that started infeasible or did not converge, the search box, a
// Hessian that could not be computed, first-order limits of 1e8 and more, a
// quantile limit not computed, and the expected-quantile table.
class ReportBranches : public ::testing::Test {
  protected:
    // Verbose on. The box bounds set here are printed in the box block the global-search test
    // expects.
    void SetUp() override {
        ASSERT_TRUE(testing_support::loadBayesFixture("bayes_lp3_zero.nvd"));
        BAYESREPORTMOD::reportDataFileName = "bayes_lp3_zero.nvd";
        savedVerbose_ = VerboseReportFormat;
        VerboseReportFormat = true;
        auto& pa = POSTERIORMOD::posteriorApproximation;
        pa.covariance.fill(0.0);
        // A wide spread in ln s takes the upper limits of the rarest floods
        // past 1e8.
        const double var[4] = {0.01, 4.0, 0.09, 0.2};
        for (int i = 0; i < 4; ++i) pa.covariance[i + i * POSTERIORMOD::ld] = var[i];
        auto& box = NIVRACONMOD::searchSetup;
        const double lower[4] = {-1.5, 0.25, -5.0, -10.0}, upper[4] = {12.125, 2.5, 5.0, 10.0};
        for (int i = 0; i < 4; ++i) {
            box.lowerBound[i] = lower[i];
            box.upperBound[i] = upper[i];
        }
        path_ = ::testing::TempDir() + "report_branches_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    }
    void TearDown() override {
        // Resets the run state that REPORT leaves, so the next test starts without it.
        VerboseReportFormat = savedVerbose_;
        engine_run::resetRunState();
    }
    // Writes the report with the given search outcome. The sampling level is 2 when sampling is
    // done and 0 otherwise, with 300 samples. The factors 2.5 and 0.75 reappear as the scaling
    // factor and the probability weight.
    std::vector<std::string> write(int searchMethod, bool success, int iterations,
                                   int terminationCode, bool hessianFlag, bool samplingDone,
                                   bool expectedQuantiles) {
        NIVRAINCMOD::analysisData.searchMethod = searchMethod;
        const double mode[4] = {3.9, std::log(0.8), 0.4, -2.0};
        const double initial[4] = {3.8, std::log(0.9), 0.1, -2.1};
        int status = 0;
        std::string message = "OK";
        {
            // The stream is closed at the end of this block, before the file is read back.
            std::ofstream out(path_);
            REPORT(out, success, 4, mode, initial, iterations, 101.25, terminationCode, hessianFlag,
                   0, mode, 2.5, 0.75, false, samplingDone ? 2 : 0, 300, expectedQuantiles,
                   samplingDone, 100000.0, status, message, penalties_,
                   POSTERIORMOD::SamplingSummary{});
        }
        EXPECT_EQ(status, 0);
        std::vector<std::string> lines;
        std::ifstream in(path_);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }
    // The records of `expected` in a row, found by its first record that is not blank.
    static void expectBlock(const std::vector<std::string>& lines,
                            const std::vector<std::string>& expected) {
        // Blank records are too common to locate a block by, so it is found by its first nonblank
        // record. The records before that anchor are compared by their offset from it.
        std::size_t anchor = 0;
        while (expected[anchor].empty()) ++anchor;
        const std::size_t at = find(lines, expected[anchor]);
        ASSERT_LT(at, lines.size()) << expected[anchor];
        // Guards the subtraction at - anchor against going below zero.
        ASSERT_GE(at, anchor);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_LT(at - anchor + k, lines.size());
            EXPECT_EQ(lines[at - anchor + k], expected[k])
                << "record " << k << " of the block of " << expected[anchor];
        }
    }
    // A seam recorder that lasts for the whole test.
    testing_support::ScopedEngineSeam seam_;
    std::string path_;
    bool savedVerbose_ = false;
    // Passed to REPORT. When true, the PENALTIES line is expected under the algorithm line.
    bool penalties_ = false;
};

TEST_F(ReportBranches, InfeasibleStartOfTheGlobalSearch) {
    // Global search, reported as a success with no iterations and no Hessian. The box is printed,
    // the start is infeasible, and the rows show "not available".
    const auto lines = write(2, true, 0, 1, false, false, false);
    expectBlock(lines,
                {" Flood model: Log Pearson III               ", "",
                 " >>> Fitting algorithm: Global probabilistic search", "",
                 " Parameter   Lower bound   Upper bound", " " + dashes(37),
                 "         1      -1.50000      12.12500", "         2       0.25000       2.50000",
                 "         3      -5.00000       5.00000", "         4     -10.00000      10.00000",
                 "", " Incremental error model: Log-normal", "",
                 " Initial parameters were INFEASIBLE", " NO iterations were completed", "",
                 " No Parameter                     Initial value    Best value obtained",
                 " " + dashes(69)});
    // A Hessian that could not be computed: no moments, no limits.
    expectBlock(lines, {"", " >>> Failed to compute Hessian of parameters",
                        "     Cannot compute quantile 90% probability limits"});
    EXPECT_EQ(find(lines, " Summary of Posterior Moments from Importance Sampling"), lines.size());
    checkFirstOrderTable(lines, false);
}

TEST_F(ReportBranches, SearchNotConvergedAndFirstOrderLimitsPast1e8) {
    // A failed search, and a successful one with termination code 3, both print "Solution NOT
    // found". The 101.25 passed in prints as -101.250.
    for (const auto& [success, code] : {std::pair{false, 1}, std::pair{true, 3}}) {
        SCOPED_TRACE(code);
        penalties_ = true;
        const auto lines = write(1, success, 7, code, true, false, false);
        expectBlock(
            lines,
            {" >>> Fitting algorithm: Quasi-Newton gradient search",
             " >>> PENALTIES were added to log-posterior density <<<", "",
             " Incremental error model: Log-normal", "", " Solution NOT found in    7 iterations",
             "", " Lowest log-posterior density obtained =   -101.250    ", "",
             " No Parameter                     Initial value    Best value obtained",
             " " + dashes(69)});
        checkFirstOrderTable(lines, true);
        int wide = 0;
        // A 70-column row with a digit in column 10 and a blank in column 11 is the narrower form
        // that goes with limits of 1e8 and more.
        for (const auto& l : lines)
            if (l.size() == 70 && l[10] == ' ' && std::isdigit(static_cast<unsigned char>(l[9])))
                ++wide;
        EXPECT_GT(wide, 0) << "rows whose upper limit reaches 1e8";
    }
}

TEST_F(ReportBranches, LimitNotComputedAndExpectedQuantiles) {
    auto& col = POSTERIORMOD::returnPeriodColumns;
    // Every column gets a constant, so each printed value is known. The expected quantile error of
    // 3 over a quantile of 50 gives the CV of 0.06000 in the first row.
    for (int i = 0; i < 24; ++i) {
        col.QuantileAtPosteriorMean[i] = 100.0 + i;
        col.ExpectedProbability[i] = 0.5;
        col.ProbabilityLimits[0][i] = 0.25;
        col.ProbabilityLimits[1][i] = 0.75;
        col.LowerQuantileLimit[i] = 1.0;
        col.UpperQuantileLimit[i] = 1000.0;
        col.MeanLog10Quantile[i] = 2.0;
        col.SdLog10Quantile[i] = 0.1;
        col.ExpectedQuantile[i] = 50.0 + i;
        col.ExpectedQuantileError[i] = 3.0;
    }
    // Index 5 is 1 in 2, which lies five rows below the first row (1.01, 1.1, 1.25, 1.5, 1.75, 2).
    // That is header + 8, whose row must say "Not computed".
    col.LowerQuantileLimit[5] = -1e20;  // 1 in 2: left as sampling found it
    const auto lines = write(1, true, 7, 1, true, true, true);
    const std::size_t header = find(lines, kPosteriorQuantileHeader);
    ASSERT_LT(header + 9, lines.size());
    EXPECT_LAYOUT(lines[header + 8], "F11.3,F15.0,6X,'   Not computed'");
    EXPECT_EQ(lines[header + 8].substr(0, 11), "      2.000");
    EXPECT_LAYOUT(lines[header + 9], "F11.3,2F15.2,F15.1,2F15.4");
    expectBlock(
        lines,
        {"", "", "   Expected Flood Quantiles based on:", "          Monte Carlo samples =   300",
         "          Probability weight  = 0.750", "          Scalng factor       = 2.500", "",
         "       AEP <------------Flood quantile------------->",
         "    1 in Y  Expected value  Standard error        CV", " " + dashes(51),
         "     1.010           50.00            3.00  0.06000"});
    // Skips the rule below the column header, to reach the first row.
    const std::size_t rows =
        find(lines, "    1 in Y  Expected value  Standard error        CV") + 2;
    // Every period above 1.00001, all 24: the last, 1 in 1000000, is too
    // wide for its F10.3 field.
    for (int i = 0; i < 24; ++i) EXPECT_LAYOUT(lines[rows + i], "F10.3,F16.2,F16.2,F9.5");
    // 1000000.000 needs 11 columns, so its F10.3 field fills with asterisks.
    EXPECT_EQ(lines[rows + 23].substr(0, 10), "**********");
    expectBlock(lines,
                {" " + dashes(50), " NOTE: For some kurtotic probability models the expected",
                 "       value may not exist. In such cases the expected value",
                 "       will not converge with increasing Monte Carlo sample size", "", "",
                 "   Expected Probability Flood based on"});
    checkSampledResults(lines, "report with a limit not computed");
}

}  // namespace
