/*
 * Holds the four default result-file names and the list of the program's own files, and anchors
 * the names to a folder by putting that folder in front of each trimmed name, cutting the result
 * to OutputFileNameLength characters.
 */
#include "engine/nivra_file_names.h"

#include "textio/host_path.h"

namespace NIVRAFILENAMES {

EngineOutputFileNames EngineOutputFiles;
std::vector<std::string> ProgramFiles;

void ADDNIVRAEXEPATH(std::string_view path) {
    const std::size_t last = path.find_last_of("/\\");
    // A path with no "/" or "\" gives an empty folder, so each name is only trimmed and cut;
    // "/opt/app/bin" gives the folder "/opt/app/".
    const std::string_view folder = last == std::string_view::npos
                                        ? std::string_view{}
                                        : textio::trimRight(path.substr(0, last + 1));
    for (std::string* name :
         {&EngineOutputFiles.bayesSampleFile, &EngineOutputFiles.bayesReportFile,
          &EngineOutputFiles.lhReportFile, &EngineOutputFiles.lhSampleFile}) {
        std::string anchored(folder);
        anchored += textio::trimRight(*name);
        if (anchored.size() > OutputFileNameLength) anchored.resize(OutputFileNameLength);
        *name = anchored;
    }
}

}  // namespace NIVRAFILENAMES
