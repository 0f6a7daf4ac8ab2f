#include "textio/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ReplacingFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        target = folder / "site.nvd";
    }
    // Nothing but the target may be left in the folder.
    int entries() const {
        return static_cast<int>(std::distance(fs::directory_iterator(folder), {}));
    }
    fs::path folder, target;
};

TEST_F(ReplacingFileTest, TargetChangesOnlyAtCommit) {
    std::ofstream(target) << "old\n";
    fs::permissions(target, fs::perms(0640));
    {
        textio::ReplacingFile file(target.string());
        ASSERT_TRUE(file.good());
        file.stream() << "new\n";
        EXPECT_EQ(slurp(target), "old\n") << "a reader sees the old file until the commit";
        ASSERT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(slurp(target), "new\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640))
        << "the replaced file keeps its permissions";
    EXPECT_EQ(entries(), 1) << "no temporary file is left";
}

TEST_F(ReplacingFileTest, UncommittedFileLeavesTargetAndNoTrace) {
    std::ofstream(target) << "old\n";
    {
        textio::ReplacingFile file(target.string());
        file.stream() << "half";
    }
    EXPECT_EQ(slurp(target), "old\n");
    EXPECT_EQ(entries(), 1);
}

TEST_F(ReplacingFileTest, NewFileGetsTheUsualPermissions) {
    const mode_t mask = ::umask(022);
    {
        textio::ReplacingFile file(target.string());
        file.stream() << "x";
        ASSERT_TRUE(file.commit());
    }
    ::umask(mask);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0644));
}

TEST_F(ReplacingFileTest, FailuresLeaveTheTargetAndSayWhy) {
    // A folder that does not exist, a folder given as the file, a full disk.
    textio::ReplacingFile missing((folder / "no" / "such.txt").string());
    EXPECT_FALSE(missing.good());
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_FALSE(missing.commit());

    textio::ReplacingFile isFolder(folder.string());
    EXPECT_FALSE(isFolder.good());
    EXPECT_FALSE(isFolder.commit());
    EXPECT_TRUE(fs::is_directory(folder));
}

// A device cannot be replaced by a file: the records go straight to it, and a
// write it refuses is a failed commit.
TEST_F(ReplacingFileTest, DeviceIsWrittenStraightThrough) {
    for (const char* device : {"/dev/null", "/dev/full"}) {
        if (!fs::exists(device)) continue;
        textio::ReplacingFile file(device);
        ASSERT_TRUE(file.good()) << device;
        file.stream() << "report\n";
        const bool full = std::string(device) == "/dev/full";
        EXPECT_EQ(file.commit(), !full) << device;
        if (full) {
            EXPECT_EQ(file.error(), ENOSPC);
        }
        EXPECT_TRUE(fs::is_character_file(device)) << device << " is still the device";
    }
}

}  // namespace
