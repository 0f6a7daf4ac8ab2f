// Writing a file whole or not at all.
//
// The records go to an unnamed file (O_TMPFILE) in the target's own folder;
// commit() flushes it to disk, gives it a name and renames that over the
// target in one step, so a reader only ever sees the previous file or the
// complete new one, never a truncated or spliced one. On a file system
// without unnamed files (NFS, SMB, vfat) the records go to a hidden named
// file in the folder from the start. A file that is never committed (a failed
// write, an early return, an exception, a termination signal: see
// termination.h) leaves nothing behind and the target stays as it was.
// A SIGKILL, which nothing can catch, may still leave a hidden
// ".nivra-PID-HOST-XXXXXXXX" in the folder: for a moment (between the name
// the file takes and its rename) with unnamed files, or the file being written
// without them. The next ReplacingFile opened in that folder removes it once
// its process has ended and no run holds it: a writer holds a lock on its file
// while the name exists (termination.h). On a file system that refuses locks
// it stays.
//
// A target that is a symbolic link is written through the link: the file it
// points to is replaced and the link stays. A target that is a device or a
// pipe, under any name (/dev/stdout to a pipe), is written straight through.
// The new file takes the target's permissions, so a target that may not be
// written (read-only to this user) is not replaced either.
#pragma once

#include <fstream>
#include <string>

namespace textio {

class ReplacingFile {
  public:
    // path is a host path (already through hostPath()). Opens the new file at
    // once; good() says whether that worked, error() why not.
    explicit ReplacingFile(std::string path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool good() const { return error_ == 0 && out_.good(); }
    std::ofstream& stream() { return out_; }

    // Everything written reaches the disk, then the file takes the target's
    // name (keeping the permissions of a target it replaces). False, with
    // error() set and the target untouched, when any step failed.
    [[nodiscard]] bool commit();
    // The first half of commit(): everything written reaches the disk, and
    // nothing more can be written; the target is untouched until commit().
    // Files written together thus meet a full disk before any takes its name.
    [[nodiscard]] bool finish();

    // The system error number of the first failure (0 while none).
    int error() const { return error_; }
    const std::string& path() const { return path_; }

    // Whether a ReplacingFile of path could be opened now: the same opening,
    // dropped at once, leaving nothing behind (a device or a pipe is only
    // checked, never opened). 0, or the system error number of what stands
    // in the way (a read-only target: EACCES).
    static int checkWritable(const std::string& path);

    // Where a ReplacingFile of path puts its file, as a whole path: the
    // path's symbolic links followed as far as they lead (a link to a file
    // not yet written included), and those of its folders. Two names of one
    // such path write one file. Empty when it cannot be told (a loop of
    // links, a folder that cannot be read).
    static std::string targetOf(const std::string& path);

  private:
    struct CheckOnly {};
    ReplacingFile(std::string path, CheckOnly);
    void open(bool checkOnly);
    void openInPlace(const std::string& name, bool checkOnly);
    void discard();
    bool openNamedTemporary(const std::string& folder, unsigned mode);

    std::string path_;
    std::string target_;     // the file replaced: path_, or where its links lead
    std::string temporary_;  // a named temporary file, where O_TMPFILE is not offered
    int slot_ = -1;          // its registration for removal at a termination signal
    std::ofstream out_;
    int fd_ = -1;    // the unnamed file
    int lock_ = -1;  // holds the named temporary's lock while the name exists
    int error_ = 0;
    bool open_ = false;
    bool finished_ = false;
    bool direct_ = false;  // writing to the target itself
};

// The system's own text for an error number ("No such file or directory").
std::string systemReason(int error);

}  // namespace textio
