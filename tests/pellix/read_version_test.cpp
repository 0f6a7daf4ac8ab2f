// ReadVersion on real programs stamped by nivra_stamp_version (this test
// program, 5.0.300.0, and a probe, 65535.65535.65535.65535) and on ELF images
// made here, whole and damaged.
#include "pellix/read_version.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "pellix/support/elf_image.h"

namespace {

using testing_support::ElfImage;
using testing_support::ElfNote;
using testing_support::ElfNoteSegment;
using testing_support::ElfShape;
using testing_support::makeElfImage;
using testing_support::versionNote;
namespace fs = std::filesystem;

// Every text byte is set to this before a call, so any byte still holding it afterwards was not
// written by ReadVersion.
constexpr char Fill = '#';
// A negative length that no reading can produce, so a length still at -7 after the call shows
// ReadVersion did not write it.
constexpr std::int32_t PresetLength = -7;

// One call as the program makes it: the name in a blank-padded buffer of
// `capacity` characters ended by a NUL, a 32-byte text and a preset length.
struct Reading {
    // 32 bytes are room for the largest version (23 characters) and its NUL with 8 to spare, which
    // writesTheLargestVersionIn23CharactersAndItsNul checks are left as Fill.
    std::array<char, 32> text;
    std::int32_t length = PresetLength;

    // Takes only the first `length` bytes, so the NUL and any Fill after them stay out of the
    // string; the preset -7 or any other non-positive length gives an empty string.
    std::string version() const { return length > 0 ? std::string(text.data(), length) : ""; }
    // True only when all 32 bytes still hold Fill and the length is still the preset, that is,
    // when the call wrote neither output.
    bool untouched() const {
        for (char c : text)
            if (c != Fill) return false;
        return length == PresetLength;
    }
};

// Passes the name as the program does: a buffer of at least `capacity` characters, blank padded,
// with the name and its NUL at the front. For example, "abc" at capacity 260 gives 'a','b','c',
// NUL and 256 blanks. When the name and NUL need more than `capacity`, the buffer grows to hold
// them, so a test can state a capacity smaller than the space the name takes.
Reading readVersion(const std::string& name, std::int32_t capacity = 260) {
    // A capacity of 0 or less gives no room, so the name alone sizes the buffer, while the stated
    // 0 or -1 still reaches ReadVersion unchanged through &capacity.
    const std::size_t room = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
    std::string buffer(std::max(room, name.size() + 1), ' ');
    // The copy includes the NUL from c_str(), so the name ends at index name.size() and blanks
    // follow it.
    buffer.replace(0, name.size() + 1, name.c_str(), name.size() + 1);
    Reading reading;
    reading.text.fill(Fill);
    ReadVersion(buffer.data(), &capacity, reading.text.data(), &reading.length);
    return reading;
}

// A fresh folder, removed with everything in it at the end of the test.
class ScratchFolder {
  public:
    // mkdtemp replaces the XXXXXX in the string itself and creates the folder, which is why it
    // gets pattern.data(); a failure throws out of the test.
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "pellix_test_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchFolder() {
        // Removal errors are dropped into `ignored` so the destructor never throws.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Works in another current folder for the length of a test.
class ScopedCurrentFolder {
  public:
    // The old current folder is saved before the change, and the destructor goes back to it, so
    // later tests start from the same folder.
    explicit ScopedCurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedCurrentFolder() { fs::current_path(previous_); }

