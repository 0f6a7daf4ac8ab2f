#include "textio/replacing_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/file_size_limit.h"
#include "common/ordinary_user.h"
#include "textio/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ReplacingFileTest : public textio_testing::FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        target = folder / "site.nvd";
    }
    // Nothing but the target may be left in the folder.
    int entries() const {
        return static_cast<int>(std::distance(fs::directory_iterator(folder), {}));
    }
    fs::path target;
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

// finish() writes the whole file, meeting a full disk, but the target changes
// only at the commit, so files written together can all be written before any
// of them takes its name.
TEST_F(ReplacingFileTest, FinishedFileWaitsForItsCommit) {
    std::ofstream(target) << "old\n";
    {
        textio::ReplacingFile file(target.string());
        file.stream() << "new\n";
        ASSERT_TRUE(file.finish()) << file.error();
        EXPECT_EQ(slurp(target), "old\n");
        ASSERT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(slurp(target), "new\n");
    {
        textio::ReplacingFile file(target.string());
        file.stream() << "more than the disk holds\n";
        testing_support::FileSizeLimit fullDisk(4);
        EXPECT_FALSE(file.finish());
        EXPECT_EQ(file.error(), EFBIG);
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(slurp(target), "new\n");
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

// The check before a run meets what opening the file meets, as an ordinary
// user: a file its owner made read-only, whose mode the new file takes, is
// refused by both (the check used to pass it, and the run then failed when it
// opened the file, after its report had been replaced). Neither leaves a trace.
TEST_F(ReplacingFileTest, CheckMeetsWhatOpeningMeets) {
    std::ofstream(folder / "writable.txt") << "old\n";
    std::ofstream(folder / "read_only.txt") << "old\n";
    fs::permissions(folder / "read_only.txt", fs::perms(0444));
    fs::create_directory(folder / "locked");
    fs::permissions(folder / "locked", fs::perms(0555));
    struct Case {
        const char* name;
        int error;
    };
    const Case cases[] = {
        {"writable.txt", 0},         // the user's own file
        {"new.txt", 0},              // none yet, in a writable folder
        {"read_only.txt", EACCES},   // made read-only: its mode goes to the new file
        {"locked/new.txt", EACCES},  // a read-only folder
        {"missing/new.txt", ENOENT},
        {"locked", EISDIR},
    };
    testing_support::OrdinaryUser::handOver(folder);
    // Relative names: the folders above this one are root's own.
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    {
        testing_support::OrdinaryUser user;
        if (!user.active()) {
            fs::current_path(previous);
            GTEST_SKIP() << "cannot take an ordinary user's file access here";
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(textio::ReplacingFile::checkWritable(c.name), c.error);
            textio::ReplacingFile file(c.name);
            EXPECT_EQ(file.error(), c.error);
            EXPECT_EQ(file.good(), c.error == 0);
        }
    }
    fs::current_path(previous);
    EXPECT_EQ(slurp(folder / "read_only.txt"), "old\n");
    EXPECT_EQ(entries(), 3) << "nothing but the three files is left";
    EXPECT_TRUE(fs::is_empty(folder / "locked"));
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

// A pipe is written in place under any name that leads to it: one of the
// process's own descriptors (as /dev/stdout is, which no link reaches when it
// is a pipe), a link to one, a named pipe. The check passes it and leaves no
// file; a pipe whose reader has gone is a failed commit.
TEST_F(ReplacingFileTest, APipeIsWrittenInPlaceUnderAnyName) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string descriptor = std::to_string(ends[1]);
    fs::create_symlink("/proc/self/fd/" + descriptor, folder / "link.txt");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    const int fifoReader = ::open((folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifoReader, 0);
    const auto readAll = [](int reader) {
        std::string text;
        char block[256];
        for (ssize_t got; (got = ::read(reader, block, sizeof block)) > 0;) text.append(block, got);
        return text;
    };
    struct Case {
        std::string name;
        int reader;
    };
    const Case cases[] = {
        {"/proc/self/fd/" + descriptor, ends[0]},
        {"/dev/fd/" + descriptor, ends[0]},
        {(folder / "link.txt").string(), ends[0]},
        {(folder / "fifo").string(), fifoReader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textio::ReplacingFile::checkWritable(c.name), 0);
        textio::ReplacingFile file(c.name);
        ASSERT_TRUE(file.good()) << textio::systemReason(file.error());
        file.stream() << "report of " << c.name << "\n";
        EXPECT_TRUE(file.commit()) << textio::systemReason(file.error());
        EXPECT_EQ(readAll(c.reader), "report of " + c.name + "\n");
    }
    EXPECT_EQ(entries(), 2) << "only the link and the named pipe";
    EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));

    ::close(ends[0]);
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
    textio::ReplacingFile unread("/proc/self/fd/" + descriptor);
    ASSERT_TRUE(unread.good());
    unread.stream() << "report\n";
    EXPECT_FALSE(unread.commit());
    EXPECT_EQ(unread.error(), EPIPE);
    ::sigaction(SIGPIPE, &before, nullptr);
    ::close(ends[1]);
    ::close(fifoReader);
}

// A run killed in the middle of writing (signal 9: nothing unwinds) leaves
// no temporary file behind, only the old target.
TEST_F(ReplacingFileTest, KilledWriterLeavesNothing) {
    std::ofstream(target) << "old\n";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        textio::ReplacingFile file(target.string());
        file.stream() << std::string(100000, 'x') << std::flush;
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(slurp(target), "old\n");
    EXPECT_EQ(entries(), 1) << "a killed writer leaves a temporary file";
}

// Names the file system takes: one of 255 characters, and a symbolic link,
// which stays a link while the file it leads to is replaced.
TEST_F(ReplacingFileTest, LongNamesAndLinksAreWritten) {
    const fs::path longName = folder / std::string(255, 'r');
    {
        textio::ReplacingFile file(longName.string());
        ASSERT_TRUE(file.good()) << file.error();
        file.stream() << "report\n";
        ASSERT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(slurp(longName), "report\n");

    fs::create_directories(folder / "real");
    const fs::path real = folder / "real" / "report.txt";
    std::ofstream(real) << "old\n";
    const fs::path link = folder / "link.txt";
    fs::create_symlink(fs::path("real") / "report.txt", link);
    for (const char* text : {"new\n", "newer\n"}) {
        textio::ReplacingFile file(link.string());
        file.stream() << text;
        ASSERT_TRUE(file.commit()) << file.error();
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(slurp(real), text);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), {}), 1);
}

}  // namespace
