// The batch fit of the application entry.
#include "app/batch_fit.h"

#include <filesystem>
#include <system_error>

#include "engine/nivra_file_names.h"
#include "engine/run_bayes_nivra.h"
#include "toolkit/alerts.h"

namespace NIVRAGUIMOD {

namespace {
constexpr double kMaxReturnPeriod = 100000.0;
constexpr std::size_t kMessageLength = 256;
}  // namespace

std::string programPath(const std::string& argument0) {
    // Argument 0 holds no folder when the program was found on the PATH; the
    // engine's default output files belong beside the program itself.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? argument0 : self.string();
}

int BATCHFIT(const std::string& programPathName, const std::string& dataFileName,
             const std::string& reportFileName) {
    NIVRAFILENAMES::ADDNIVRAEXEPATH(programPathName);
    int status = 0;
    bool reportDone = false, samplingDone = false;
    std::string message(kMessageLength, ' ');
    RUNBAYESNIVRA(dataFileName, kMaxReturnPeriod, status, reportDone, samplingDone, message,
                  reportFileName);
    if (status == 0) return 0;
    ALERTDIALOG(message);
    // A failed fit must not look like a success to the script that ran it.
    return 1;
}

}  // namespace NIVRAGUIMOD