  private:
    fs::path previous_;
};

std::string copyOf(const std::string& from, const ScratchFolder& folder, const std::string& name) {
    const std::string to = folder.file(name);
    // A file already at the target is overwritten; the full path of the copy is returned.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to;
}

ElfImage stampedImage(const ElfShape& shape = {}) {
    return makeElfImage(shape, {ElfNoteSegment{{versionNote(5, 0, 300, 0)}, 4}});
}

// --- Real programs -----------------------------------------------------------

TEST(ReadVersion, findsTheVersionOfAProgramByItsPathAndByItsBareName) {
    // ctest runs this program outside its own folder, so the bare name is found
    // only through the program's folder.
    const Reading byPath = readVersion(fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(byPath.version(), "5.0.300.0");
    EXPECT_EQ(byPath.length, 9);
    EXPECT_EQ(byPath.text[9], '\0');

    // With only the bare name, the program's folder is where the file is found, as the comment
    // above explains.
    const Reading byName = readVersion("pellix_tests");
    EXPECT_EQ(byName.version(), "5.0.300.0");
    EXPECT_EQ(byName.length, 9);
}

TEST(ReadVersion, looksInTheProgramFolderBeforeTheCurrentFolder) {
    const ScratchFolder scratch;
    copyOf(PELLIX_PROBE_PATH, scratch, "pellix_tests");
    copyOf(PELLIX_PROBE_PATH, scratch, "only_here");
    const ScopedCurrentFolder inScratch(scratch.path());

    EXPECT_EQ(readVersion("pellix_tests").version(), "5.0.300.0");
    EXPECT_EQ(readVersion("only_here").version(), "65535.65535.65535.65535");
}

TEST(ReadVersion, takesBackslashesInANameAsFolderSeparators) {
    const ScratchFolder scratch;
    fs::create_directory(scratch.path() / "sub");
    copyOf(PELLIX_PROBE_PATH, scratch, "sub/probe");
    const ScopedCurrentFolder inScratch(scratch.path());

    // "sub\\probe" has to reach sub/probe in the current scratch folder.
    EXPECT_EQ(readVersion("sub\\probe").version(), "65535.65535.65535.65535");
}

// Four 5-digit parts and 3 dots make 23 characters; the NUL goes at index 23, and indexes 24 to 31
// must still hold Fill.
TEST(ReadVersion, writesTheLargestVersionIn23CharactersAndItsNul) {
    const Reading reading = readVersion(PELLIX_PROBE_PATH);
    EXPECT_EQ(reading.version(), "65535.65535.65535.65535");
    EXPECT_EQ(reading.length, 23);
    EXPECT_EQ(reading.text[23], '\0');
    for (std::size_t i = 24; i < reading.text.size(); ++i)
        EXPECT_EQ(reading.text[i], Fill) << "byte " << i << " past the NUL was written";
}

TEST(ReadVersion, findsTheNoteInAStrippedProgram) {
    const std::string strip = NIVRA_STRIP;
    // An empty NIVRA_STRIP means the build has no strip program, so the test is skipped instead of
    // failing.
    if (strip.empty()) GTEST_SKIP() << "no strip program in this build";
    const ScratchFolder scratch;
    const std::string copy = copyOf(PELLIX_PROBE_PATH, scratch, "stripped");
    const auto before = fs::file_size(copy);
    const std::string command = "'" + strip + "' --strip-all '" + copy + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The file must shrink so that the later reading is known to run on a copy strip really
    // changed.
    ASSERT_LT(fs::file_size(copy), before) << "strip removed nothing";

    EXPECT_EQ(readVersion(copy).version(), "65535.65535.65535.65535");
}

TEST(ReadVersion, leavesTextAndLengthForARealProgramWithoutTheNote) {
    // The library itself carries the toolchain's notes but no version.
    EXPECT_TRUE(readVersion(PELLIX_LIBRARY_PATH).untouched());
}

TEST(ReadVersion, leavesTextAndLengthForARealProgramCutShort) {
    const ScratchFolder scratch;
    const auto whole = testing_support::readFileBytes(PELLIX_PROBE_PATH);
    // Cuts the probe to half its size and to one byte short; both must leave the outputs
    // untouched.
    for (std::size_t keep : {whole.size() / 2, whole.size() - 1}) {
        const std::string path = scratch.file("cut");
        testing_support::writeFile(path, {whole.begin(), whole.begin() + static_cast<long>(keep)});
        EXPECT_TRUE(readVersion(path).untouched()) << "kept " << keep << " of " << whole.size();
    }
}

TEST(ReadVersion, leavesTextAndLengthForMissingAndForeignFiles) {
    const ScratchFolder scratch;
    testing_support::writeFile(scratch.file("text"), {'N', 'I', 'V', 'R', 'A', '\n'});
    testing_support::writeFile(scratch.file("empty"), {});
    testing_support::writeFile(scratch.file("magic_only"), {0x7f, 'E', 'L', 'F'});
    fs::create_directory(scratch.path() / "folder");
    ASSERT_EQ(::mkfifo(scratch.file("pipe").c_str(), 0600), 0);

    // A path that does not exist, a bare name found nowhere, plain text, an empty file, the ELF
    // magic alone, a folder and a named pipe: none yields a version.
    for (const std::string& name :
         {scratch.file("missing"), std::string("no_such_program_anywhere"), scratch.file("text"),
          scratch.file("empty"), scratch.file("magic_only"), scratch.file("folder"),
          scratch.file("pipe")}) {
        EXPECT_TRUE(readVersion(name).untouched()) << name;
    }
}

TEST(ReadVersion, leavesTextAndLengthForABadName) {
    const std::string probe = PELLIX_PROBE_PATH;
    // With capacity size+1 the NUL sits at the last allowed position, and the reading succeeds
    // with the probe's 23 characters.
    const auto fits = static_cast<std::int32_t>(probe.size()) + 1;  // the name and its NUL
    EXPECT_EQ(readVersion(probe, fits).length, 23);
    // The name must end within the stated capacity: a NUL just past it does not count.
    EXPECT_TRUE(readVersion(probe, fits - 1).untouched());
    // A zero or negative capacity and an empty name also leave both outputs untouched.
    EXPECT_TRUE(readVersion(probe, 0).untouched());
    EXPECT_TRUE(readVersion(probe, -1).untouched());
    EXPECT_TRUE(readVersion("").untouched());
}

TEST(ReadVersion, isExportedByNameWithCLinkageFromTheLibrary) {
    // RTLD_DEFAULT looks up the plain, unmangled name in the loaded objects, so finding it shows C
    // linkage; dladdr then reports which file defines it.
    void* symbol = ::dlsym(RTLD_DEFAULT, "ReadVersion");
    ASSERT_NE(symbol, nullptr);
    Dl_info info{};
    ASSERT_NE(::dladdr(symbol, &info), 0);
    EXPECT_EQ(fs::path(info.dli_fname).filename(), "libpellix.so");
}

// --- Images made here ------------------------------------------------------------

Reading readImage(const ElfImage& image) {
    // Each image gets its own scratch folder, removed when the reading returns, and is read by its
    // full path.
    const ScratchFolder scratch;
    const std::string path = scratch.file("image");
    testing_support::writeFile(path, image.bytes);
    return readVersion(path);
}

TEST(ReadVersion, readsBothClassesInBothByteOrders) {
    const struct {
        const char* name;
        ElfShape shape;
    } shapes[] = {
        {"64-bit little-endian", {true, false}},
        {"64-bit big-endian", {true, true}},
        {"32-bit little-endian", {false, false}},
        {"32-bit big-endian", {false, true}},
    };
    for (const auto& row : shapes) {
        const Reading reading =
            readImage(makeElfImage(row.shape, {ElfNoteSegment{{versionNote(1, 2, 3, 4)}, 4}}));
        EXPECT_EQ(reading.version(), "1.2.3.4") << row.name;
        EXPECT_EQ(reading.length, 7) << row.name;
    }
}

TEST(ReadVersion, findsTheNoteAmongOtherNotesAndSegments) {
    // A build ID has an odd descriptor size, so the next note starts after padding.
    const ElfNote buildId{"GNU", 3, {1, 2, 3, 4, 5}, 3};
    const ElfNote property{"GNU", 5, {0xc0000002, 4, 1, 0}, 0};
    const struct {
        const char* name;
        std::vector<ElfNoteSegment> segments;
    } layouts[] = {
        {"after a build ID", {{{buildId, versionNote(2, 0, 7, 1)}, 4}}},
        {"in an 8-aligned segment", {{{buildId, versionNote(2, 0, 7, 1)}, 8}}},
        {"in the second segment", {{{property}, 8}, {{buildId, versionNote(2, 0, 7, 1)}, 4}}},
        {"after a note of another type",
         {{{ElfNote{"VOMBRA", 2, {9, 9}, 0}, versionNote(2, 0, 7, 1)}, 4}}},
    };
    // Whatever comes before the version note or its segment, the reading must be 2.0.7.1.
    for (const auto& row : layouts) {
        EXPECT_EQ(readImage(makeElfImage({}, row.segments)).version(), "2.0.7.1") << row.name;
    }
}

TEST(ReadVersion, leavesTextAndLengthForAnImageWithoutTheNote) {
    const struct {
        const char* name;
        std::vector<ElfNoteSegment> segments;
    } layouts[] = {
        {"no segments", {}},
        {"only a build ID", {{{ElfNote{"GNU", 3, {1, 2, 3, 4, 5}, 0}}, 4}}},
        {"owner in lower case", {{{ElfNote{"vombra", 1, {1, 2}, 0}}, 4}}},
        {"longer owner", {{{ElfNote{"VOMBRAX", 1, {1, 2}, 0}}, 4}}},
        {"type 2", {{{ElfNote{"VOMBRA", 2, {1, 2}, 0}}, 4}}},
        {"one word", {{{ElfNote{"VOMBRA", 1, {1}, 0}}, 4}}},
        {"three words", {{{ElfNote{"VOMBRA", 1, {1, 2, 3}, 0}}, 4}}},
    };
    // Each row differs in one respect from the note that does give a version: no note at all,
    // another owner or type, the owner's case or length, or a descriptor of one or three words
    // instead of two.
    for (const auto& row : layouts) {
        EXPECT_TRUE(readImage(makeElfImage({}, row.segments)).untouched()) << row.name;
    }
}

TEST(ReadVersion, leavesTextAndLengthWhenAnOffsetOrSizeLeavesTheFile) {
    // All bits set; huge - 7 and huge make an offset or a size whose sum with the other wraps
    // around 64 bits.
    const std::uint64_t huge = ~std::uint64_t{0};
    const struct {
        const char* name;
        std::function<void(ElfImage&)> damage;
    } rows[] = {
        {"program headers start past the end",
         [](ElfImage& i) { i.putWord(i.programHeaderOffsetField(), i.bytes.size() + 1); }},
        {"program headers run past the end",
         [](ElfImage& i) { i.put(i.programHeaderCountField(), 2, 0xffff); }},
        {"program header entries too small",
         [](ElfImage& i) { i.put(i.programHeaderEntrySizeField(), 2, 8); }},
        {"section headers start past the end",
         [](ElfImage& i) {
             i.putWord(i.sectionHeaderOffsetField(), i.bytes.size() + 64);
             i.put(i.sectionHeaderCountField(), 2, 1);
         }},
        {"section headers run past the end",
         [](ElfImage& i) {
             i.putWord(i.sectionHeaderOffsetField(), 64);
             i.put(i.sectionHeaderCountField(), 2, 0xffff);
             // With 0xffff entries from offset 64, the section table runs far past the end of the
             // file.
             i.put(i.sectionHeaderCountField() - 2, 2, 64);
         }},
        {"segment starts past the end",
         [](ElfImage& i) { i.putWord(i.segmentOffsetField(0), i.bytes.size() + 4); }},
        {"segment offset wraps around",
         [huge](ElfImage& i) { i.putWord(i.segmentOffsetField(0), huge - 7); }},
        {"segment runs past the end",
         [](ElfImage& i) { i.putWord(i.segmentSizeField(0), 4 * 1024); }},
        {"segment size wraps around",
         [huge](ElfImage& i) { i.putWord(i.segmentSizeField(0), huge); }},
        {"segment shorter than a note header",
         [](ElfImage& i) { i.putWord(i.segmentSizeField(0), 8); }},
        {"note name runs past the segment",
         [](ElfImage& i) { i.put(i.segmentOffsets[0], 4, 0xffffffff); }},
        {"note descriptor runs past the segment",
         [](ElfImage& i) { i.put(i.segmentOffsets[0] + 4, 4, 0xfffffff0); }},
        {"not ELF", [](ElfImage& i) { i.bytes[1] = 'e'; }},
        {"unknown class", [](ElfImage& i) { i.bytes[4] = 3; }},
        {"unknown byte order", [](ElfImage& i) { i.bytes[5] = 0; }},
    };
    // The 64-bit little-endian and 32-bit big-endian shapes send each damaging write through both
    // word widths and both byte orders.
    for (const ElfShape shape : {ElfShape{true, false}, ElfShape{false, true}}) {
        // The undamaged image must read first, so an untouched result below comes from the damage
        // alone.
        ASSERT_EQ(readImage(stampedImage(shape)).version(), "5.0.300.0");
        for (const auto& row : rows) {
            ElfImage image = stampedImage(shape);
            row.damage(image);
            EXPECT_TRUE(readImage(image).untouched())
                << row.name << (shape.wide ? " (64-bit)" : " (32-bit big-endian)");
        }
    }
}

TEST(ReadVersion, leavesTextAndLengthForEveryCutOfAnImage) {
    const ElfImage whole = stampedImage();
    ASSERT_EQ(readImage(whole).version(), "5.0.300.0");
    // Every prefix from 0 bytes up to one byte short of the whole image must leave the outputs
    // untouched; keep = 0 covers the empty file.
    for (std::size_t keep = 0; keep < whole.bytes.size(); ++keep) {
        ElfImage cut = whole;
        cut.bytes.resize(keep);
        EXPECT_TRUE(readImage(cut).untouched()) << "kept " << keep << " bytes";
    }
}

}  // namespace
