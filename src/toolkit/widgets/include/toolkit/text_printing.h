// Printing a text file kept as a direct-access file of fixed-length records
// (the text viewer's scratch copy), one record a line in the small font.
//
// Files are known to the toolkit by number, as the callers open them: a
// caller connects its open file to a number with FILEUNITS::CONNECT.
#pragma once

#include <iosfwd>
#include <string_view>

namespace FILEUNITS {

enum class Access { Sequential, Direct };

struct Unit {
    std::istream* stream = nullptr;
    Access access = Access::Sequential;
};

// The file open under number unit; records of a direct-access file are read
// by number, each recordLength characters from (record - 1) x recordLength.
void CONNECT(int unit, std::istream& stream, Access access);
void DISCONNECT(int unit);
// The connected file, or nullptr when none is open under that number.
const Unit* INQUIRE(int unit);

}  // namespace FILEUNITS

// Prints records 1 to recordCount of the direct-access file open under unit,
// 80 lines a page of 115 small-font columns, at most 114 characters a line.
// Problems are shown in alerts; nothing is returned.
void MYPRINTTEXTFILE(int unit, int recordLength, int recordCount);
// A guard against reusing a file number: when a file is open under it, shows
// the text followed by the number in an alert and stops the program.
void CHECKOPENSTATUS(std::string_view text, int unit);
