// ReadVersion: the version that the build wrote into a program file.
//
// The version is an ELF note (owner "VOMBRA", type 1, two 32-bit words in the
// file's byte order: major << 16 | minor, build << 16 | revision) in an
// allocated note section, so it lies in a PT_NOTE segment. We find it through
// the program headers, which strip keeps and every program file has; of the
// section table only its extent is checked.
//
// A file is untrusted input. Every offset and size read from it is checked
// against the file's size before it is used; a file that fails any check is
// treated as one without the note, and the caller's text and length are left
// as they were.

#include "pellix/read_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "textio/host_path.h"

namespace pellix::detail {
namespace {

constexpr std::uint32_t PtNote = 4;
constexpr std::uint32_t VersionNoteType = 1;
constexpr char VersionNoteOwner[] = "VOMBRA";  // compared with its NUL
constexpr std::size_t TextCapacity = 32;       // the caller's buffer, NUL included
// Note segments hold a few dozen bytes; a larger one is not worth reading.
constexpr std::uint64_t MaxNoteSegment = 1u << 20;

struct FileVersion {
    std::uint32_t high;  // major << 16 | minor
    std::uint32_t low;   // build << 16 | revision
};

// An open regular file with its size; closes itself.
class InputFile {
  public:
    explicit InputFile(const std::string& path) {
        // O_NONBLOCK: opening a FIFO must not wait for a writer.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat status {};
        if (fd_ >= 0 && (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))) close();
        if (fd_ >= 0) size_ = static_cast<std::uint64_t>(status.st_size);
    }
    ~InputFile() { close(); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }

    // Reads count bytes at offset; false unless all of them lie in the file.
    bool read(std::uint64_t offset, std::uint64_t count, unsigned char* out) const {
        if (offset > size_ || count > size_ - offset) return false;
        std::uint64_t done = 0;
        while (done < count) {
            const ssize_t got =
                ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
            if (got <= 0) return false;
            done += static_cast<std::uint64_t>(got);
        }
        return true;
    }

  private:
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// An unsigned integer of `bytes` bytes in the file's byte order.
std::uint64_t decode(const unsigned char* p, int bytes, bool bigEndian) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const unsigned char byte = bigEndian ? p[i] : p[bytes - 1 - i];
        value = (value << 8) | byte;
    }
    return value;
}

enum class Walk { Found, NotHere, Damaged };

// Walks the notes of one PT_NOTE segment. The name and the descriptor each
// start on a multiple of 4 from the segment's start, or of 8 in a segment
// aligned to 8 (as the GNU property note is).
Walk findVersionNote(const std::vector<unsigned char>& notes, std::uint64_t alignment,
                     bool bigEndian, FileVersion& version) {
    const std::uint64_t step = alignment == 8 ? 8 : 4;
    const std::uint64_t size = notes.size();
    // The next multiple of step at or after pos + extent, or size + 1 when that
    // lies past the segment (so that no sum can wrap).
    const auto advance = [step, size](std::uint64_t pos, std::uint64_t extent) {
        if (extent > size - pos) return size + 1;
        const std::uint64_t end = pos + extent;
        return std::min(size, (end + step - 1) / step * step);
    };
    std::uint64_t pos = 0;
    while (pos < size) {
        if (size - pos < 12) return Walk::Damaged;
        const unsigned char* header = notes.data() + pos;
        const std::uint64_t nameSize = decode(header, 4, bigEndian);
        const std::uint64_t descSize = decode(header + 4, 4, bigEndian);
        const std::uint64_t type = decode(header + 8, 4, bigEndian);
        const std::uint64_t nameStart = pos + 12;
        const std::uint64_t descStart = advance(nameStart, nameSize);
        if (descStart > size) return Walk::Damaged;
        const std::uint64_t next = advance(descStart, descSize);
        if (next > size) return Walk::Damaged;

        if (type == VersionNoteType && nameSize == sizeof VersionNoteOwner && descSize == 8 &&
            std::memcmp(notes.data() + nameStart, VersionNoteOwner, sizeof VersionNoteOwner) == 0) {
            version.high =
                static_cast<std::uint32_t>(decode(notes.data() + descStart, 4, bigEndian));
            version.low =
                static_cast<std::uint32_t>(decode(notes.data() + descStart + 4, 4, bigEndian));
            return Walk::Found;
        }
        pos = next;  // the last note may end without its padding
    }
    return Walk::NotHere;
}

