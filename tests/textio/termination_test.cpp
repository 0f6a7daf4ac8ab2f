#include "textio/termination.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/file_lock.h"
#include "textio/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

class Termination : public textio_testing::FolderTest {
  protected:
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

// How a child that runs body ended: the signal that ended it, or 0.
template <class Body>
int signalThatEnded(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};  // SIGQUIT writes no core file
        ::setrlimit(RLIMIT_CORE, &noCore);
        textio::removeTemporariesOnTermination();
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// A signal inside a hold (nested or not) waits until the last hold ends, and
// then ends the program as the signal does: what the holds did is done whole.
TEST_F(Termination, ASignalInsideAHoldEndsTheProgramAsTheLastHoldEnds) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal);
        const fs::path first = folder / "first", second = folder / "second";
        fs::remove(first);
        fs::remove(second);
        const int ended = signalThatEnded([&] {
            {
                const textio::HeldTermination outer;
                {
                    const textio::HeldTermination inner;
                    ::raise(signal);
                    std::ofstream(first) << "written\n";
                }
                std::ofstream(second) << "written\n";
            }
            std::ofstream(folder / "after") << "never\n";
        });
        EXPECT_EQ(ended, signal);
        EXPECT_TRUE(fs::exists(first));
        EXPECT_TRUE(fs::exists(second));
        EXPECT_FALSE(fs::exists(folder / "after"));
    }
}

// A termination signal removes the named temporaries the program holds.
TEST_F(Termination, ASignalRemovesTheNamedTemporaries) {
    const int ended = signalThatEnded([&] {
        const std::string name = textio::detail::temporaryName(folder.string());
        std::ofstream(name) << "half a report";
        {
            const textio::HeldTermination held;
            (void)textio::detail::registerTemporary(folder.string(), name);
        }
        ::raise(SIGTERM);
    });
    EXPECT_EQ(ended, SIGTERM);
    EXPECT_TRUE(names().empty());
}

using testing_support::holdLock;

// What a kill left: the temporaries of this host whose process has ended and
// that no run holds go. One a run holds stays though its process has ended
// here (a run in another PID namespace), as does one of a live process or of
// this one that nobody holds (a run that takes no lock: an older build). Those
// of another host, of another name, a folder and a pipe stay.
TEST_F(Termination, OnlyTemporariesOfEndedRunsThatNoneHoldsAreRemoved) {
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    // ".nivra-PID-HOST-XXXXXXXX" of this process, with the pid replaced.
    const std::string own = fs::path(textio::detail::temporaryName(folder.string())).filename();
    const std::string self = std::to_string(::getpid());
    ASSERT_TRUE(own.starts_with(".nivra-" + self + "-")) << own;
    const auto ofProcess = [&](pid_t pid, const char* letters) {
        return ".nivra-" + std::to_string(pid) +
               own.substr(7 + self.size(), own.size() - 15 - self.size()) + letters;
    };
    const std::vector<std::string> left = {
        ofProcess(ended, "abcd1234"),  // a kill's leftover
    };
    const std::string held = ofProcess(ended, "held1234");  // a live run in another namespace
    const std::vector<std::string> kept = {
        held,
        ".nivra-" + std::to_string(ended) + "-elsewhere-abcd1234",  // another host
        ".nivra.abcd1234",                                          // another name
        "report.txt",
        ofProcess(ended, "folder12"),
        ofProcess(ended, "pipe1234"),        // never opened: it would wait for a writer
        ofProcess(::getpid(), "abcd1234"),   // this process, not holding it
        ofProcess(::getppid(), "abcd1234"),  // a live one, not holding it
    };
    for (const std::string& name : left) std::ofstream(folder / name) << "left by a kill\n";
    for (const std::string& name : kept) std::ofstream(folder / name) << "kept\n";
    fs::remove(folder / kept[4]);
    fs::create_directory(folder / kept[4]);
    fs::remove(folder / kept[5]);
    ASSERT_EQ(::mkfifo((folder / kept[5]).c_str(), 0600), 0);
    const int lock = holdLock(folder / held);
    ASSERT_GE(lock, 0);

    textio::detail::removeLeftTemporaries(folder.string());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);

    // Its run ended: nobody holds it now.
    ::close(lock);
    textio::detail::removeLeftTemporaries(folder.string());
    expected.erase(std::find(expected.begin(), expected.end(), held));
    EXPECT_EQ(names(), expected);
}

// A new named temporary is held only if its name still names it once it is
// locked: a sweep that came between its creation and its lock took it, and
// the writer must take another name. Once held, no sweep takes it.
TEST_F(Termination, ANewTemporaryIsHeldOnlyIfNoSweepTookItFirst) {
    // Names whose process has ended here, as a run of another PID namespace
    // may carry: only the lock keeps them.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string self = ".nivra-" + std::to_string(::getpid()) + "-";
    const auto create = [&] {
        std::string name = textio::detail::temporaryName(folder.string());
        name.replace(name.rfind(self), self.size(), ".nivra-" + std::to_string(ended) + "-");
        return std::make_pair(name,
                              ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    };
    {
        SCOPED_TRACE("a sweep removed it before its lock");
        const auto [name, fd] = create();
        ASSERT_GE(fd, 0);
        textio::detail::removeLeftTemporaries(folder.string());
        EXPECT_EQ(textio::detail::holdTemporary(fd, name), EAGAIN);
        ::close(fd);
    }
    {
        SCOPED_TRACE("a sweep holds it as the writer locks it");
        const auto [name, fd] = create();
        ASSERT_GE(fd, 0);
        const int sweep = holdLock(name);
        ASSERT_GE(sweep, 0);
        EXPECT_EQ(textio::detail::holdTemporary(fd, name), EAGAIN);
        ::close(sweep);
        ::close(fd);
        fs::remove(name);
    }
    {
        SCOPED_TRACE("held");
        const auto [name, fd] = create();
        ASSERT_GE(fd, 0);
        EXPECT_EQ(textio::detail::holdTemporary(fd, name), 0);
        textio::detail::removeLeftTemporaries(folder.string());
        EXPECT_TRUE(fs::exists(name));
        ::close(fd);
        textio::detail::removeLeftTemporaries(folder.string());
        EXPECT_FALSE(fs::exists(name));
    }
    EXPECT_TRUE(names().empty());
}

}  // namespace
