/*
 * Writes and reads Fortran-style fixed-format fields. The field functions render one value in I,
 * F, E, G or A form right-aligned in w columns; a value that doesn't fit becomes asterisks and is
 * counted. format parses a format string into a tree of Nodes with Parser, and Writer walks the
 * tree, taking items in order. When items remain after the list ends, format starts a new line and
 * resumes at the last top-level group. readFieldI and readFieldF parse a column range of a record
 * after dropping its blanks.
 */
#include "textio/fixed_format.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "textio/free_format.h"

namespace textio {

namespace {

// Counts fields written as asterisks since the last resetOverflowedFields. It is shared by all
// threads and read with overflowedFields.
std::atomic<int> overflowCount{0};

std::string stars(int w) {
    overflowCount.fetch_add(1, std::memory_order_relaxed);
    // A negative width gives an empty field but still counts.
    return std::string(static_cast<std::size_t>(std::max(w, 0)), '*');
}

std::string rightAlign(const std::string& s, int w) {
    // Text that is too long fills all w columns with asterisks instead of widening the record.
    if (static_cast<int>(s.size()) > w) return stars(w);
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// NaN and infinity as a Fortran run time writes them, or asterisks.
std::string nonFinite(double v, int w) {
    if (std::isnan(v)) return rightAlign("NaN", w);
    const std::string sign = v < 0 ? "-" : "";
    // Infinity in full needs 8 columns plus the sign; narrower fields get Inf, then asterisks. So
    // -inf gives '-Infinity' in w 9, ' -Inf' in w 5 and '***' in w 3.
    if (static_cast<int>(sign.size()) + 8 <= w) return rightAlign(sign + "Infinity", w);
    return rightAlign(sign + "Inf", w);
}

// This drops the minus from a value that rounds to zero: -0.004 in F5.2 gives ' 0.00'.
bool allZeroDigits(const std::string& s) {
    for (char c : s) {
        if (c >= '1' && c <= '9') return false;
    }
    return true;
}

// Digits of |v| rounded to n significant digits and the decimal exponent of
// the leading digit: |v| ~ d.ddd x 10^exp10. Zero gives n zeros and exponent 0.
void significantDigits(double v, int n, std::string& digits, int& exp10) {
    if (v == 0.0) {
        digits.assign(static_cast<std::size_t>(n), '0');
        exp10 = 0;
        return;
    }
    char buf[64];
    // printf in scientific form with n-1 decimals rounds to n significant digits, and rounding can
    // move the exponent. 0.0996 with n 2 gives 1.0e-01, so digits are '10' and exp10 is -1.
    std::snprintf(buf, sizeof buf, "%.*e", n - 1, std::fabs(v));
    digits.clear();
    const char* p = buf;
    for (; *p != 'e'; ++p) {
        if (std::isdigit(static_cast<unsigned char>(*p))) digits.push_back(*p);
    }
    exp10 = std::atoi(p + 1);
}

}  // namespace

int overflowedFields() {
    return overflowCount.load(std::memory_order_relaxed);
}

void resetOverflowedFields() {
    overflowCount.store(0, std::memory_order_relaxed);
}

std::string fieldI(std::int64_t v, int w, int m) {
    // Zero with m 0 prints no digits, which leaves a blank field. A negative's magnitude is
    // computed as -(v+1)+1 in unsigned, so INT64_MIN does not overflow: -5 gives 4 + 1 = 5.
    std::string digits = v == 0 && m == 0 ? "" : std::to_string(v < 0 ? -(v + 1) + 1ULL : v + 0ULL);
    // m pads with leading zeros: I6.3 of 7 gives '   007', and of -7 gives '  -007'.
    if (static_cast<int>(digits.size()) < m)
        digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
    if (v < 0) digits.insert(0, "-");
    return rightAlign(digits, w);
}

std::string fieldF(double v, int w, int d) {
    if (!std::isfinite(v)) return nonFinite(v, w);
    char buf[400];
    // The magnitude is formatted alone; the sign is added afterwards, only when a nonzero digit
    // survives rounding.
    std::snprintf(buf, sizeof buf, "%.*f", d, std::fabs(v));
    std::string s = buf;
    // With d 0 the point is still written: 3.0 in F4.0 gives '  3.'.
    if (d == 0) s += '.';
    const bool negative = v < 0 && !allZeroDigits(s);
    std::string out = (negative ? "-" : "") + s;
    // A value below one sheds its leading zero when the field is one column short. 0.5 in F3.2
    // gives '.50' instead of asterisks.
    if (static_cast<int>(out.size()) > w && s.rfind("0.", 0) == 0) {
        out = (negative ? "-" : "") + s.substr(1);  // the optional leading zero goes first
    }
    return rightAlign(out, w);
}

void appendFieldE(std::string& out, double v, int w, int d) {
    if (!std::isfinite(v)) {
        out += nonFinite(v, w);
        return;
    }
    if (d < 1) throw std::logic_error("textio: Ew.d needs d >= 1");
    // The mantissa's digits straight from to_chars (the exact binary value
    // rounded as printf rounds it), without a string per field: the sample
    // files write hundreds of thousands of them.
    char buf[512];
    char digits[400];
    int e = 0;
    if (v == 0.0) {
        if (d > static_cast<int>(sizeof digits)) throw std::logic_error("textio: Ew.d too long");
        // Zero gives d zeros and exponent 0: 0.0 in E10.3 gives ' 0.000E+00'.
        std::fill(digits, digits + d, '0');
    } else {
        // Precision d-1 in scientific form gives d significant digits as d.ddd. The point is
        // skipped and the exponent raised by one for the 0.ddd mantissa. So 1234.5 in E10.3 gives
        // digits 123 and exponent 4, written ' 0.123E+04'.
        const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(v),
                                          std::chars_format::scientific, d - 1);
        if (result.ec != std::errc{} || d > static_cast<int>(sizeof digits))
            throw std::logic_error("textio: Ew.d too long");
        const char* p = buf;
        int k = 0;
        for (; *p != 'e'; ++p)
            if (*p != '.') digits[k++] = *p;
        int exp10 = 0;
        // from_chars does not accept a leading '+', so it is stepped over.
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), result.ptr, exp10);
        e = exp10 + 1;  // mantissa 0.ddd
    }
    const int ae = std::abs(e);
    // An exponent beyond three digits can't be written in any form.
    if (ae > 999) {
        out += stars(w);
        return;
    }
    // A nonzero value never rounds to all-zero digits, so only its sign matters.
    const bool negative = v < 0;
    // sign, "0.", the digits, then "E", sign and two digits or sign and three.
    int length = (negative ? 1 : 0) + 2 + d + 4;
    bool leadingZero = true;
    // -1234.5 in E10.3 needs all 10 columns; in E9.3 the zero goes, giving '-.123E+04'.
    if (length > w) {
        leadingZero = false;  // the optional leading zero goes first
        --length;
    }
    if (length > w) {
        out += stars(w);
        return;
    }
    // Built whole, then appended once.
    char field[sizeof digits + 8];
    int k = 0;
    if (negative) field[k++] = '-';
    if (leadingZero) field[k++] = '0';
    field[k++] = '.';
    std::copy(digits, digits + d, field + k);
    k += d;
    // Up to 99 the exponent is written as E and two digits. From 100 to 999 a third digit replaces
    // the E: 1e-200 in E11.4 gives ' 0.1000-199'.
    if (ae <= 99) {
        field[k++] = 'E';
        field[k++] = e < 0 ? '-' : '+';
    } else {
        field[k++] = e < 0 ? '-' : '+';
        field[k++] = static_cast<char>('0' + ae / 100);
    }
    field[k++] = static_cast<char>('0' + ae / 10 % 10);
    field[k++] = static_cast<char>('0' + ae % 10);
    // length never exceeds w here, so the padding is never negative.
    out.append(static_cast<std::size_t>(w - length), ' ');
    out.append(field, static_cast<std::size_t>(k));
}

