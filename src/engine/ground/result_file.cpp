/*
 * Keeps a list of the open result files so that a fatal stop, which does not unwind, can still
 * settle each one. Each file settles once: by commit, by a failed finish, or at the stop, when a
 * report is committed with the stop's text and a sample file is dropped.
 */
#include "engine/result_file.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "engine/report_checks.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"

namespace engine_run {

namespace {

// The result files now open, in the order they were opened.
std::vector<ResultFile*>& openFiles() {
    static std::vector<ResultFile*> files;
    return files;
}

}  // namespace

ResultFile::ResultFile(std::string_view writtenName, AtFatalStop atFatalStop)
    : path_(textio::hostPath(writtenName)), atFatalStop_(atFatalStop) {
    file_.emplace(path_);
    // Registered here and removed in the destructor, so settleForFatalStop only reaches files
    // still alive.
    openFiles().push_back(this);
}

ResultFile::~ResultFile() {
    auto& files = openFiles();
    files.erase(std::remove(files.begin(), files.end(), this), files.end());
}

bool ResultFile::commit() {
    if (!settled_) {
        settled_ = true;
        committed_ = file_->commit();
    }
    return committed_;
}

bool ResultFile::finish() {
    // A settled file is not written again; finish then returns the commit's result.
    if (settled_) return committed_;
    if (!file_->finish()) {
        settled_ = true;
        committed_ = false;
        return false;
    }
    finished_ = true;
    return true;
}

std::string ResultFile::failureReason(int firstError) const {
    // Example: firstError 0 and error() 28 give 28's reason; both 0 give EIO's.
    const int code = firstError != 0 ? firstError : (error() != 0 ? error() : EIO);
    return path_ + ": " + textio::systemReason(code);
}

void ResultFile::settleForFatalStop(std::string_view reason) {
    for (ResultFile* file : openFiles()) {
        if (file->settled_) continue;
        if (file->atFatalStop_ == AtFatalStop::Commit) {
            // A finished file already ends with its complete results, so no stop text is added
            // after them.
            if (file->good() && !file->finished_) writeRunStopped(file->stream(), reason);
            (void)file->commit();  // nothing more can be done at a stop
        } else {
            file->settled_ = true;
            file->file_.reset();  // removes the temporary file
        }
    }
}

}  // namespace engine_run

std::string formatSampleRecord(double weight, const double* x, int n) {
    std::string record;
    record.reserve(static_cast<std::size_t>(n + 2) * 16);
    textio::appendFieldE(record, weight, 15, 7);
    for (int i = 0; i < n; ++i) {
        // The weight and x(1..9) fill the first line; each later line holds ten values.
        if ((i + 1) % 10 == 0) record += '\n';
        textio::appendFieldE(record, x[i], 15, 7);
    }
    return record;
}
