// The batch fit of the application entry.
#include "app/batch_fit.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/data_editor_tables.h"
#include "app/data_file.h"
#include "engine/nivra_file_names.h"
#include "engine/report_checks.h"
#include "engine/run_bayes_nivra.h"
#include "textio/host_path.h"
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

namespace {

// No editor has seen a file fitted in batch: its values meet the editor's
// range checks here, with the editor's alerts, as they would on the screen
// (a zero threshold of 1000 would otherwise reach the fit). A file the
// front end's reader cannot take is left to the fit, which names its fault.
bool editorWouldTake(const std::string& dataFileName) {
    std::ifstream in(textio::hostPath(dataFileName));
    if (!in) return true;
    FloodDataSet data;
    std::string message;
    if (detail::readDataFile(in, dataFileName, data, message) != 0) return true;
    return detail::editorRangesAccept(data);
}

}  // namespace

int BATCHFIT(const std::string& programPathName, const std::string& dataFileName,
             const std::string& reportFileName) {
    NIVRAFILENAMES::ADDNIVRAEXEPATH(programPathName);
    if (!editorWouldTake(dataFileName)) return 1;
    int status = 0;
    bool reportDone = false, samplingDone = false;
    std::string message(kMessageLength, ' ');
    RUNBAYESNIVRA(dataFileName, kMaxReturnPeriod, status, reportDone, samplingDone, message,
                  reportFileName);
    // A report with a value printed as asterisks has said so on standard
    // error; the script must not take it as a clean result.
    if (status == 0) return engine_run::overflowedTables().empty() ? 0 : 1;
    ALERTDIALOG(message);
    // A failed fit must not look like a success to the script that ran it.
    return 1;
}

}  // namespace NIVRAGUIMOD
