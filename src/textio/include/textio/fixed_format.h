// Fixed-format records: the field layouts of every text file the system writes.
//
//   Iw, Iw.m   integer right-aligned in w columns, at least m digits
//   Fw.d       fixed point, d decimals; Fw.0 ends with "."
//   Ew.d       "0." and d digits, "E", sign, two exponent digits; a three-digit
//              exponent drops the "E" ("0.1234567-123")
//   Gw.d       fixed point with d significant digits and four trailing blanks
//              when 0.1 <= |x| < 10^d (after rounding), zero likewise; else Ew.d
//   Aw, A      text in w columns (right-aligned when shorter, leftmost w when
//              longer); A alone writes the text at its full length
//   nX         n blanks;  'text'  a literal;  /  ends a record
//   n(...)     a group repeated n times; nI5 and the like repeat one field
// A value too wide for its field fills the field with asterisks, and is
// counted: overflowedFields() says how many since resetOverflowedFields().
//
// Rounding: every decimal form is the exact binary value rounded to the
// nearest decimal, ties to even. A value that rounds to zero is written
// without a minus sign, negative zero included.
//
// format() walks the format as Fortran does: items are taken left to right;
// when they run out the output stops before the next field that needs one;
// when the format ends with items left, it starts a new record and goes on
// from the last top-level group (or from the start when it has none).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace textio {

class Item {
  public:
    Item(int v) : value_(static_cast<std::int64_t>(v)) {}
    Item(long v) : value_(static_cast<std::int64_t>(v)) {}
    Item(long long v) : value_(static_cast<std::int64_t>(v)) {}
    Item(double v) : value_(v) {}
    Item(float v) : value_(static_cast<double>(v)) {}
    Item(std::string_view v) : value_(v) {}
    Item(const char* v) : value_(std::string_view(v)) {}
    Item(const std::string& v) : value_(std::string_view(v)) {}

    const std::variant<std::int64_t, double, std::string_view>& value() const { return value_; }

  private:
    std::variant<std::int64_t, double, std::string_view> value_;
};

// The records of the format as one text, records separated by "\n", without a
// final "\n".
std::string format(std::string_view fmt, std::span<const Item> items);
std::string format(std::string_view fmt, std::initializer_list<Item> items);

// format() followed by a record end.
void writeRecord(std::ostream& out, std::string_view fmt, std::initializer_list<Item> items);
void writeRecord(std::ostream& out, std::string_view fmt, std::span<const Item> items);

// Single fields.
std::string fieldI(std::int64_t v, int w, int m = 1);
std::string fieldF(double v, int w, int d);
std::string fieldE(double v, int w, int d);
// fieldE appended to out, for writers of many fields.
void appendFieldE(std::string& out, double v, int w, int d);
std::string fieldG(double v, int w, int d);
std::string fieldA(std::string_view text, int w);

// Fields filled with asterisks, on every thread, since the last reset: a
// report learns from it that a value did not fit its columns.
int overflowedFields();
void resetOverflowedFields();

// Reading one Iw field: columns start to start + w - 1 (0-based) of a record,
// those past its end counting as blanks. Blanks are ignored and a blank field
// reads as 0. False, value unchanged, when the field holds anything but an
// integer.
bool readFieldI(std::string_view record, std::size_t start, std::size_t w, int& value);
// The same for an Fw.0 field: any real the free-format reader takes, blanks
// ignored, a blank field 0.
bool readFieldF(std::string_view record, std::size_t start, std::size_t w, double& value);

}  // namespace textio
