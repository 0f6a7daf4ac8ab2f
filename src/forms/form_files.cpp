// Form files: compiling the source, the compiled file's index and records,
// the write-back of a page and the copy of a compiled file.
#include "forms/form_files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "textio/replacing_file.h"
#include "toolkit/alerts.h"
#include "toolkit/status_line.h"

namespace IOTOOLSLIB {

using textio::hostPath;
using textio::padTo;
using textio::trimRight;

namespace {

// Record 1 of a compiled file must begin with this text, as the constructor checks.
constexpr std::string_view kHeaderKey = "Form manager file";
// Each index record holds ten pairs of 5-column fields (first record, width), 100 columns in all.
constexpr int kPairsPerIndexRecord = 10;
// Record n starts at byte (n - 1) * kStoredRecordLength in both readRecord and writeRecord.
constexpr long kStoredRecordLength = FormFileRecordLength + 1;  // with its line end

bool startsWith(std::string_view line, std::string_view word) {
    return line.substr(0, word.size()) == word;
}

int indexRecords(int entries) {
    // Ceiling division: 23 entries need 3 index records, 10 need 1, 11 need 2.
    return (entries + kPairsPerIndexRecord - 1) / kPairsPerIndexRecord;
}

// A 5-column integer of a record (blanks not counted; all blank is 0); false
// when it holds anything else.
bool readField5(std::string_view record, int field, int& value) {
    // Field f covers columns 5f to 5f+4. Blanks anywhere are skipped, so " 1 2 " reads as 12. A
    // sign is accepted only before any digit, so "1-2" is refused.
    const std::string_view text = record.substr(static_cast<std::size_t>(field) * 5, 5);
    int sign = 1, digits = 0;
    long v = 0;
    bool signAllowed = true;
    for (char c : text) {
        if (c == ' ') continue;
        if ((c == '-' || c == '+') && signAllowed) {
            sign = c == '-' ? -1 : 1;
        } else if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            ++digits;
        } else {
            return false;
        }
        signAllowed = false;
    }
    // An all-blank field never clears signAllowed and yields 0; a lone sign is refused.
    if (!signAllowed && digits == 0) return false;  // a sign alone
    value = static_cast<int>(sign * v);
    return true;
}

// The source lines up to and including the "Eom" line: cut at 300
// characters, a CR before the line end dropped. Nothing when the file ends
// (or cannot be read) before "Eom".
std::optional<std::vector<std::string>> readSourceLines(std::istream& in) {
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > static_cast<std::size_t>(FormFileRecordLength))
            line.resize(FormFileRecordLength);
        lines.push_back(line);
        // The Eom line itself is the last element returned.
        if (startsWith(line, "Eom")) return lines;
    }
    return std::nullopt;
}

void writeStoredRecord(std::ostream& out, std::string_view text) {
    out << padTo(text, FormFileRecordLength) << '\n';
}

}  // namespace

std::string withoutBraces(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '{', '(');
    std::replace(out.begin(), out.end(), '}', ')');
    return out;
}

// A negative width is treated as 0.
std::string fieldTextForFile(std::string_view text, int width) {
    return withoutBraces(padTo(text, static_cast<std::size_t>(std::max(width, 0))));
}

// Compiled layout: record 1 is the header, record 2 holds the entry count and 100, then the index
// records, then every source line except the Eop lines, Eom included.
void MAKEFORMFILE(std::string_view textFormFile, std::string_view formFile) {
    std::ifstream source(hostPath(textFormFile), std::ios::binary);
    if (!source)
        FATAL_ERROR("f-makeFormFile/Unable to open text form file: " +
                    std::string(trimRight(textFormFile)));
    // Held in an optional so that it can be destroyed before FATAL_ERROR on a missing Eom.
    std::optional<textio::ReplacingFile> target(std::in_place, hostPath(formFile));
    if (!target->good())
        FATAL_ERROR("f-makeFormFile/Unable to open form file: " + std::string(trimRight(formFile)));
    int progress = -1;
    MESSAGE("Making form file: " + std::string(trimRight(formFile)), progress);

    const std::optional<std::vector<std::string>> lines = readSourceLines(source);
    if (!lines) {
        target.reset();  // leaves no half-made file behind
        FATAL_ERROR("f-makeFormFile/Did not find Eom terminator in text file");
    }
    // One entry per Eop line plus one. The last entry marks where the lines after the final Eop
    // begin, and bounds the page before it.
    const int entries =
        1 + static_cast<int>(std::count_if(lines->begin(), lines->end() - 1,
                                           [](const auto& l) { return startsWith(l, "Eop"); }));

    // The index, first in page lines counted from 1, then in records.
    std::vector<FormManagerFile::IndexEntry> index(static_cast<std::size_t>(entries));
    index[0].firstRecord = 1;
    int pageLines = 0, widest = 0;
    std::size_t page = 0;
    // Trace of source A, B, Eop, C, Eom: entries 2, index[0] first 1, the Eop makes index[1] first
    // 3, and adding 2 + 1 gives records 4 and 6. Page 1 is then records 4 and 5 (A, B).
    for (auto line = lines->begin(); line != lines->end() - 1; ++line) {
        // The Eop line's own trimmed length also counts toward the width of the page it ends.
        widest = std::max(widest, static_cast<int>(trimRight(*line).size()));
        if (startsWith(*line, "Eop")) {
            index[page].width = widest;
            index[++page].firstRecord = pageLines + 1;
            widest = 0;
        } else {
            ++pageLines;
        }
    }
    // The final entry bounds the last page and has width 0.
    index.back().width = 0;
    for (auto& entry : index) entry.firstRecord += 2 + indexRecords(entries);

    std::ofstream& out = target->stream();
    writeStoredRecord(out, FormFileHeader);
    writeStoredRecord(out, textio::fieldI(entries, 5) + textio::fieldI(100, 5));
    // Ten (first record, width) pairs per record, the last record holding the remainder.
    for (std::size_t first = 0; first < index.size(); first += kPairsPerIndexRecord) {
        std::string record;
        for (std::size_t i = first; i < std::min(index.size(), first + kPairsPerIndexRecord); ++i)
            record += textio::fieldI(index[i].firstRecord, 5) + textio::fieldI(index[i].width, 5);
        writeStoredRecord(out, record);
    }
    for (const std::string& line : *lines)
        if (!startsWith(line, "Eop")) writeStoredRecord(out, line);
    // A failed commit is fatal with the same message as a failed open.
    if (!target->commit())
        FATAL_ERROR("f-makeFormFile/Unable to open form file: " + std::string(trimRight(formFile)));
}