std::string fieldE(double v, int w, int d) {
    std::string out;
    appendFieldE(out, v, w, d);
    return out;
}

std::string fieldG(double v, int w, int d) {
    if (!std::isfinite(v)) return nonFinite(v, w);
    // Below 5 columns there is no room for the four trailing blanks of the fixed form, so E is
    // used.
    if (w < 5) return fieldE(v, w, d);
    // Zero takes the fixed form with d-1 decimals: 0.0 in G10.3 gives '  0.00    '.
    if (v == 0.0) return fieldF(v, w - 4, std::max(d - 1, 0)) + "    ";
    std::string digits;
    int exp10 = 0;
    significantDigits(v, d, digits, exp10);
    // Fixed form when the value rounded to d significant digits lies in [0.1, 10^d).
    if (exp10 >= -1 && exp10 <= d - 1) {
        const int s = exp10 + 1;  // digits before the point
        return fieldF(v, w - 4, d - s) + "    ";
    }
    return fieldE(v, w, d);
}

std::string fieldA(std::string_view text, int w) {
    if (static_cast<int>(text.size()) >= w)
        return std::string(text.substr(0, static_cast<std::size_t>(w)));
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + std::string(text);
}

namespace {

// One format item. A Group holds children and a repeat count, and a Data item a letter, width and
// decimals. A Literal holds its text with doubled quotes already reduced, and Blanks keeps its
// count in w.
struct Node {
    enum Kind { Data, Literal, Blanks, Slash, Group } kind = Data;
    char letter = 0;  // I F E G A for Data
    int w = -1;       // -1: no width (A alone)
    int d = -1;       // decimals, or m of Iw.m
    // Set from a leading count, as in 3I5 or 2(...); X uses its count as a width instead.
    int repeat = 1;
    std::string literal;
    std::vector<Node> children;
};

class Parser {
  public:
    explicit Parser(std::string_view f) : f_(f) {}

