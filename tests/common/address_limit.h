// Memory that runs out, for a child process (testing_support::answerWithin):
// its address space capped (RLIMIT_AS) at what it maps now and `more` bytes
// beyond, so that an allocation past that fails as on a machine without the
// memory. AddressSanitizer's allocator ends the program instead of failing
// an allocation, so a test that needs this skips under it.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAllocationsCanFail = false;
#else
inline constexpr bool kAllocationsCanFail = true;
#endif

// False when the process's size cannot be read or the limit not set.
inline bool limitAddressSpace(rlim_t more) {
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    if (!(statm >> pages)) return false;
    const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) return false;
    limit.rlim_cur = now + more;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace testing_support
