// Small ELF images made in memory, so that tests can place a version note and
// damage any header field at a known offset. The image is the file header,
// the program header table right after it, then the note segments in order;
// no section table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct ElfNote {
    std::string owner;  // written with its NUL
    std::uint32_t type = 1;
    std::vector<std::uint32_t> words;  // the descriptor, in the image's byte order
    std::uint32_t extraDescBytes = 0;  // odd bytes after the words, as build IDs have
};

struct ElfNoteSegment {
    std::vector<ElfNote> notes;
    std::uint32_t alignment = 4;  // 4, or 8 as for the GNU property note
};

struct ElfShape {
    bool wide = true;  // ELFCLASS64, else ELFCLASS32
    bool bigEndian = false;
};

struct ElfImage {
    std::vector<unsigned char> bytes;
    bool wide = true;
    bool bigEndian = false;
    std::vector<std::uint64_t> segmentOffsets;  // where each note segment's notes start

    // Field positions, for damaging them on purpose.
    std::uint64_t programHeaderOffsetField() const { return wide ? 32 : 28; }
    std::uint64_t programHeaderEntrySizeField() const { return wide ? 54 : 42; }
    std::uint64_t programHeaderCountField() const { return wide ? 56 : 44; }
    std::uint64_t sectionHeaderOffsetField() const { return wide ? 40 : 32; }
    std::uint64_t sectionHeaderCountField() const { return wide ? 60 : 48; }
    std::uint64_t segmentOffsetField(int segment) const;
    std::uint64_t segmentSizeField(int segment) const;

    // Writes an unsigned value of `bytes` bytes in the image's byte order.
    void put(std::uint64_t position, int bytes, std::uint64_t value);
    // Writes a word of the image's class (4 or 8 bytes).
    void putWord(std::uint64_t position, std::uint64_t value) {
        put(position, wide ? 8 : 4, value);
    }
};

ElfImage makeElfImage(const ElfShape& shape, const std::vector<ElfNoteSegment>& segments);

// The version note as the build writes it.
ElfNote versionNote(std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                    std::uint32_t revision);

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> readFileBytes(const std::string& path);

}  // namespace testing_support