    std::vector<Node> parseAll() {
        skipBlanks();
        std::vector<Node> nodes;
        // The format is unwrapped only when its opening parenthesis matches the last non-blank
        // character. So '(I5),(F8.2)' stays a list of two groups, and reversion resumes at the
        // second.
        if (pos_ < f_.size() && f_[pos_] == '(') {
            // The whole format in parentheses: its inside is the top level.
            const std::size_t close = matchingParen(pos_);
            if (close == f_.size() - 1 || trailingBlank(close + 1)) {
                ++pos_;
                nodes = parseList(')');
                ++pos_;
                return nodes;
            }
        }
        nodes = parseList('\0');
        return nodes;
    }

  private:
    bool trailingBlank(std::size_t from) const {
        for (std::size_t i = from; i < f_.size(); ++i) {
            if (f_[i] != ' ') return false;
        }
        return true;
    }

    std::size_t matchingParen(std::size_t open) const {
        int depth = 0;
        bool quoted = false;
        char quote = 0;
        // Quotes hide parentheses inside literals; a doubled quote closes and reopens the literal,
        // which leaves the count unchanged.
        for (std::size_t i = open; i < f_.size(); ++i) {
            const char c = f_[i];
            if (quoted) {
                if (c == quote) quoted = false;
                continue;
            }
            if (c == '\'' || c == '"') {
                quoted = true;
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return i;
            }
        }
        fail("unbalanced parentheses");
    }

    [[noreturn]] void fail(const char* what) const {
        throw std::logic_error(std::string("textio: bad format \"") + std::string(f_) +
                               "\": " + what);
    }

    void skipBlanks() {
        while (pos_ < f_.size() && f_[pos_] == ' ') ++pos_;
    }

    int number() {
        int v = 0;
        bool any = false;
        while (pos_ < f_.size() && std::isdigit(static_cast<unsigned char>(f_[pos_]))) {
            v = v * 10 + (f_[pos_++] - '0');
            any = true;
        }
        // -1 when no digit is present, so callers can tell an absent count or width from 0.
        return any ? v : -1;
    }

