/*
 * Builds small ELF files in memory, byte for byte: a file header, a program header table with one
 * note entry per segment, then each segment's notes padded to that segment's alignment. ElfImage
 * keeps the class and byte order, so put and putWord write every field in that order, and its
 * field-position methods let tests overwrite a chosen header field afterwards. versionNote makes
 * the note most tests place. writeFile and readFileBytes move an image to and from disk and throw
 * std::runtime_error when the stream fails.
 */
#include "pellix/support/elf_image.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {
namespace {

// Rounds n up to the next multiple of step, e.g. roundUp(13, 4) = 16 / 4 * 4 = 16 and roundUp(16,
// 4) = 16; step must not be zero.
std::uint64_t roundUp(std::uint64_t n, std::uint64_t step) {
    return (n + step - 1) / step * step;
}

}  // namespace

// Entry s starts at 64 + 56*s (32-bit: 52 + 32*s) and p_offset sits 8 (32-bit: 4) bytes into it,
// e.g. 64-bit segment 1 gives 120 + 8 = 128.
std::uint64_t ElfImage::segmentOffsetField(int segment) const {
    const std::uint64_t entry =
        (wide ? 64 : 52) + static_cast<std::uint64_t>(segment) * (wide ? 56 : 32);
    return entry + (wide ? 8 : 4);
}

// p_filesz sits 32 (32-bit: 16) bytes into the entry, e.g. 32-bit segment 0 gives 52 + 16 = 68.
std::uint64_t ElfImage::segmentSizeField(int segment) const {
    const std::uint64_t entry =
        (wide ? 64 : 52) + static_cast<std::uint64_t>(segment) * (wide ? 56 : 32);
    return entry + (wide ? 32 : 16);
}

// Grows the image with zero bytes when the field runs past its end, so writing at bytes.size()
// appends; e.g. put(0, 2, 0x1234) stores 34 12, or 12 34 when big-endian.
void ElfImage::put(std::uint64_t position, int bytes, std::uint64_t value) {
    if (position + static_cast<std::uint64_t>(bytes) > this->bytes.size())
        this->bytes.resize(position + static_cast<std::uint64_t>(bytes));
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
        this->bytes[position + static_cast<std::uint64_t>(i)] =
            static_cast<unsigned char>((value >> shift) & 0xff);
    }
}

ElfImage makeElfImage(const ElfShape& shape, const std::vector<ElfNoteSegment>& segments) {
    ElfImage image;
    image.wide = shape.wide;
    image.bigEndian = shape.bigEndian;
    const std::uint64_t headerSize = shape.wide ? 64 : 52;
    const std::uint64_t entrySize = shape.wide ? 56 : 32;
    // Zero-filled, so every header field not written below, such as the section header offset and
    // count, reads as 0.
    image.bytes.assign(headerSize + entrySize * segments.size(), 0);

    const unsigned char ident[] = {0x7f,
                                   'E',
                                   'L',
                                   'F',
                                   static_cast<unsigned char>(shape.wide ? 2 : 1),
                                   static_cast<unsigned char>(shape.bigEndian ? 2 : 1),
                                   1};
    std::copy(std::begin(ident), std::end(ident), image.bytes.begin());
    image.put(16, 2, 2);   // ET_EXEC
    image.put(18, 2, 62);  // x86-64; the reader does not look
    image.put(20, 4, 1);
    image.putWord(image.programHeaderOffsetField(), headerSize);
    image.put(shape.wide ? 52 : 40, 2, headerSize);
    image.put(image.programHeaderEntrySizeField(), 2, entrySize);
    image.put(image.programHeaderCountField(), 2, segments.size());

    for (std::size_t s = 0; s < segments.size(); ++s) {
        const std::uint64_t step = segments[s].alignment;
        // Each segment starts at the next multiple of its alignment, e.g. 32-bit with one segment:
        // 52 + 32 = 84, rounded to 88 for alignment 8.
        const std::uint64_t start = roundUp(image.bytes.size(), step);
        image.bytes.resize(start);
        image.segmentOffsets.push_back(start);
        for (const ElfNote& note : segments[s].notes) {
            const std::uint64_t at = image.bytes.size();
            const std::uint64_t descSize = 4 * note.words.size() + note.extraDescBytes;
            image.put(at, 4, note.owner.size() + 1);
            image.put(at + 4, 4, descSize);
            image.put(at + 8, 4, note.type);
            image.bytes.insert(image.bytes.end(), note.owner.begin(), note.owner.end());
            // The +1 leaves room for the owner's NUL before padding, e.g. a 6-byte owner after the
            // 12-byte note header ends 19 bytes in and pads to 20 with alignment 4.
            image.bytes.resize(roundUp(image.bytes.size() + 1, step), 0);
            for (std::uint32_t word : note.words) image.put(image.bytes.size(), 4, word);
            image.bytes.resize(image.bytes.size() + note.extraDescBytes, 0xab);
            image.bytes.resize(roundUp(image.bytes.size(), step), 0);
        }
        const std::uint64_t entry = headerSize + s * entrySize;
        image.put(entry, 4, 4);                                // PT_NOTE
        image.put(shape.wide ? entry + 4 : entry + 24, 4, 4);  // readable
        image.putWord(image.segmentOffsetField(static_cast<int>(s)), start);
        // File size and memory size are both the padded length of all the segment's notes.
        image.putWord(image.segmentSizeField(static_cast<int>(s)), image.bytes.size() - start);
        image.putWord(shape.wide ? entry + 40 : entry + 20, image.bytes.size() - start);  // memsz
        image.putWord(shape.wide ? entry + 48 : entry + 28, step);
    }
    return image;
}

// Each descriptor word packs two 16-bit halves, e.g. (1, 2, 3, 4) gives 0x00010002 and 0x00030004.
ElfNote versionNote(std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                    std::uint32_t revision) {
    return ElfNote{"VOMBRA", 1, {major << 16 | minor, build << 16 | revision}, 0};
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<unsigned char> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testing_support
