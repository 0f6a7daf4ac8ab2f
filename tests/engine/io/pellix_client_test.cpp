// PELLIXCLIENT::GETRESOURCEVERSION reads the program file VombraNivra beside
// the test program (the run-time folder), or, with none there, in the current
// folder.
#include "engine/pellix_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path thisProgram() {
    return fs::read_symlink("/proc/self/exe");
}

const fs::path programBeside() {
    return thisProgram().parent_path() / "VombraNivra";
}

// A folder of its own in the test's scratch folder, removed at the end.
class ScratchFolder {
  public:
    ScratchFolder() {
        path_ = (fs::path(::testing::TempDir()) / "pellix_client_XXXXXX").string();
        if (::mkdtemp(path_.data()) == nullptr) path_.clear();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    fs::path path() const { return path_; }

  private:
    std::string path_;
};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PELLIXCLIENT, GETRESOURCEVERSIONReadsTheProgramFile) {
    std::array<char, 32> text;
    text.fill('#');
    int length = 99;
    PELLIXCLIENT::GETRESOURCEVERSION(text, length);

    if (fs::exists(programBeside())) {
        // The build stamps the program with the project's version.
        EXPECT_EQ(std::string(text.data(), static_cast<std::size_t>(length)),
                  NIVRA_PROJECT_VERSION);
    } else {
        EXPECT_EQ(length, 0);
        EXPECT_EQ(std::string(text.data(), text.size()), std::string(32, '#'));
    }
}

// With no program file beside it, the reader takes the one in the current
// folder: a copy of this test program, which carries 2.7.18.3, stands in for
// it there.
void readsTheProgramInTheCurrentFolder() {
    const ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    fs::copy_file(thisProgram(), scratch.path() / "VombraNivra");
    const fs::path previous = fs::current_path();
    fs::current_path(scratch.path());

    std::array<char, 32> text;
    text.fill('#');
    int length = 99;
    PELLIXCLIENT::GETRESOURCEVERSION(text, length);
    fs::current_path(previous);

    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::string(text.data(), 9), std::string("2.7.18.3\0", 9));
}

// The build puts the program beside this test program, so the test runs this
// case in a copy of the test program that has only the version reader
// (libpellix.so) beside it, in a scratch folder, and reads what the copy said.
TEST(PELLIXCLIENT, GETRESOURCEVERSIONFindsTheProgramInTheCurrentFolder) {
    if (!fs::exists(programBeside())) {
        readsTheProgramInTheCurrentFolder();
        return;
    }
    const ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const fs::path copy = scratch.path() / thisProgram().filename();
    fs::copy_file(thisProgram(), copy);
    fs::copy_file(thisProgram().parent_path() / "libpellix.so", scratch.path() / "libpellix.so");
    const fs::path output = scratch.path() / "output.txt";

    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::vector<std::string> arguments = {copy.string(),
                                          "--gtest_filter=PELLIXCLIENT." + name};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);

    const std::string said = readAll(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    // The case ran there, once, and passed.
    EXPECT_NE(said.find("[  PASSED  ] 1 test."), std::string::npos) << said;
}

}  // namespace
