// A result file of a run (a report or a sample file) written whole.
//
// The records go through textio::ReplacingFile, so a reader only ever sees the
// previous file or this run's complete one: never one cut short by a failed
// write, nor one spliced from two runs writing the same name at once.
//
// A fatal stop ends the process without unwinding, so FATALQUIT settles the
// open result files first: a report is committed as it stands, keeping what the
// run wrote up to the stop (its titles or input echo, for the person who reads
// the fault) and ending with the stop's text, while a sample file, useless
// unless complete, is dropped. A run's sample file is finished (on the disk)
// as its sampling ends and committed just before its report, after the report
// too is finished: a trap between the two leaves the earlier pair, a fatal
// stop its report beside the earlier sample file. A termination signal waits
// while the two take their names (textio::HeldTermination), so it leaves
// both of one run; a SIGKILL, which nothing can hold, between the two renames
// still leaves the new sample file beside the earlier report.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "textio/replacing_file.h"

namespace engine_run {

class ResultFile {
  public:
    enum class AtFatalStop { Commit, Drop };

    // writtenName as the system writes it (opened through textio::hostPath).
    ResultFile(std::string_view writtenName, AtFatalStop atFatalStop);
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    bool good() const { return file_ && file_->good(); }
    std::ostream& stream() { return file_->stream(); }
    // The file takes its name; false (error() set, the old file kept) when a
    // write or the replacement failed. Only the first call does anything.
    [[nodiscard]] bool commit();
    // Everything written reaches the disk (false, error() set, when a write
    // failed) and the file waits, complete, for its commit: a run's files all
    // meet a full disk before any of them takes its name.
    [[nodiscard]] bool finish();
    // The system error number of the first failure (0 while none).
    int error() const { return file_ ? file_->error() : 0; }
    // The host path the file is written to.
    const std::string& path() const { return path_; }
    // "path: reason" for a failure of the file: the reason of firstError when
    // the caller met the failure first, else of error(), else EIO.
    std::string failureReason(int firstError = 0) const;

    // Called by FATALQUIT before the program stops.
    static void settleForFatalStop(std::string_view reason);

  private:
    std::string path_;
    std::optional<textio::ReplacingFile> file_;
    AtFatalStop atFatalStop_;
    bool settled_ = false;
    bool finished_ = false;
    bool committed_ = false;
};

}  // namespace engine_run

// One sample record: w and x(1..n), ten 15-wide exponent fields to a line.
std::string formatSampleRecord(double weight, const double* x, int n);