    std::vector<Node> parseList(char end) {
        std::vector<Node> nodes;
        for (;;) {
            skipBlanks();
            if (pos_ >= f_.size()) {
                if (end != '\0') fail("missing )");
                return nodes;
            }
            const char c = f_[pos_];
            // The closing character is left for the caller to step over.
            if (c == end) return nodes;
            // Commas only separate and may be repeated or trailing; '/' needs none around it.
            if (c == ',') {
                ++pos_;
                continue;
            }
            nodes.push_back(parseItem());
        }
    }

    Node parseItem() {
        Node n;
        if (f_[pos_] == '/') {
            ++pos_;
            n.kind = Node::Slash;
            return n;
        }
        if (f_[pos_] == '\'' || f_[pos_] == '"') {
            const char q = f_[pos_++];
            n.kind = Node::Literal;
            for (;;) {
                if (pos_ >= f_.size()) fail("unterminated literal");
                if (f_[pos_] == q) {
                    if (pos_ + 1 < f_.size() && f_[pos_ + 1] == q) {  // doubled quote
                        n.literal.push_back(q);
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                n.literal.push_back(f_[pos_++]);
            }
            return n;
        }
        // The count is optional, and blanks may follow it: '3 I5' reads as 3I5.
        const int count = number();
        skipBlanks();
        if (pos_ >= f_.size()) fail("count without descriptor");
        // Descriptor letters are accepted in either case.
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(f_[pos_])));
        if (c == '(') {
            const std::size_t start = pos_++;
            (void)start;
            n.kind = Node::Group;
            n.children = parseList(')');
            ++pos_;
            n.repeat = count < 0 ? 1 : count;
            return n;
        }
        ++pos_;
        if (c == 'X') {
            n.kind = Node::Blanks;
            // X without a count writes one blank.
            n.w = count < 0 ? 1 : count;
            return n;
        }
        if (c != 'I' && c != 'F' && c != 'E' && c != 'G' && c != 'A') fail("unknown descriptor");
        n.kind = Node::Data;
        n.letter = c;
        n.repeat = count < 0 ? 1 : count;
        n.w = number();
        if (pos_ < f_.size() && f_[pos_] == '.') {
            ++pos_;
            n.d = number();
        }
        // Only A may go without a width, and then its text is written whole.
        if (c != 'A' && n.w < 0) fail("field without width");
        if ((c == 'F' || c == 'E' || c == 'G') && n.d < 0) fail("real field without decimals");
        return n;
    }

    std::string_view f_;
    std::size_t pos_ = 0;
};

// Walks the nodes left to right, appending to out_ and taking the next item for each data field.
// next_ survives across passes, so reversion continues with the following items.
class Writer {
  public:
    explicit Writer(std::span<const Item> items) : items_(items) {}

    // False when the items ran out before a field that needed one.
    bool run(const std::vector<Node>& nodes, std::size_t from) {
        for (std::size_t i = from; i < nodes.size(); ++i) {
            const Node& n = nodes[i];
            for (int r = 0; r < n.repeat; ++r) {
                switch (n.kind) {
                    case Node::Data:
                        // Running out of items ends the whole walk at the first data field that
                        // needs one, so literals after the last used field are not written.
                        if (next_ >= items_.size()) return false;
                        field(n, items_[next_++]);
                        // format checks this after each pass to catch a pass that took no items.
                        ++fieldsThisPass_;
                        break;
                    case Node::Literal:
                        out_ += n.literal;
                        break;
                    case Node::Blanks:
                        out_.append(static_cast<std::size_t>(n.w), ' ');
                        break;
                    case Node::Slash:
                        out_ += '\n';
                        break;
                    case Node::Group:
                        // A group that runs out of items ends the enclosing walk too.
                        if (!run(n.children, 0)) return false;
                        break;
                }
            }
        }
        return true;
    }

    bool itemsLeft() const { return next_ < items_.size(); }
    std::string& out() { return out_; }
    int fieldsThisPass_ = 0;

  private:
    static double asReal(const Item& item) {
        // Integers may fill real fields as doubles; texts may not.
        if (const auto* v = std::get_if<double>(&item.value())) return *v;
        if (const auto* v = std::get_if<std::int64_t>(&item.value()))
            return static_cast<double>(*v);
        throw std::logic_error("textio: text given to a numeric field");
    }