void COPYFORMFILE(std::string_view source, std::string_view destination, int& status) {
    status = 0;
    std::ifstream in(hostPath(source), std::ios::binary);
    if (!in)
        FATAL_ERROR("f-copyFormFile/Unable to open form file: " + std::string(trimRight(source)));
    const std::string refused =
        "The system has refused permission to open the resource file \"" +
        std::string(trimRight(destination)) +
        "\" with READ and WRITE access.&Check your folder file permissions.";
    // Opened for reading and writing without truncating, so that a copy onto
    // itself loses nothing.
    const std::string to = hostPath(destination);
    std::FILE* out = std::fopen(to.c_str(), "r+b");
    if (out == nullptr) out = std::fopen(to.c_str(), "w+b");
    if (out == nullptr) {
        ALERTDIALOG(refused);
        status = 1;
        return;
    }
    std::string record(static_cast<std::size_t>(kStoredRecordLength), ' ');
    // Only whole stored records are copied; a trailing part shorter than one record, such as a
    // last record without its line end, is not written.
    while (in.read(record.data(), kStoredRecordLength)) {
        if (std::fwrite(record.data(), 1, record.size(), out) != record.size()) {
            ALERTDIALOG(refused);
            status = 1;
            break;
        }
    }
    // A failed close is reported only when no write failure has already been reported.
    if (std::fclose(out) != 0 && status == 0) {
        ALERTDIALOG(refused);
        status = 1;
    }
}

// Applies a page's field texts and button states to its lines and returns the numbers of the lines
// changed. Consecutive markers on one line are recorded once.
std::vector<int> writeBackLines(std::vector<std::string>& lines, const PageScan& scan,
                                const PageValues& values) {
    std::vector<int> written;
    for (const PageMarker& marker : scan.markers) {
        // Markers on lines outside the page are ignored.
        if (marker.line < 1 || marker.line > static_cast<int>(lines.size())) continue;
        std::string& line = lines[static_cast<std::size_t>(marker.line - 1)];
        const std::size_t n = static_cast<std::size_t>(marker.number - 1);
        if (marker.kind == MarkerKind::TextField) {
            // A field with no value leaves its text on the line unchanged.
            if (n >= values.fieldText.size() || !values.fieldText[n]) continue;
            // The line must reach the closing brace at column endColumn + 1. The replace starts at
            // 0-based index column, which is the 1-based column just after the opening brace.
            if (static_cast<int>(line.size()) < marker.endColumn + 1) continue;
            line.replace(static_cast<std::size_t>(marker.column), marker.width,
                         fieldTextForFile(*values.fieldText[n], marker.width));
        } else if (marker.kind == MarkerKind::Button) {
            if (n >= values.buttonOn.size()) continue;
            // A button's 1-based column becomes 'B' when on and 'b' when off.
            line[static_cast<std::size_t>(marker.column - 1)] = values.buttonOn[n] ? 'B' : 'b';
        } else {
            continue;
        }
        if (written.empty() || written.back() != marker.line) written.push_back(marker.line);
    }
    return written;
}

