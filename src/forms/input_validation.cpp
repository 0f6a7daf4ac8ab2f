/*
 * Checks the text of a form field as a 32- or 64-bit integer or a 4- or 8-byte real, with optional
 * limits. Every public function goes through refusalOf: blank check, then readNumber (blank-packed
 * digits for integers, the first free-format item for reals), then the limits, which are
 * themselves read from literal strings of the caller. fieldRefusal hands back the message only.
 * The STRINGCHECKFAILED functions show it in an alert and return true when the field is refused.
 * The caller's value and counter change only when the field is accepted.
 */
#include "forms/input_validation.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <concepts>
#include <limits>
#include <sstream>
#include <string>

#include "textio/free_format.h"
#include "textio/host_path.h"
#include "toolkit/alerts.h"

namespace IOTOOLSLIB {

namespace {

// Only the first 160 characters are examined; anything after them is ignored.
constexpr std::size_t kIntegerFieldWidth = 160;

// An integer field of 160 columns with blanks not counted: all blank is 0; a
// sign, then digits, nothing else; a value out of the type's range fails.
template <std::integral T>
std::optional<T> readNumber(std::string_view text) {
    // Blanks anywhere are dropped before parsing, so " 1 2 " reads as 12 and an all-blank field
    // reads as 0.
    std::string packed;
    for (char c : text.substr(0, kIntegerFieldWidth))
        if (c != ' ') packed.push_back(c);
    if (packed.empty()) return T{0};
    // A leading '+' is skipped for from_chars, while a '-' stays in the text it parses.
    const std::size_t start = packed[0] == '+' ? 1 : 0;  // from_chars takes no "+"
    const std::size_t digits = packed[0] == '+' || packed[0] == '-' ? 1 : 0;
    // A sign with no digits after it, such as "-", is refused.
    if (digits == packed.size()) return std::nullopt;
    for (std::size_t i = digits; i < packed.size(); ++i)
        if (packed[i] < '0' || packed[i] > '9') return std::nullopt;
    T value{};
    const char* last = packed.data() + packed.size();
    // from_chars reports an out-of-range value, e.g. "3000000000" for a 32-bit integer, and the
    // whole packed text must be consumed.
    const auto [end, error] = std::from_chars(packed.data() + start, last, value);
    if (error != std::errc{} || end != last) return std::nullopt;
    return value;
}

// The first free-format item of the text; nothing for a text without one (a
// blank text, a null item, "/") or with an item that is no number of the type.
template <std::floating_point T>
std::optional<T> readNumber(std::string_view text) {
    std::istringstream in{std::string(text)};
    textio::FreeFormatReader reader(in);
    std::string item;
    // A read status other than Ok, or an empty item (a null item), gives no number.
    if (reader.read({&item}) != textio::FreeFormatReader::Status::Ok || item.empty())
        return std::nullopt;
    double value = 0;
    if (!textio::FreeFormatReader::parseReal(item, value)) return std::nullopt;
    // A magnitude above T's largest finite value is refused rather than narrowed, e.g. 1e39 for
    // float.
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(value);
}

// A limit is a literal of the calling code: one that cannot be read is our
// own fault.
template <typename T>
T readLimit(std::string_view limit) {
    const std::optional<T> value = readNumber<T>(limit);
    assert(value && "a validator's limit must be a number");
    // Without assertions an unreadable limit compares as zero.
    return value.value_or(T{});
}

std::string refusal(std::string_view before, std::string_view fieldName, std::string_view after) {
    // Trailing blanks of the field name are dropped and the name is quoted, e.g. The value "Depth"
    // < lower limit of 0.
    return std::string(before) + '"' + std::string(textio::trimRight(fieldName)) + '"' +
           std::string(after);
}

template <typename T>
std::optional<std::string> refusalOf(std::string_view text, std::string_view fieldName, T& value,
                                     const CheckOptions& options) {
    // A blank field passes only when blankAllowed is present and exactly "yes"; an allowed blank
    // integer then reads 0 and still meets the limits.
    const bool blankAllowed = options.blankAllowed && *options.blankAllowed == "yes";
    if (!blankAllowed && textio::trimRight(text).empty())
        return refusal("The field ", fieldName, " cannot be blank");
    const std::optional<T> number = readNumber<T>(text);
    if (!number) return refusal("Error in field: ", fieldName, "");
    const T v = *number;
    // The inclusive lower limit wins: the exclusive one is consulted only when no inclusive one is
    // given; the upper limits work the same way.
    if (options.lowerInclusive) {
        if (v < readLimit<T>(*options.lowerInclusive))
            return refusal("The value ", fieldName,
                           " < lower limit of " + std::string(*options.lowerInclusive));
    } else if (options.lowerExclusive && v <= readLimit<T>(*options.lowerExclusive)) {
        return refusal("The value ", fieldName,
                       " <= lower limit of " + std::string(*options.lowerExclusive));
    }
    if (options.upperInclusive) {
        if (v > readLimit<T>(*options.upperInclusive))
            return refusal("The value ", fieldName,
                           " > upper limit of " + std::string(*options.upperInclusive));
    } else if (options.upperExclusive && v >= readLimit<T>(*options.upperExclusive)) {
        return refusal("The value ", fieldName,
                       " >= upper limit of " + std::string(*options.upperExclusive));
    }
    // A refused field leaves the caller's value unchanged, and the counter counts accepted fields
    // only.
    value = v;
    if (options.counter != nullptr) ++*options.counter;
    return std::nullopt;
}

template <typename T>
bool checkFailed(std::string_view text, std::string_view fieldName, T& value,
                 const CheckOptions& options) {
    // True means the field was refused and the alert has already been shown.
    const std::optional<std::string> refused = refusalOf(text, fieldName, value, options);
    if (refused) ALERTDIALOG(*refused);
    return refused.has_value();
}

}  // namespace

std::optional<std::string> fieldRefusal(std::string_view text, std::string_view fieldName,
                                        std::int32_t& value, const CheckOptions& options) {
    return refusalOf(text, fieldName, value, options);
}

std::optional<std::string> fieldRefusal(std::string_view text, std::string_view fieldName,
                                        double& value, const CheckOptions& options) {
    return refusalOf(text, fieldName, value, options);
}

bool STRINGCHECKFAILEDINTEGER4(std::string_view text, std::string_view fieldName,
                               std::int32_t& value, const CheckOptions& options) {
    return checkFailed(text, fieldName, value, options);
}

bool STRINGCHECKFAILEDINTEGER8(std::string_view text, std::string_view fieldName,
                               std::int64_t& value, const CheckOptions& options) {
    return checkFailed(text, fieldName, value, options);
}

bool STRINGCHECKFAILEDREAL8(std::string_view text, std::string_view fieldName, double& value,
                            const CheckOptions& options) {
    return checkFailed(text, fieldName, value, options);
}

bool STRINGCHECKFAILEDREAL4(std::string_view text, std::string_view fieldName, float& value,
                            const CheckOptions& options) {
    return checkFailed(text, fieldName, value, options);
}

}  // namespace IOTOOLSLIB
