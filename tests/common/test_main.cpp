#include <gtest/gtest.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/fp_mode.h"

namespace testing_support {

void setApplicationFloatingPointMode() {
    std::fesetround(FE_TONEAREST);
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_OFF);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_OFF);
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(kTrappedExceptions);
}

}  // namespace testing_support

namespace {

// Tests name their scratch files in ::testing::TempDir() after the test, so
// the same names would meet in the shared /tmp: another user's leftovers
// (which we may not overwrite) and another checkout's run at the same time.
// Each test program takes a folder of its own there and removes it at the end;
// a death test's child inherits TEST_TMPDIR and uses its parent's folder.
// The folder is also the programs' XDG_DATA_HOME, so GTK's list of recently
// used files is the test program's own, empty at the start, and the
// developer's own list gets none of the tests' files.
class PrivateTempDir {
  public:
    PrivateTempDir() {
        if (const char* chosen = std::getenv("TEST_TMPDIR"); chosen && *chosen) return;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "nivra_tests_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("test scratch folder");
            std::exit(1);
        }
        path_ = pattern;
        setenv("TEST_TMPDIR", path_.c_str(), 1);
        setenv("XDG_DATA_HOME", path_.c_str(), 1);
    }
    ~PrivateTempDir() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;

  private:
    std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const PrivateTempDir scratch;
    testing_support::setApplicationFloatingPointMode();
    return RUN_ALL_TESTS();
}
