// Runs a test in a fresh temporary folder, the current folder meanwhile, and
// goes back afterwards (the plot files and dumps are written there).
#pragma once

#include <filesystem>

namespace toolkit_testing {

class TemporaryCurrentFolder {
  public:
    TemporaryCurrentFolder();
    ~TemporaryCurrentFolder();
    TemporaryCurrentFolder(const TemporaryCurrentFolder&) = delete;
    TemporaryCurrentFolder& operator=(const TemporaryCurrentFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path previous_, path_;
};

}  // namespace toolkit_testing