    void field(const Node& n, const Item& item) {
        switch (n.letter) {
            case 'I': {
                const auto* v = std::get_if<std::int64_t>(&item.value());
                if (v == nullptr) throw std::logic_error("textio: I field needs an integer");
                // Iw without .m means at least one digit, so 0 prints as '0'.
                out_ += fieldI(*v, n.w, n.d < 0 ? 1 : n.d);
                return;
            }
            case 'F':
                out_ += fieldF(asReal(item), n.w, n.d);
                return;
            case 'E':
                out_ += fieldE(asReal(item), n.w, n.d);
                return;
            case 'G':
                out_ += fieldG(asReal(item), n.w, n.d);
                return;
            case 'A': {
                const auto* v = std::get_if<std::string_view>(&item.value());
                if (v == nullptr) throw std::logic_error("textio: A field needs a text");
                out_ += n.w < 0 ? std::string(*v) : fieldA(*v, n.w);
                return;
            }
            default:
                throw std::logic_error("textio: unknown field");
        }
    }

    std::span<const Item> items_;
    std::size_t next_ = 0;
    std::string out_;
};

}  // namespace

std::string format(std::string_view fmt, std::span<const Item> items) {
    const std::vector<Node> nodes = Parser(fmt).parseAll();
    std::size_t reversionPoint = 0;
    // The reversion point is the last top-level group, or the start when there is none. With '(A,
    // 2(I3))' extra items repeat 2(I3) on new lines; with 'I3' each line takes one item.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].kind == Node::Group) reversionPoint = i;
    }
    Writer writer(items);
    std::size_t from = 0;
    for (;;) {
        writer.fieldsThisPass_ = 0;
        // The loop stops when items ran out mid-pass or none are left after a pass; otherwise a
        // new record begins.
        if (!writer.run(nodes, from) || !writer.itemsLeft()) break;
        // A pass with no data field would leave the same items forever, so it throws instead.
        if (writer.fieldsThisPass_ == 0)
            throw std::logic_error("textio: items left but no field to take them");
        // Records are joined by newlines with none after the last; writeRecord adds that one.
        writer.out() += '\n';
        from = reversionPoint;
    }
    return std::move(writer.out());
}

std::string format(std::string_view fmt, std::initializer_list<Item> items) {
    return format(fmt, std::span<const Item>(items.begin(), items.size()));
}

void writeRecord(std::ostream& out, std::string_view fmt, std::span<const Item> items) {
    out << format(fmt, items) << '\n';
}

void writeRecord(std::ostream& out, std::string_view fmt, std::initializer_list<Item> items) {
    writeRecord(out, fmt, std::span<const Item>(items.begin(), items.size()));
}

namespace {

// The field's characters without its blanks (columns past the record's end
// are blanks).
std::string packedField(std::string_view record, std::size_t start, std::size_t w) {
    std::string packed;
    // A start past the record's end gives an empty field, and substr cuts w at the record's end.
    if (start < record.size()) {
        for (char c : record.substr(start, w)) {
            if (c != ' ') packed.push_back(c);
        }
    }
    return packed;
}

}  // namespace

bool readFieldI(std::string_view record, std::size_t start, std::size_t w, int& value) {
    const std::string digits = packedField(record, start, w);
    // A field of only blanks, or one past the record's end, reads as 0 and succeeds. Blanks inside
    // are dropped, so ' 1 2' in I4 is parsed as '12'.
    if (digits.empty()) {
        value = 0;
        return true;
    }
    return FreeFormatReader::parseInteger(digits, value);
}

bool readFieldF(std::string_view record, std::size_t start, std::size_t w, double& value) {
    const std::string packed = packedField(record, start, w);
    // Blank fields read as 0.0, and inner blanks are dropped before parsing, as for I.
    if (packed.empty()) {
        value = 0.0;
        return true;
    }
    return FreeFormatReader::parseReal(packed, value);
}

}  // namespace textio
