// An X server of one's own: Xvfb with a 1920 x 1080 x 24 screen (or the one
// given, as "1280x1024x24"), no TCP, no reset between clients, its display
// number chosen by the server itself (-displayfd), so none is guessed. For the
// program's display tests and its whole-process benchmarks.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class XvfbServer {
  public:
    // Starts the server and waits up to a minute for its display number.
    explicit XvfbServer(const std::string& screen = "1920x1080x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // The DISPLAY value, ":N"; "" when the server did not start.
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace testing_support
