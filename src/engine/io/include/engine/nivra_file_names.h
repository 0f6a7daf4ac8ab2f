// The four default result files of a fit, relative to the current folder until
// a batch run anchors them to the program's folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace NIVRAFILENAMES {

struct EngineOutputFileNames {
    // Written as the system writes names ("\" separators); every open goes
    // through textio::hostPath. At most 1000 characters each.
    std::string lhSampleFile = "Tools\\nivra_LHMoments_Pars.txt";
    std::string lhReportFile = "Tools\\nivra_LHMoments_Out.txt";
    std::string bayesSampleFile = "Tools\\nivra_Bayes_Pars.txt";
    std::string bayesReportFile = "Tools\\nivra_Bayes_Out.txt";
};

extern EngineOutputFileNames EngineOutputFiles;

inline constexpr std::size_t OutputFileNameLength = 1000;

// Files no result of a fit may replace: the program's own (the program, its
// libraries, its form file), as the front end names them. A report or sample
// file that is one of them, under any name, is refused before anything is
// written, as one that is the data file is.
extern std::vector<std::string> ProgramFiles;

// Puts the folder of path (up to and including its last "/" or "\", nothing
// when it has none) in front of each of the four names. Meant to run once per
// process: a second call adds the folder again.
void ADDNIVRAEXEPATH(std::string_view path);

}  // namespace NIVRAFILENAMES