FormManagerFile::FormManagerFile(std::string_view name) : name_(trimRight(name)) {
    const std::string path = hostPath(name);
    file_.reset(std::fopen(path.c_str(), "r+b"));
    if (!file_) {
        const int error = errno;
        FATAL_ERROR("f-formManager/Failed to open form file: \"" + path +
                    "\": " + textio::systemReason(error));
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The last record may lack its line end.
    records_ =
        ec ? 0
           : static_cast<int>(std::min<std::uintmax_t>((size + 1) / kStoredRecordLength, 1 << 30));

    const std::string header = records_ >= 1 ? readRecord(1) : std::string();
    if (!startsWith(header, kHeaderKey))
        FATAL_ERROR("f-pageScan/Invalid header for form manager file");

    const std::string bad = "f-pageScan/Invalid page index in form manager file: " + name_;
    int entries = 0;
    // The entry count must be at least 1 and its index records must fit within the file.
    if (records_ < 2 || !readField5(readRecord(2), 0, entries) || entries < 1 ||
        2 + indexRecords(entries) > records_)
        FATAL_ERROR(bad);
    const int firstPageRecord = 3 + indexRecords(entries);
    index_.resize(static_cast<std::size_t>(entries));
    std::string record;
    for (int i = 0; i < entries; ++i) {
        // Entry i is pair i % 10 of record 3 + i / 10, so a new index record is read every ten
        // entries.
        if (i % kPairsPerIndexRecord == 0) record = readRecord(3 + i / kPairsPerIndexRecord);
        IndexEntry& e = index_[static_cast<std::size_t>(i)];
        const int pair = 2 * (i % kPairsPerIndexRecord);
        // First records must lie after the index, may be one past the last record (for the closing
        // entry) and never decrease; widths run from 0 to the record length.
        if (!readField5(record, pair, e.firstRecord) || !readField5(record, pair + 1, e.width) ||
            e.firstRecord < firstPageRecord || e.firstRecord > records_ + 1 ||
            (i > 0 && e.firstRecord < index_[static_cast<std::size_t>(i - 1)].firstRecord) ||
            e.width < 0 || e.width > FormFileRecordLength)
            FATAL_ERROR(bad);
    }
}

std::string FormManagerFile::readRecord(int n) {
    std::string record(FormFileRecordLength, ' ');
    // Only the record's text is read, not its line end; any failure is fatal.
    if (n < 1 || n > records_ ||
        std::fseek(file_.get(), (n - 1) * kStoredRecordLength, SEEK_SET) != 0 ||
        std::fread(record.data(), 1, record.size(), file_.get()) != record.size())
        FATAL_ERROR("f-pageScan/Cannot read record" + textio::fieldI(n, 6) +
                    " of form manager file: " + name_);
    return record;
}

void FormManagerFile::writeRecord(int n, std::string_view text) {
    // The line end is rewritten with the record so that later records keep their offsets.
    const std::string record = padTo(text, FormFileRecordLength) + '\n';
    if (n < 1 || n > records_ ||
        std::fseek(file_.get(), (n - 1) * kStoredRecordLength, SEEK_SET) != 0 ||
        std::fwrite(record.data(), 1, record.size(), file_.get()) != record.size() ||
        std::fflush(file_.get()) != 0)
        FATAL_ERROR("f-formManager/Failed to write form file: \"" + name_ + "\"");
}

void FormManagerFile::checkPage(int page) const {
    // A page is valid only when an entry follows it to bound its last record.
    if (page < 1 || page >= pageEntries())
        FATAL_ERROR("f-formManager/Invalid page number accessed from form file: " + name_);
}

std::vector<std::string> FormManagerFile::readPage(int page) {
    checkPage(page);
    std::vector<std::string> lines;
    // The records from this page's first record up to the next entry's first record; equal first
    // records give an empty page.
    for (int n = entry(page).firstRecord; n < entry(page + 1).firstRecord; ++n)
        lines.push_back(readRecord(n));
    return lines;
}

void FormManagerFile::writeBackPage(int page, const PageScan& scan, const PageValues& values) {
    std::vector<std::string> lines = readPage(page);
    // Only the changed lines are rewritten, each at record first + line - 1.
    for (int line : writeBackLines(lines, scan, values))
        writeRecord(entry(page).firstRecord + line - 1, lines[static_cast<std::size_t>(line - 1)]);
}

FormManagerFile openFormManagerFile(std::string_view formFile, std::string_view textFormFile) {
    std::error_code ec;
    // A missing compiled file is built from its text source, unless that source is named "Null".
    if (!std::filesystem::exists(hostPath(formFile), ec)) {
        // No source to compile it from: the program was started away from its
        // own folder, where its files are looked for.
        if (trimRight(textFormFile) == "Null") {
            // The exists() error is reported when there is one; otherwise the file is reported as
            // not found.
            const int error = ec ? ec.value() : ENOENT;
            std::error_code ignored;
            FATAL_ERROR("f-makeFormFile/Unable to open form file: " + hostPath(formFile) + ": " +
                        textio::systemReason(error) + "&It is looked for in the current folder " +
                        std::filesystem::current_path(ignored).string() +
                        ": start the program from its own folder.");
        }
        MAKEFORMFILE(textFormFile, formFile);
    }
    return FormManagerFile(formFile);
}

}  // namespace IOTOOLSLIB
