// The four validators: reading, limits, the alert texts and the counter.
#include "forms/input_validation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "forms/support/forms_screen.h"
#include "platform/headless.h"
#include "support/forms_screen.h"

namespace {

using namespace IOTOOLSLIB;

// Alerts go to the headless platform's list of modal texts, so a check's alert is whatever that
// list gained after the count taken before the check.
class InputValidation : public forms_testing::FormsScreen {
  protected:
    // The alert shown by the last check, "" when it showed none.
    std::string alertSince(std::size_t before) const {
        const auto& texts = platform::headless::modalTexts();
        return texts.size() > before ? texts.back() : std::string();
    }
};

// Each Case is one row of a table. value is a double so the integer table fits too, with
// -2147483648 held exactly.
struct Case {
    const char* why;
    std::string text;
    CheckOptions options;
    bool failed;
    double value;       // when it passed
    std::string alert;  // when it failed, as written (before line breaking)
};

// "Flow" is the field's name in every row.
TEST_F(InputValidation, RealCases) {
    // The rows show these rules: the blank check comes before any read, and a comma or a blank
    // ends the value. D works as an exponent letter. An inclusive limit wins over an exclusive one
    // on the same side. For reals, blankAllowed "yes" only skips the blank check, so the blanks
    // then fail to read.
    const Case cases[] = {
        {"blank, before any read", "     ", {}, true, 0, "The field \"Flow\" cannot be blank"},
        {"letters", "abc", {}, true, 0, "Error in field: \"Flow\""},
        {"trailing letters", "12a", {}, true, 0, "Error in field: \"Flow\""},
        {"a comma ends the value", "1,5", {}, false, 1, ""},
        {"a blank ends the value", "2.5 7", {}, false, 2.5, ""},
        {"exponent form", "1e3", {}, false, 1000, ""},
        {"Fortran exponent letter", "1.5D2", {}, false, 150, ""},
        {"a null value is no number", ",5", {}, true, 0, "Error in field: \"Flow\""},
        {"too large for a double", "1e999", {}, true, 0, "Error in field: \"Flow\""},
        {"inclusive lower limit met", "0", {.lowerInclusive = "0"}, false, 0, ""},
        {"below the inclusive lower limit",
         "-1",
         {.lowerInclusive = "0"},
         true,
         0,
         "The value \"Flow\" < lower limit of 0"},
        {"at the exclusive lower limit",
         "0",
         {.lowerExclusive = "0"},
         true,
         0,
         "The value \"Flow\" <= lower limit of 0"},
        {"the inclusive lower limit wins over the exclusive one",
         "0",
         {.lowerInclusive = "0", .lowerExclusive = "5"},
         false,
         0,
         ""},
        {"at the inclusive upper limit", "50", {.upperInclusive = "50"}, false, 50, ""},
        {"above the inclusive upper limit",
         "50.5",
         {.upperInclusive = "50"},
         true,
         0,
         "The value \"Flow\" > upper limit of 50"},
        {"at the exclusive upper limit",
         "1.0",
         {.upperExclusive = "1.0"},
         true,
         0,
         "The value \"Flow\" >= upper limit of 1.0"},
        {"the inclusive upper limit wins",
         "3",
         {.upperInclusive = "5", .upperExclusive = "1"},
         false,
         3,
         ""},
        {"blank allowed: the read of blanks finds no value",
         "   ",
         {.blankAllowed = "yes"},
         true,
         0,
         "Error in field: \"Flow\""},
        {"blankAllowed other than yes keeps the check",
         "",
         {.blankAllowed = "no"},
         true,
         0,
         "The field \"Flow\" cannot be blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // -7 is neither a case's value nor a result of failure, so it shows whether the check
        // wrote value.
        double value = -7;
        const std::size_t before = platform::headless::modalTexts().size();
        // The name is padded to 10 characters yet is quoted as Flow, so its trailing blanks are
        // dropped in the alert.
        EXPECT_EQ(STRINGCHECKFAILEDREAL8(c.text, "Flow      ", value, c.options), c.failed);
        EXPECT_EQ(value, c.failed ? -7 : c.value) << "the value is written only on success";
        EXPECT_EQ(alertSince(before), c.failed ? asShown(c.alert) : "");

        float single = -7;
        // The 4-byte real check takes the same rows into a float, with the same outcomes.
        EXPECT_EQ(STRINGCHECKFAILEDREAL4(c.text, "Flow", single, c.options), c.failed);
        EXPECT_EQ(single, c.failed ? -7.0f : static_cast<float>(c.value));

        // Without the alert: its text, and the same value.
        double quiet = -7;
        const std::size_t shown = platform::headless::modalTexts().size();
        // fieldRefusal gives the alert text without showing it, and no text is expected on
        // success.
        EXPECT_EQ(fieldRefusal(c.text, "Flow      ", quiet, c.options).value_or(""),
                  c.failed ? c.alert : "");
        EXPECT_EQ(quiet, c.failed ? -7 : c.value);
        EXPECT_EQ(platform::headless::modalTexts().size(), shown);
    }
}

TEST_F(InputValidation, IntegerCases) {
    // Integers are read with every blank removed. They accept one leading sign and refuse a
    // decimal point, and blanks read as 0 when blankAllowed is "yes". They must fit 32 bits, and
    // 2147483648 is one past the largest.
    const Case cases[] = {
        {"embedded blanks are not counted", "12 34", {}, false, 1234, ""},
        {"leading and trailing blanks", "  -5  ", {}, false, -5, ""},
        {"a plus sign", "+7", {}, false, 7, ""},
        {"trailing letter", "12a", {}, true, 0, "Error in field: \"Year\""},
        {"a real is no integer", "1.5", {}, true, 0, "Error in field: \"Year\""},
        {"a sign alone", "-", {}, true, 0, "Error in field: \"Year\""},
        {"two signs", "+-3", {}, true, 0, "Error in field: \"Year\""},
        {"blank", "", {}, true, 0, "The field \"Year\" cannot be blank"},
        {"blank allowed reads as 0", "   ", {.blankAllowed = "yes"}, false, 0, ""},
        {"exclusive lower limit",
         "1",
         {.lowerExclusive = "1"},
         true,
         0,
         "The value \"Year\" <= lower limit of 1"},
        {"inclusive limits",
         "20000",
         {.lowerInclusive = "20000", .upperInclusive = "99999"},
         false,
         20000,
         ""},
        {"out of the 4-byte range", "2147483648", {}, true, 0, "Error in field: \"Year\""},
        {"the 4-byte minimum", "-2147483648", {}, false, -2147483648.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::int32_t value = -7;
        const std::size_t before = platform::headless::modalTexts().size();
        EXPECT_EQ(STRINGCHECKFAILEDINTEGER4(c.text, "Year", value, c.options), c.failed);
        EXPECT_EQ(value, c.failed ? -7 : static_cast<std::int32_t>(c.value));
        EXPECT_EQ(alertSince(before), c.failed ? asShown(c.alert) : "");

        std::int32_t quiet = -7;
        const std::size_t shown = platform::headless::modalTexts().size();
        EXPECT_EQ(fieldRefusal(c.text, "Year", quiet, c.options).value_or(""),
                  c.failed ? c.alert : "");
        EXPECT_EQ(quiet, c.failed ? -7 : static_cast<std::int32_t>(c.value));
        EXPECT_EQ(platform::headless::modalTexts().size(), shown);
    }
}

TEST_F(InputValidation, EightByteIntegers) {
    std::int64_t value = 0;
    // 2147483648 is past 32 bits but fits 8 bytes. 9223372036854775808 is one past the largest
    // 8-byte value, and its failure leaves INT64_MIN from the call before.
    EXPECT_FALSE(STRINGCHECKFAILEDINTEGER8("2147483648", "Seed", value));
    EXPECT_EQ(value, 2147483648LL);
    EXPECT_FALSE(STRINGCHECKFAILEDINTEGER8("-9223372036854775808", "Seed", value));
    EXPECT_EQ(value, INT64_MIN);
    EXPECT_TRUE(STRINGCHECKFAILEDINTEGER8("9223372036854775808", "Seed", value));
    EXPECT_EQ(value, INT64_MIN);
}

// Only the first 160 characters of the text are read.
TEST_F(InputValidation, IntegerFieldIs160Wide) {
    // 159 blanks and the 7 fill the 160 characters that are read, so the junk starts at character
    // 161 and is never seen.
    const std::string text = std::string(159, ' ') + "7" + "junk";
    std::int32_t value = 0;
    EXPECT_FALSE(STRINGCHECKFAILEDINTEGER4(text, "Count", value));
    EXPECT_EQ(value, 7);
}

TEST_F(InputValidation, PriorCorrelation) {
    // Both limits are inclusive, so -1 and 1 pass and value keeps 1 from the second check. 1.01
    // fails with the upper-limit alert.
    const CheckOptions limits{.lowerInclusive = "-1", .upperInclusive = "1"};
    double value = 0;
    EXPECT_FALSE(STRINGCHECKFAILEDREAL8("-1", "Prior correlation", value, limits));
    EXPECT_FALSE(STRINGCHECKFAILEDREAL8("1", "Prior correlation", value, limits));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(STRINGCHECKFAILEDREAL8("1.01", "Prior correlation", value, limits));
    EXPECT_EQ(platform::headless::modalTexts().back(),
              asShown("The value \"Prior correlation\" > upper limit of 1"));
}

// A form's fields are checked in display order with firstField as the
// counter: after a failure it names the failing field.
TEST_F(InputValidation, CounterMovesOnlyOnSuccess) {
    int firstField = 0;
    double a = 0, b = 0, c = 0;
    EXPECT_FALSE(STRINGCHECKFAILEDREAL8("1", "A", a, {.counter = &firstField}));
    EXPECT_FALSE(STRINGCHECKFAILEDREAL8("2", "B", b, {.counter = &firstField}));
    EXPECT_EQ(firstField, 2);
    // A read failure leaves the counter at 2, the count of fields that passed before C.
    EXPECT_TRUE(STRINGCHECKFAILEDREAL8("x", "C", c, {.counter = &firstField}));
    EXPECT_EQ(firstField, 2);
    std::int32_t n = 0;
    EXPECT_TRUE(
        STRINGCHECKFAILEDINTEGER4("-1", "N", n, {.lowerInclusive = "0", .counter = &firstField}));
    EXPECT_EQ(firstField, 2);
    EXPECT_FALSE(STRINGCHECKFAILEDINTEGER4("3", "N", n, {.counter = &firstField}));
    EXPECT_EQ(firstField, 3);
}

}  // namespace
