// File access as an ordinary user for one scope, also when the tests run as
// root (as CI does), where every file may be written whatever its mode. Root
// takes the file-system user "nobody" on the calling thread meanwhile
// (setfsuid, which drops root's file capabilities with it and gives them back
// at the end); an ordinary user is one already. Only paths the scope reaches
// relative to the current folder are checked as that user's: the test works
// in a folder of its own, handed over with handOver() first.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace testing_support {

class OrdinaryUser {
  public:
    OrdinaryUser() {
        if (::geteuid() != 0) {
            active_ = true;
            return;
        }
        previousGroup_ = static_cast<gid_t>(::setfsgid(kNobody));
        previousUser_ = static_cast<uid_t>(::setfsuid(kNobody));
        changed_ = true;
        // An id that cannot be taken returns the one in force.
        active_ = ::setfsuid(static_cast<uid_t>(-1)) == static_cast<int>(kNobody);
    }
    ~OrdinaryUser() {
        if (!changed_) return;
        ::setfsuid(previousUser_);
        ::setfsgid(previousGroup_);
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // False when root could not take another user (a test then skips).
    bool active() const { return active_; }

    // The folder and everything in it become the user's, as root; an ordinary
    // user owns them already.
    static void handOver(const std::filesystem::path& folder) {
        if (::geteuid() != 0) return;
        std::error_code ignored;
        (void)::lchown(folder.c_str(), kNobody, kNobody);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
            (void)::lchown(entry.path().c_str(), kNobody, kNobody);
    }

  private:
    static constexpr uid_t kNobody = 65534;
    uid_t previousUser_ = 0;
    gid_t previousGroup_ = 0;
    bool changed_ = false;
    bool active_ = false;
};

}  // namespace testing_support