std::optional<FileVersion> readVersionNote(const InputFile& file) {
    unsigned char header[64];
    if (!file.read(0, 16, header)) return std::nullopt;
    if (std::memcmp(header,
                    "\x7f"
                    "ELF",
                    4) != 0)
        return std::nullopt;
    const bool wide = header[4] == 2;  // ELFCLASS64; 1 is ELFCLASS32
    if (header[4] != 1 && header[4] != 2) return std::nullopt;
    if (header[5] != 1 && header[5] != 2) return std::nullopt;  // little or big endian
    const bool bigEndian = header[5] == 2;
    const int word = wide ? 8 : 4;
    if (!file.read(0, wide ? 64 : 52, header)) return std::nullopt;

    const std::uint64_t tableOffset = decode(header + (wide ? 32 : 28), word, bigEndian);
    const std::uint64_t entrySize = decode(header + (wide ? 54 : 42), 2, bigEndian);
    const std::uint64_t entryCount = decode(header + (wide ? 56 : 44), 2, bigEndian);
    if (entrySize < (wide ? 56u : 32u)) return std::nullopt;
    if (tableOffset > file.size() || entryCount * entrySize > file.size() - tableOffset)
        return std::nullopt;
    // A file cut short still shows its first headers and notes; the section
    // table and the segments, which reach the end, tell that it is incomplete.
    const std::uint64_t sectionOffset = decode(header + (wide ? 40 : 32), word, bigEndian);
    const std::uint64_t sectionSize = decode(header + (wide ? 58 : 46), 2, bigEndian);
    const std::uint64_t sectionCount = decode(header + (wide ? 60 : 48), 2, bigEndian);
    if (sectionOffset > file.size() || sectionCount * sectionSize > file.size() - sectionOffset)
        return std::nullopt;

    struct NoteSegment {
        std::uint64_t offset, size, alignment;
    };
    std::vector<NoteSegment> noteSegments;
    unsigned char entry[56];
    for (std::uint64_t i = 0; i < entryCount; ++i) {
        if (!file.read(tableOffset + i * entrySize, wide ? 56 : 32, entry)) return std::nullopt;
        const std::uint64_t offset = decode(entry + (wide ? 8 : 4), word, bigEndian);
        const std::uint64_t size = decode(entry + (wide ? 32 : 16), word, bigEndian);
        if (offset > file.size() || size > file.size() - offset) return std::nullopt;
        if (decode(entry, 4, bigEndian) == PtNote)
            noteSegments.push_back(
                {offset, size, decode(entry + (wide ? 48 : 28), word, bigEndian)});
    }

    std::vector<unsigned char> notes;
    for (const NoteSegment& segment : noteSegments) {
        if (segment.size > MaxNoteSegment) return std::nullopt;
        notes.resize(segment.size);
        if (!file.read(segment.offset, segment.size, notes.data())) return std::nullopt;
        FileVersion version{};
        switch (findVersionNote(notes, segment.alignment, bigEndian, version)) {
            case Walk::Found:
                return version;
            case Walk::Damaged:
                return std::nullopt;
            case Walk::NotHere:
                break;
        }
    }
    return std::nullopt;
}

// The folder of the running program, with its final "/"; empty if unknown.
std::string programFolder() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
    const std::string path(buffer.data(), static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

// A bare name is the program's own kind of lookup: its folder, then the
// current folder. A name with a folder is opened as it stands.
std::optional<FileVersion> readVersionOf(const std::string& name) {
    std::vector<std::string> candidates;
    if (name.find('/') == std::string::npos) {
        const std::string folder = programFolder();
        if (!folder.empty()) candidates.push_back(folder + name);
    }
    candidates.push_back(name);
    for (const std::string& path : candidates) {
        const InputFile file(path);
        if (file.isOpen()) return readVersionNote(file);
    }
    return std::nullopt;
}

}  // namespace
}  // namespace pellix::detail

extern "C" void ReadVersion(const char* fileName, const std::int32_t* nameCapacity, char* text,
                            std::int32_t* length) {
    using namespace pellix::detail;
    if (*nameCapacity <= 0) return;
    // The name must end within the caller's buffer.
    const auto capacity = static_cast<std::size_t>(*nameCapacity);
    const void* end = std::memchr(fileName, '\0', capacity);
    if (end == nullptr) return;
    const std::string name =
        textio::hostPath(std::string_view(fileName, static_cast<const char*>(end) - fileName));
    if (name.empty()) return;

    const std::optional<FileVersion> version = readVersionOf(name);
    if (!version) return;
    char formatted[TextCapacity];
    const int n = std::snprintf(
        formatted, sizeof formatted, "%u.%u.%u.%u", static_cast<unsigned>(version->high >> 16),
        static_cast<unsigned>(version->high & 0xffffu), static_cast<unsigned>(version->low >> 16),
        static_cast<unsigned>(version->low & 0xffffu));
    std::memcpy(text, formatted, static_cast<std::size_t>(n) + 1);
    *length = n;
}
