// Free-format (list-directed) reading of text records.
//
// A read starts at the next record and takes its items in order, separated
// by blanks, commas or record ends; when a record holds too few items the read
// goes on into the following records; items left over on the last record are
// ignored. Two commas with nothing between them, or a comma opening the read,
// give a null item that leaves its target unchanged; "r*v" repeats v r times;
// "/" ends the read, leaving the remaining targets unchanged. Reals take the
// forms 12, -1.5, .5, 1.5E+02, 1.5D2 and the E-less three-digit exponent form
// 0.1234567-123. A CR before the LF is dropped.
#pragma once

#include <istream>
#include <span>
#include <string>
#include <variant>

namespace textio {

using FreeTarget = std::variant<int*, double*, std::string*>;

class FreeFormatReader {
  public:
    enum class Status { Ok, EndOfFile, BadItem };

    explicit FreeFormatReader(std::istream& in) : in_(in) {}

    // Longest record taken: text files of this system hold short records, and
    // a file that is one endless record (a device) must not fill the memory.
    static constexpr std::size_t MaxRecordLength = 1 << 20;

    // The next record whole, without its line end. False at the end of the
    // file, for a record longer than MaxRecordLength (recordTooLong() then
    // says so, and recordNumber() counts that record), and when the system
    // refuses the read (readError() then gives its error number: a folder
    // opened as a file, an I/O error). Nothing is read after either.
    bool readRecord(std::string& record);
    bool recordTooLong() const { return tooLong_; }
    int readError() const { return readError_; }

    // One free-format read into the targets; a record too long, or one the
    // system refuses to read, is a BadItem.
    Status read(std::span<const FreeTarget> targets);
    Status read(std::initializer_list<FreeTarget> targets) {
        return read(std::span<const FreeTarget>(targets.begin(), targets.size()));
    }

    // Number of the last record taken (1 for the first record of the file).
    int recordNumber() const { return recordNumber_; }

    // Parses one item as the reader does.
    static bool parseInteger(const std::string& token, int& value);
    static bool parseReal(const std::string& token, double& value);

  private:
    std::istream& in_;
    int recordNumber_ = 0;
    bool tooLong_ = false;
    int readError_ = 0;
};

// A free-format reader of a file whose every failure ends the read in the
// caller's way (a data file's readers): a record that is too long, whose items
// cannot be read or that the system refuses to read goes to unreadable, with
// its number and the system's error number (0 for none); a file that ends
// before a record goes to endOfFile, with the number of the record missing.
// Neither returns. A read of items that a record holds too few of goes on
// into the next records: when it then fails on a later record, unreadable
// names the record the read began on and, as ranOnTo, the one it failed on.
class RecordReader {
  public:
    explicit RecordReader(std::istream& in) : reader_(in) {}
    virtual ~RecordReader() = default;
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // The next record whole, without its line end.
    std::string record();
    // One free-format read into the targets.
    void items(std::initializer_list<FreeTarget> targets) {
        items(std::span<const FreeTarget>(targets.begin(), targets.size()));
    }
    void items(std::span<const FreeTarget> targets);
    // The number of the record last taken.
    int number() const { return reader_.recordNumber(); }

  protected:
    // ranOnTo is 0 unless a read of items failed past the record it began on.
    [[noreturn]] virtual void unreadable(int record, int error, int ranOnTo) = 0;
    [[noreturn]] virtual void endOfFile(int record) = 0;
    // The record the reader just failed on (too long, refused, or with items
    // that cannot be read) goes to unreadable; a read of items that began on
    // an earlier record (readStart) names that one.
    [[noreturn]] void unreadableRecord(int readStart = 0);

    FreeFormatReader reader_;

  private:
    // The end of the file before the next record goes to endOfFile.
    [[noreturn]] void missingRecord();
};

// What a data file's readers add to the record named when a read failed past
// it: "it holds too few items (the read went on to record N)".
std::string tooFewItems(int ranOnTo);

}  // namespace textio
