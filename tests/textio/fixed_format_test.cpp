/*
 * Checks textio's Fortran-style formatted output and fixed-column input. format takes a
 * parenthesised format and a braced list of doubles, integers and strings, and returns the text
 * with records joined by newlines; writeRecord writes the same text to a stream and ends the
 * record. Fields that overflow are filled with asterisks and counted in a process-wide tally that
 * resetOverflowedFields clears, so a test reads it only after resetting. readFieldI and readFieldF
 * read one field from a record, given its zero-based start column and its width.
 */
#include "textio/fixed_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace {

// One row of the table: source is printed only when the row fails, to say where the expected text
// comes from.
struct FieldCase {
    const char* format;
    double value;
    const char* expected;
    const char* source;
};

// Expected texts: what gfortran 12.2.0 (Debian 12) WRITEs with the same format,
// printed by tools/reference/fixed_format.f90 in this table's order, except
// where a row says "our rule".
const FieldCase kRealFields[] = {
    {"(F10.3)", 3.14159, "     3.142", "gfortran 12.2.0"},
    {"(F10.3)", -3.14159, "    -3.142", "gfortran 12.2.0"},
    {"(F5.0)", 12.0, "  12.", "gfortran 12.2.0: Fw.0 ends with a point"},
    {"(F6.2)", 0.5, "  0.50", "gfortran 12.2.0: leading zero kept when it fits"},
    {"(F3.2)", 0.5, ".50", "gfortran 12.2.0: leading zero dropped to fit"},
    {"(F4.1)", 123.4, "****", "gfortran 12.2.0: too wide"},
    {"(F6.2)", -0.001, "  0.00", "our rule: a value rounding to zero has no sign"},
    {"(F6.2)", -0.0, "  0.00", "our rule: negative zero written as zero"},
    {"(F6.1)", 0.25, "   0.2", "gfortran 12.2.0: exact tie rounds to even"},
    {"(F6.1)", 0.35, "   0.3", "gfortran 12.2.0: 0.35 is 0.34999... in binary"},
    {"(E15.7)", 123.456, "  0.1234560E+03", "gfortran 12.2.0"},
    {"(E15.7)", -0.000123456, " -0.1234560E-03", "gfortran 12.2.0"},
    {"(E15.7)", 0.0, "  0.0000000E+00", "gfortran 12.2.0"},
    {"(E15.7)", 1.5e-154, "  0.1500000-153", "gfortran 12.2.0: three-digit exponent drops E"},
    {"(E15.7)", 1.0e200, "  0.1000000+201", "gfortran 12.2.0"},
    {"(E14.7)", -1.0, "-0.1000000E+01", "gfortran 12.2.0"},
    {"(E13.7)", -1.0, "-.1000000E+01", "gfortran 12.2.0: leading zero dropped to fit"},
    {"(E12.7)", -1.0, "************", "gfortran 12.2.0: too wide"},
    {"(E15.7)", 0.99999999, "  0.1000000E+01",
     "gfortran 12.2.0: rounding carries into the exponent"},
    {"(G10.2)", 0.5, "  0.50    ", "gfortran 12.2.0"},
    {"(G10.2)", 12.0, "   12.    ", "gfortran 12.2.0"},
    {"(G10.2)", 99.6, "  0.10E+03", "gfortran 12.2.0: rounds past 10^d, exponent form"},
    {"(G10.2)", 0.05, "  0.50E-01", "gfortran 12.2.0: below 0.1, exponent form"},
    {"(G10.2)", 0.0996, "  0.10    ", "gfortran 12.2.0: rounds up into the fixed range"},
    {"(G10.2)", 0.0, "   0.0    ", "gfortran 12.2.0: zero in fixed form"},
    {"(F6.1)", 0.75, "   0.8", "gfortran 12.2.0: exact tie rounds to even"},
    {"(F4.0)", 2.5, "  2.", "gfortran 12.2.0: exact tie rounds to even"},
    {"(F4.0)", -2.5, " -2.", "gfortran 12.2.0: exact tie rounds to even"},
    {"(E10.2)", 0.125, "  0.12E+00", "gfortran 12.2.0: exact tie rounds to even"},
    {"(G12.4)", 1234.5, "   1234.    ", "gfortran 12.2.0: exact tie rounds to even"},
    {"(G10.2)", 9.96, "   10.    ", "gfortran 12.2.0: rounds up and stays below 10^d"},
    {"(G12.4)", -1e100, " -0.1000+101", "gfortran 12.2.0: three-digit exponent in G"},
    {"(E8.2)", 1e100, "0.10+101", "gfortran 12.2.0: three-digit exponent fills the field"},
    {"(E9.2)", 1e-100, " 0.10E-99", "gfortran 12.2.0: exponent -99 keeps the E"},
    {"(E15.7)", 4.9406564584124654e-324, "  0.4940656-323", "gfortran 12.2.0: smallest denormal"},
    {"(E15.7)", std::numeric_limits<double>::infinity(), "       Infinity", "gfortran 12.2.0"},
    {"(E15.7)", -std::numeric_limits<double>::infinity(), "      -Infinity", "gfortran 12.2.0"},
    {"(E15.7)", std::numeric_limits<double>::quiet_NaN(), "            NaN", "gfortran 12.2.0"},
    {"(E6.2)", -std::numeric_limits<double>::infinity(), "  -Inf",
     "gfortran 12.2.0: too narrow for Infinity"},
};

