// The program's temporary files and the signals that end it.
//
// A signal that asks the program to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT)
// first removes every named temporary file the program holds, then ends the
// program as the signal would have. While a HeldTermination lives (a run's
// sample file and report taking their names, one after the other), such a
// signal waits, and ends the program as the last hold ends: the two files are
// then both the new ones. A signal the program was started with ignored
// (nohup, a script's background job) stays ignored.
//
// The names of temporary files carry the process and the host
// (".nivra-PID-HOST-XXXXXXXX"), and a run holds a lock (an open file
// description lock) on each of its named temporaries for as long as the name
// exists, so a file that a kill (SIGKILL, which nothing can catch) left behind
// can be told from one a running program still writes: the next file written
// into the folder removes those of this host whose process has ended and that
// no run holds. The lock keeps the file of a run in another PID namespace,
// whose number may mean another process here; the process keeps that of a
// run that takes no lock (an older build). On a file system that refuses
// locks no sweep can tell a kill's leftover from a live file: there the
// leftovers stay until removed by hand.
#pragma once

#include <string>
#include <string_view>

namespace textio {

// Installs the handlers; once, early in main. Also removes the named
// temporaries at exit and at a floating-point stop (removeNamedTemporaries).
void removeTemporariesOnTermination();

// Termination signals wait while one lives (nested holds count).
class HeldTermination {
  public:
    HeldTermination();
    ~HeldTermination();
    HeldTermination(const HeldTermination&) = delete;
    HeldTermination& operator=(const HeldTermination&) = delete;
};

// Unlinks every named temporary file still registered. Async-signal-safe.
void removeNamedTemporaries() noexcept;

namespace detail {

// A new temporary name in folder: "folder/.nivra-PID-HOST-" and 8 random
// letters or digits, at most about 100 characters in the folder.
std::string temporaryName(const std::string& folder);

// Registers the named temporary name (in folder) for removal at a termination
// signal; returns its slot (-1 when every slot is taken: it is then removed
// only by the next file written into the folder). Call while a
// HeldTermination lives, as forgetTemporary.
int registerTemporary(const std::string& folder, std::string_view name);
void forgetTemporary(int slot);

// Locks the temporary open as fd for writing, at once or not at all: 0, or
// why not (EAGAIN: another holds it; a file system may refuse locks).
int lockTemporary(int fd);

// Takes the lock that keeps the new named temporary name (created with O_EXCL,
// open as fd for writing) from another run's sweep, and makes sure that name
// still names fd's file: 0 when it is held so; EAGAIN when a sweep took the
// file first (it is gone or going: try another name, and leave this one); or
// the error of a file system that refuses locks (the file then goes on
// unlocked, and no sweep there can lock it either).
int holdTemporary(int fd, const std::string& name);

// Removes, from folder, the temporaries of this program on this host that a
// kill left: each one whose process has ended and whose lock the sweep takes
// at once. Live runs' files stay, as do others' files and those the sweep
// cannot open or lock (a file system without locks keeps its leftovers).
void removeLeftTemporaries(const std::string& folder);

}  // namespace detail

}  // namespace textio
