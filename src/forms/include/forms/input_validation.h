// The validators: a form field's text turned into a number of one type,
// checked against optional limits. Each returns true when the check failed,
// after an alert that names the field; value and counter are then left as
// they were. On success value takes the number and counter goes up by 1.
//
// Integers are read as a 160-column integer field with blanks not counted
// ("12 34" is 1234); reals as the first free-format item of the text ("1,5"
// is 1; exponent forms are taken). Limits are texts read the same way; an
// inclusive limit, when given, is used in place of the exclusive one.
//
// Order of checks and alert texts ("name" is the field name in quotes):
//   blank             The field "name" cannot be blank
//   unreadable        Error in field: "name"
//   lowerInclusive    The value "name" < lower limit of L
//   lowerExclusive    The value "name" <= lower limit of L
//   upperInclusive    The value "name" > upper limit of U
//   upperExclusive    The value "name" >= upper limit of U
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace IOTOOLSLIB {

// The optional arguments, by keyword (in this order). blankAllowed "yes"
// switches the blank check off.
struct CheckOptions {
    std::optional<std::string_view> lowerInclusive{}, lowerExclusive{};
    std::optional<std::string_view> upperInclusive{}, upperExclusive{};
    std::optional<std::string_view> blankAllowed{};
    int* counter = nullptr;
};

// The same checks without the alert: the text it would show, or nothing when
// the text passes (value and counter then set as above). For a caller that
// says where the value came from before it shows the text.
std::optional<std::string> fieldRefusal(std::string_view text, std::string_view fieldName,
                                        std::int32_t& value, const CheckOptions& options = {});
std::optional<std::string> fieldRefusal(std::string_view text, std::string_view fieldName,
                                        double& value, const CheckOptions& options = {});

bool STRINGCHECKFAILEDINTEGER4(std::string_view text, std::string_view fieldName,
                               std::int32_t& value, const CheckOptions& options = {});
bool STRINGCHECKFAILEDINTEGER8(std::string_view text, std::string_view fieldName,
                               std::int64_t& value, const CheckOptions& options = {});
bool STRINGCHECKFAILEDREAL8(std::string_view text, std::string_view fieldName, double& value,
                            const CheckOptions& options = {});
bool STRINGCHECKFAILEDREAL4(std::string_view text, std::string_view fieldName, float& value,
                            const CheckOptions& options = {});

}  // namespace IOTOOLSLIB
