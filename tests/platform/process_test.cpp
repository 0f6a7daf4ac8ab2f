// Starting other programs: the signals a started program meets before it has
// become that program.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/headless.h"

namespace {

namespace fs = std::filesystem;

// The signal the child raises as it changes into the program's folder, the
// moment between its fork and its exec; 0 for none.
int signalBeforeExec = 0;

// Where this program's handler leaves its mark (a fixed buffer: the handler
// may call only async-signal-safe functions).
char markPath[4096] = {};

void leaveMark(int) {
    const int fd = ::open(markPath, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

fs::path freshFolder(const char* name) {
    const fs::path folder = fs::path(::testing::TempDir()) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

}  // namespace

// The start's change of folder, in the child only.
extern "C" int chdir(const char* path) {
    if (signalBeforeExec != 0) ::raise(signalBeforeExec);
    return static_cast<int>(::syscall(SYS_chdir, path));
}

namespace {

// A termination signal that reaches a started program before its exec (a
// SIGINT to the whole process group) ends it as the signal ends the program,
// and never runs this program's handler there, which would remove this
// program's temporary files.
TEST(StartProgram, ASignalBeforeTheExecEndsTheChildWithoutThisProgramsHandler) {
    const fs::path folder = freshFolder("signal_before_exec");
    const fs::path mark = folder / "handler ran", ran = folder / "program ran";
    mark.string().copy(markPath, sizeof markPath - 1);
    platform::headless::setRunPrograms(true);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        struct sigaction handler {};
        struct sigaction before {};
        handler.sa_handler = leaveMark;
        sigemptyset(&handler.sa_mask);
        ASSERT_EQ(::sigaction(signal, &handler, &before), 0);
        signalBeforeExec = signal;
        (void)platform::startProgram({"sh", "-c", "echo > \"program ran\""}, folder.string(), true);
        signalBeforeExec = 0;
        ::sigaction(signal, &before, nullptr);
        EXPECT_FALSE(fs::exists(mark));
        EXPECT_FALSE(fs::exists(ran));
    }
    platform::headless::setRunPrograms(false);
    fs::remove_all(folder);
}

// A signal this program was started with ignored (nohup) stays ignored in
// the programs it starts.
TEST(StartProgram, AnIgnoredSignalStaysIgnored) {
    const fs::path folder = freshFolder("ignored_signal");
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    platform::headless::setRunPrograms(true);
    EXPECT_TRUE(platform::startProgram({"sh", "-c", "kill -HUP $$; echo > survived"},
                                       folder.string(), true));
    platform::headless::setRunPrograms(false);
    ::sigaction(SIGHUP, &before, nullptr);
    EXPECT_TRUE(fs::exists(folder / "survived"));
    fs::remove_all(folder);
}

}  // namespace
