#include "textio/termination.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// What a kill left: the temporaries of this host whose process has ended go;
// those of a live process, of another host, of another name, and a folder,
// stay.
TEST_F(Termination, OnlyTemporariesOfEndedRunsAreRemoved) {
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    // ".nivra-PID-HOST-XXXXXXXX" of this process, with the pid replaced.
    const std::string own = fs::path(textio::detail::temporaryName(folder.string())).filename();
    const std::string self = std::to_string(::getpid());
    ASSERT_TRUE(own.starts_with(".nivra-" + self + "-")) << own;
    const auto ofProcess = [&](pid_t pid) {
        return ".nivra-" + std::to_string(pid) + own.substr(7 + self.size());
    };
    const std::string left = ofProcess(ended);
    const std::vector<std::string> kept = {
        ofProcess(::getpid()),                                      // this process
        ofProcess(::getppid()),                                     // a live one
        ".nivra-" + std::to_string(ended) + "-elsewhere-abcd1234",  // another host
        ".nivra.abcd1234",                                          // another name
        "report.txt"};
    for (const std::string& name : kept) std::ofstream(folder / name) << "kept\n";
    std::ofstream(folder / left) << "left by a kill\n";
    fs::create_directory(folder / (left.substr(0, left.size() - 1) + "x"));

    textio::detail::removeLeftTemporaries(folder.string());
    std::vector<std::string> expected = kept;
    expected.push_back(left.substr(0, left.size() - 1) + "x");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
}

}  // namespace
