// Form files: the text source of the dialog pages (TextFormFile) and the
// compiled file the form manager reads and writes (FormManagerFile).
//
// The compiled file is a direct-access file of 300-character records, each
// blank-padded and followed by a line end:
//   1          "Form manager file            (DO NOT EDIT)"
//   2          P (the number of "Eop" lines + 1) and 100, two 5-column integers
//   3 ...      the page index: entry i is (first record of page i, width of
//              page i), ten pairs of 5-column integers a record; entry P is an
//              end mark (the record after the last page line, width 0)
//   then       the page lines of all pages without the "Eop" lines, then "Eom"
// Pages keep their records for good: the write-back rewrites a page's lines in
// place, so the file holds the values entered last.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/page_scanner.h"

namespace IOTOOLSLIB {

inline constexpr int FormFileRecordLength = 300;
inline constexpr std::string_view FormFileHeader = "Form manager file            (DO NOT EDIT)";

// Compiles the source into the compiled file (replacing it whole).
void MAKEFORMFILE(std::string_view textFormFile, std::string_view formFile);
// Copies a compiled file record by record; status 0, or 1 when the
// destination cannot be opened or written (the user has been told).
void COPYFORMFILE(std::string_view source, std::string_view destination, int& status);

// A text as it may stand between a field's braces: cut or blank-padded to
// width, with "{" and "}" made "(" and ")" so that it cannot end the field
// early at the next layout.
std::string fieldTextForFile(std::string_view text, int width);
// The same filter without a width, for text pasted into a field.
std::string withoutBraces(std::string_view text);

// What the write-back puts into a page.
struct PageValues {
    // By brace field number j - 1: the text of a boxed field; nothing for a
    // static field (status -1 and -2), which is left as it stands.
    std::vector<std::optional<std::string>> fieldText;
    // By button number k - 1.
    std::vector<bool> buttonOn;
};

// Puts the values into the page lines in place and returns the numbers (from
// 1) of the lines that hold a written field or a button.
std::vector<int> writeBackLines(std::vector<std::string>& lines, const PageScan& scan,
                                const PageValues& values);

// An open compiled form file. Every failure to open or read it is fatal.
class FormManagerFile {
  public:
    struct IndexEntry {
        int firstRecord = 0, width = 0;
    };

    // Opens an existing compiled file for reading and writing, checks its
    // header and reads its page index.
    explicit FormManagerFile(std::string_view name);

    // P: the pages are 1 to P - 1.
    int pageEntries() const { return static_cast<int>(index_.size()); }
    // Entry i (from 1) of the page index.
    const IndexEntry& entry(int i) const { return index_.at(static_cast<std::size_t>(i - 1)); }

    std::string readRecord(int n);
    void writeRecord(int n, std::string_view text);
    // The records of a page, its line 1 first.
    std::vector<std::string> readPage(int page);
    // Writes the page's current field texts and button states into it: only
    // the records that hold a boxed field or a button are rewritten.
    void writeBackPage(int page, const PageScan& scan, const PageValues& values);
    // A page that the file does not hold is fatal.
    void checkPage(int page) const;

  private:

    std::string name_;  // as written, trailing blanks removed
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    int records_ = 0;  // whole records in the file
    std::vector<IndexEntry> index_;
};

// The form manager's way to its file: compiled from the source when it does
// not exist, then opened.
FormManagerFile openFormManagerFile(std::string_view formFile, std::string_view textFormFile);

}  // namespace IOTOOLSLIB
