// A fresh empty folder for one test, removed with everything in it at the end;
// optionally the current folder meanwhile, so relative output names land there.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

class ScopedTempDir {
  public:
    explicit ScopedTempDir(bool makeCurrent = false);
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // The names of everything in the folder, sorted.
    std::string listing() const;

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Writes text to path, replacing it.
void writeTextFile(const std::string& path, const std::string& text);

}  // namespace testing_support