TEST(FixedFormat, RealFieldsMatchFortranOutput) {
    for (const auto& c : kRealFields) {
        // Each value goes in as a one-item list, so every format in the table holds exactly one
        // field.
        EXPECT_EQ(textio::format(c.format, {c.value}), c.expected)
            << c.format << " " << c.value << " (" << c.source << ")";
    }
}

// The same reference program, gfortran 12.2.0.
TEST(FixedFormat, IntegerAndTextFields) {
    EXPECT_EQ(textio::format("(I5)", {42}), "   42");
    EXPECT_EQ(textio::format("(I5)", {-42}), "  -42");
    // The .3 asks for at least three digits, padded with zeros; a sign goes before them, as the -7
    // below shows.
    EXPECT_EQ(textio::format("(I5.3)", {7}), "  007");
    // 12345 needs five columns, so all three are filled with asterisks.
    EXPECT_EQ(textio::format("(I3)", {12345}), "***");
    EXPECT_EQ(textio::format("(I5)", {0}), "    0");
    EXPECT_EQ(textio::format("(I5.3)", {-7}), " -007");
    EXPECT_EQ(textio::format("(I5.0)", {0}), "     ") << "Iw.0 writes zero as blanks";
    EXPECT_EQ(textio::format("(A5)", {"ab"}), "   ab") << "Aw right-aligns a shorter text";
    EXPECT_EQ(textio::format("(A3)", {"abcdef"}), "abc") << "Aw keeps the leftmost w";
    EXPECT_EQ(textio::format("(A,'|')", {"ab  "}), "ab  |") << "A keeps trailing blanks";
    // nX writes n blanks, and A with no width writes the whole text.
    EXPECT_EQ(textio::format("(3X,A,2X,'x')", {"t"}), "   t  x");
}

TEST(FixedFormat, RepeatsGroupsRecordsAndReversion) {
    EXPECT_EQ(textio::format("(A15,I5)", {"NIVRA data file", 310}), "NIVRA data file  310");
    // The repeat count 2 makes I5 take two items before the E field takes the third.
    EXPECT_EQ(textio::format("(2I5,E15.7)", {1, 2, 3.0}), "    1    2  0.3000000E+01");
    // A slash ends the record; no newline follows the last one.
    EXPECT_EQ(textio::format("(I2,/,I2)", {1, 2}), " 1\n 2");
    // 3I2 takes 1, 2 and 3, then the items left over start a new record from the format's start,
    // and output stops once 5 is written.
    EXPECT_EQ(textio::format("(3I2)", {1, 2, 3, 4, 5}), " 1 2 3\n 4 5") << "reversion to the start";
    // Reversion goes back to 2(1X,I1), so the second record holds only 4 and 5, each after one
    // blank.
    EXPECT_EQ(textio::format("('n=',I2,2(1X,I1))", {1, 2, 3, 4, 5}), "n= 1 2 3\n 4 5")
        << "reversion to the last top-level group";
    EXPECT_EQ(textio::format("(I2,' end')", {1}), " 1 end")
        << "literals after the last item are written";
    EXPECT_EQ(textio::format("(I2,' a',I2,' b')", {1}), " 1 a")
        << "output stops at a field without an item";
    EXPECT_EQ(textio::format("('only text')", {}), "only text");
    // F15.0 writes 123.4 as '123.' right-aligned, and A writes the text's own leading blanks after
    // the six from 6X.
    EXPECT_EQ(textio::format("(F11.3,F15.0,6X,A)", {1.01, 123.4, "   Not computed"}),
              "      1.010           123.         Not computed");
}

