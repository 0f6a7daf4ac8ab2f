// PELLIXCLIENT::GETRESOURCEVERSION reads the program file VombraNivra beside
// the test program (the run-time folder), or, with none there, in the current
// folder.
#include "engine/pellix_client.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path programBeside() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "VombraNivra";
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

TEST(PELLIXCLIENT, GETRESOURCEVERSIONFindsTheProgramInTheCurrentFolder) {
    if (fs::exists(programBeside()))
        GTEST_SKIP() << "the program file beside this test comes first";
    // This test program carries 2.7.18.3; a copy of it stands in for the program.
    std::string scratch = (fs::temp_directory_path() / "pellix_client_XXXXXX").string();
    ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
    fs::copy_file(fs::read_symlink("/proc/self/exe"), fs::path(scratch) / "VombraNivra");
    const fs::path previous = fs::current_path();
    fs::current_path(scratch);

    std::array<char, 32> text;
    text.fill('#');
    int length = 99;
    PELLIXCLIENT::GETRESOURCEVERSION(text, length);
    fs::current_path(previous);
    fs::remove_all(scratch);

    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::string(text.data(), 9), std::string("2.7.18.3\0", 9));
}

}  // namespace
