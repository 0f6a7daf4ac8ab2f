#include "textio/free_format.h"

#include <cctype>
#include <cerrno>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <ios>
#include <system_error>

namespace textio {

namespace {

// The system's error number behind a stream buffer's exception; EIO when it
// carries none.
int systemErrorOf(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const std::system_error*>(&failure);
        error != nullptr && error->code().category() != std::iostream_category() &&
        error->code().value() > 0)
        return error->code().value();
    return EIO;
}

}  // namespace

bool FreeFormatReader::readRecord(std::string& record) {
    record.clear();
    if (tooLong_ || readError_ != 0) return false;
    const std::istream::sentry ready(in_, true);
    if (!ready) return false;
    std::streambuf& in = *in_.rdbuf();
    for (;;) {
        int c = 0;
        try {
            c = in.sbumpc();
        } catch (const std::exception& failure) {
            // The buffer itself throws when the system refuses the read (a
            // folder, an I/O error): the record is not there, and the reason
            // is kept for the caller's message.
            readError_ = systemErrorOf(failure);
            in_.setstate(std::ios::badbit);
            record.clear();
            return false;
        }
        if (c == std::char_traits<char>::eof()) {
            in_.setstate(std::ios::eofbit);
            if (record.empty()) return false;
            break;  // a last record without its line end
        }
        if (c == '\n') break;
        if (record.size() == MaxRecordLength) {
            tooLong_ = true;
            ++recordNumber_;
            in_.setstate(std::ios::failbit);
            record.clear();
            return false;
        }
        record.push_back(static_cast<char>(c));
    }
    if (!record.empty() && record.back() == '\r') record.pop_back();
    ++recordNumber_;
    return true;
}

bool FreeFormatReader::parseInteger(const std::string& token, int& value) {
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (i == token.size()) return false;
    for (std::size_t j = i; j < token.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(token[j]))) return false;
    }
    errno = 0;
    const long long v = std::strtoll(token.c_str(), nullptr, 10);
    if (errno != 0 || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

bool FreeFormatReader::parseReal(const std::string& token, double& value) {
    // mantissa: [sign] digits [. digits] ; exponent: [E|D|e|d] [sign] digits, or sign digits
    std::string s;
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) s.push_back(token[i++]);
    bool digits = false;
    while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i]))) {
        s.push_back(token[i++]);
        digits = true;
    }
    if (i < token.size() && token[i] == '.') {
        s.push_back(token[i++]);
        while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i]))) {
            s.push_back(token[i++]);
            digits = true;
        }
    }
    if (!digits) return false;
    if (i < token.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(token[i])));
        if (c == 'E' || c == 'D' || c == 'Q') {
            ++i;
        } else if (c != '+' && c != '-') {
            return false;
        }
        s.push_back('e');
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) s.push_back(token[i++]);
        bool expDigits = false;
        while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i]))) {
            s.push_back(token[i++]);
            expDigits = true;
        }
        if (!expDigits || i != token.size()) return false;
    }
    // strtod raises the overflow flag, and the application traps it: an item
    // too large for a double must end as an unreadable item, not as a crash.
    const int traps = fegetexcept();
    fedisableexcept(traps);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    feclearexcept(FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT);
    feenableexcept(traps);
    if (end != s.c_str() + s.size() || std::isinf(v)) return false;
    value = v;  // underflow gives a denormal or zero, as strtod rounds
    return true;
}

FreeFormatReader::Status FreeFormatReader::read(std::span<const FreeTarget> targets) {
    std::size_t next = 0;
    std::string record;
    std::size_t pos = 0;
    bool haveRecord = false;
    bool afterComma = true;  // a comma opening the read gives a null item

    auto assign = [&](const std::string& token) -> bool {
        const FreeTarget& t = targets[next];
        if (auto* p = std::get_if<int*>(&t)) return parseInteger(token, **p);
        if (auto* p = std::get_if<double*>(&t)) return parseReal(token, **p);
        *std::get<std::string*>(t) = token;
        return true;
    };

    while (next < targets.size()) {
        if (!haveRecord || pos >= record.size()) {
            if (!readRecord(record))
                return tooLong_ || readError_ != 0 ? Status::BadItem : Status::EndOfFile;
            haveRecord = true;
            pos = 0;
            continue;
        }
        const char c = record[pos];
        if (c == ' ' || c == '\t') {
            ++pos;
            continue;
        }
        if (c == ',') {
            ++pos;
            if (afterComma) ++next;  // null item
            afterComma = true;
            continue;
        }
        if (c == '/') return Status::Ok;
        std::string token;
        if (c == '\'' || c == '"') {
            const char q = c;
            ++pos;
            while (pos < record.size() && record[pos] != q) token.push_back(record[pos++]);
            if (pos < record.size()) ++pos;
        } else {
            while (pos < record.size() && record[pos] != ' ' && record[pos] != ',' &&
                   record[pos] != '\t' && record[pos] != '/') {
                token.push_back(record[pos++]);
            }
        }
        afterComma = false;
        // r*v: v repeated r times; r* alone: r null items.
        const std::size_t star = token.find('*');
        int repeat = 1;
        if (star != std::string::npos && star > 0 && parseInteger(token.substr(0, star), repeat) &&
            repeat > 0) {
            const std::string value = token.substr(star + 1);
            for (int r = 0; r < repeat && next < targets.size(); ++r, ++next) {
                if (!value.empty() && !assign(value)) return Status::BadItem;
            }
            continue;
        }
        if (!assign(token)) return Status::BadItem;
        ++next;
    }
    return Status::Ok;
}

std::string RecordReader::record() {
    std::string text;
    if (!reader_.readRecord(text)) {
        if (reader_.recordTooLong() || reader_.readError() != 0) unreadableRecord();
        missingRecord();
    }
    return text;
}

void RecordReader::items(std::span<const FreeTarget> targets) {
    const int start = reader_.recordNumber() + 1;
    switch (reader_.read(targets)) {
        case FreeFormatReader::Status::Ok:
            return;
        case FreeFormatReader::Status::EndOfFile:
            missingRecord();
        case FreeFormatReader::Status::BadItem:
            unreadableRecord(start);
    }
}

// The handlers end the read; the read must never go on past one (the
// compiler cannot see that an override does not return).
void RecordReader::unreadableRecord(int readStart) {
    // A record too long counts, and is named itself; one the system refused
    // to read was not taken (and is named with the system's reason).
    const int error = reader_.readError();
    const int failed = reader_.recordNumber() + (error != 0 ? 1 : 0);
    if (error == 0 && !reader_.recordTooLong() && readStart > 0 && readStart < failed)
        unreadable(readStart, 0, failed);
    else
        unreadable(failed, error, 0);
    std::abort();
}

void RecordReader::missingRecord() {
    endOfFile(reader_.recordNumber() + 1);
    std::abort();
}

std::string tooFewItems(int ranOnTo) {
    return "it holds too few items (the read went on to record " + std::to_string(ranOnTo) + ")";
}

}  // namespace textio