// Every field filled with asterisks is counted, whichever descriptor; a value
// that fits, however near the edge, is not.
TEST(FixedFormat, CountsFieldsFilledWithAsterisks) {
    // The tally persists across calls and tests, so it is cleared before counting.
    textio::resetOverflowedFields();
    // Both values use every column of their fields: 12 for 999999999.99 and 5 for 99999.
    EXPECT_EQ(textio::format("(F12.2,I5)", {999999999.99, 99999}), "999999999.99" "99999");
    EXPECT_EQ(textio::overflowedFields(), 0);
    // 1.5e9 needs 13 columns, -2147483648 needs 11, and E6.2 of 1.0 needs the 8 of 0.10E+01, so
    // each of the three fields overflows once.
    EXPECT_EQ(textio::format("(F12.2,I5,E6.2)", {1.5e9, -2147483648LL, 1.0}),
              "************" "*****" "******");
    EXPECT_EQ(textio::overflowedFields(), 3);
    textio::resetOverflowedFields();
    EXPECT_EQ(textio::overflowedFields(), 0);
}

TEST(FixedFormat, WriteRecordEndsTheRecord) {
    std::ostringstream out;
    // Two items stop output after the second of the ten E fields, and the record still ends with a
    // newline.
    textio::writeRecord(out, "(10E15.7)", {1.0, 2.0});
    EXPECT_EQ(out.str(), "  0.1000000E+01  0.2000000E+01\n");
}

TEST(FixedFormat, MisuseIsAProgrammingError) {
    // An integer field given a real, an F without digits, an A given an integer and an unclosed
    // group each throw std::logic_error.
    EXPECT_THROW(textio::format("(I5)", {1.5}), std::logic_error);
    EXPECT_THROW(textio::format("(F5)", {1.5}), std::logic_error);
    EXPECT_THROW(textio::format("(A5)", {1}), std::logic_error);
    EXPECT_THROW(textio::format("(I5", {1}), std::logic_error);
}

TEST(FixedFormat, ReadsAnIntegerField) {
    struct Row {
        const char* record;
        bool readable;
        int value;
        const char* why;
    };
    // Each record starts with 15 characters of text, so the field is columns 15 to 19 counted from
    // 0.
    const Row rows[] = {
        {"NIVRA data file  310", true, 310, "right-aligned"},
        {"NIVRA data file 310 ", true, 310, "left-aligned: blanks are ignored"},
        {"NIVRA data file 3 10", true, 310, "blanks inside are ignored too"},
        {"NIVRA data file  -12", true, -12, "signed"},
        {"NIVRA data file     ", true, 0, "a blank field reads as 0"},
        {"NIVRA data file", true, 0, "columns past the record's end are blanks"},
        {"NIVRA data file  31", true, 31, "a short record gives what it holds"},
        {"NIVRA data file  3.1", false, -1, "not an integer"},
        {"NIVRA data file ab12", false, -1, "letters"},
        {"NIVRA data file  310999", true, 310, "only the field's own columns count"},
    };
    for (const Row& row : rows) {
        // -1 shows, in the unreadable rows, that a failed read leaves the value untouched.
        int value = -1;
        EXPECT_EQ(textio::readFieldI(row.record, 15, 5, value), row.readable) << row.why;
        EXPECT_EQ(value, row.value) << row.why;
    }
}

TEST(FixedFormat, ReadsARealField) {
    // The field is columns 5 to 12 of "Flow" and what the row gives.
    struct Row {
        const char* after;
        bool readable;
        double value;
        const char* why;
    };
    const Row rows[] = {
        {"  1250.5", true, 1250.5, "right-aligned"},
        {"1 250.5 ", true, 1250.5, "blanks inside are ignored"},
        {"  -2.5E3", true, -2500.0, "signed, with an exponent"},
        {"       3", true, 3.0, "an integer is a real"},
        {"        ", true, 0.0, "a blank field reads as 0"},
        {"", true, 0.0, "columns past the record's end are blanks"},
        {"     12x", false, -1.0, "a letter after the number"},
        {"       .", false, -1.0, "no digit"},
        {"    7.2599", true, 7.25, "only the field's own columns count"},
    };
    for (const Row& row : rows) {
        // -1.0 shows that a failed read leaves the value as it was; the exact comparison below
        // holds because every expected value is exact in binary.
        double value = -1.0;
        EXPECT_EQ(textio::readFieldF(std::string("Flow") + row.after, 4, 8, value), row.readable)
            << row.why;
        EXPECT_EQ(value, row.value) << row.why;
    }
}

}  // namespace
