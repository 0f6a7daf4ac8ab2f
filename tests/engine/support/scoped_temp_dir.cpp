/*
 * Gives each test a uniquely named folder under the system temporary folder, made by mkdtemp and
 * removed with all its contents by the destructor. When asked, the folder also becomes the current
 * folder, and the destructor changes back before removing it. listing reports the folder's
 * contents as sorted relative names.
 */
#include "engine/support/scoped_temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace testing_support {

ScopedTempDir::ScopedTempDir(bool makeCurrent) {
    // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "nivra_test_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
    if (makeCurrent) {
        // previous_ stays empty otherwise, and the destructor uses that to decide whether to
        // change back.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
}

ScopedTempDir::~ScopedTempDir() {
    // The error_code overloads report failures in ec instead of throwing from a destructor.
    std::error_code ec;
    // Changing back first means the folder being removed is no longer the current one.
    if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string ScopedTempDir::listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
        names.push_back(std::filesystem::relative(entry.path(), path_).string());
    }
    // Sorting makes the text independent of directory iteration order; subfolders and their files
    // both appear.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& name : names) out += name + "\n";
    return out;
}

void writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream is checked after the write, so a failed open or write both throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace testing_support
