/*
 * Makes a new, uniquely named folder in the system temporary folder the current one for the
 * object's lifetime, then goes back and removes it with everything inside.
 */
#include "toolkit/support/temp_folder.h"

#include <stdlib.h>

#include <string>

namespace toolkit_testing {

TemporaryCurrentFolder::TemporaryCurrentFolder() : previous_(std::filesystem::current_path()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "nivra-toolkit-XXXXXX").string();
    // mkdtemp rewrites the six X's in place, which is why the pattern is a mutable string passed
    // by data().
    path_ = mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
}

TemporaryCurrentFolder::~TemporaryCurrentFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace toolkit_testing
