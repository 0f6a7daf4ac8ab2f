// A fresh folder for each test of the textio tests, named after the test,
// under the test program's temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace textio_testing {

class FolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::path(::testing::TempDir()) /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    std::filesystem::path folder;
};

}  // namespace textio_testing
