/*
 * Checks the output file names kept in the global EngineOutputFiles: their defaults under Tools,
 * and how ADDNIVRAEXEPATH puts the folder of a program path in front of each name. Each call
 * changes the global in place, so every check resets it to {} first. Names are compared through
 * textio::hostPath, which gives the forward-slash form the expectations use.
 */
#include "engine/nivra_file_names.h"

#include <gtest/gtest.h>

#include "textio/host_path.h"

namespace {

using NIVRAFILENAMES::EngineOutputFiles;

TEST(NivraFileNames, DefaultsOpenUnderToolsRelativeToTheCurrentFolder) {
    EngineOutputFiles = {};
    EXPECT_EQ(textio::hostPath(EngineOutputFiles.bayesReportFile), "Tools/nivra_Bayes_Out.txt");
    EXPECT_EQ(textio::hostPath(EngineOutputFiles.bayesSampleFile), "Tools/nivra_Bayes_Pars.txt");
    EXPECT_EQ(textio::hostPath(EngineOutputFiles.lhReportFile), "Tools/nivra_LHMoments_Out.txt");
    EXPECT_EQ(textio::hostPath(EngineOutputFiles.lhSampleFile), "Tools/nivra_LHMoments_Pars.txt");
}

TEST(NivraFileNames, AddNivraExePathPutsTheProgramFolderInFront) {
    struct Case {
        const char* programPath;
        const char* bayesReport;  // as opened
        const char* lhSample;
    };
    const Case cases[] = {
        {"/opt/nivra/bin/VombraNivra", "/opt/nivra/bin/Tools/nivra_Bayes_Out.txt",
         "/opt/nivra/bin/Tools/nivra_LHMoments_Pars.txt"},
        {"C:\\Program Files\\Nivra\\VombraNivra.exe   ",
         "C:/Program Files/Nivra/Tools/nivra_Bayes_Out.txt",
         "C:/Program Files/Nivra/Tools/nivra_LHMoments_Pars.txt"},
        {"build/bin\\VombraNivra", "build/bin/Tools/nivra_Bayes_Out.txt",
         "build/bin/Tools/nivra_LHMoments_Pars.txt"},
        {"VombraNivra", "Tools/nivra_Bayes_Out.txt", "Tools/nivra_LHMoments_Pars.txt"},
    };
    for (const auto& c : cases) {
        EngineOutputFiles = {};
        // Trailing blanks are dropped, either slash ends the folder, and a path with no folder
        // adds nothing.
        NIVRAFILENAMES::ADDNIVRAEXEPATH(c.programPath);
        EXPECT_EQ(textio::hostPath(EngineOutputFiles.bayesReportFile), c.bayesReport)
            << c.programPath;
        EXPECT_EQ(textio::hostPath(EngineOutputFiles.lhSampleFile), c.lhSample) << c.programPath;
    }
    EngineOutputFiles = {};
    NIVRAFILENAMES::ADDNIVRAEXEPATH("/a/b");
    NIVRAFILENAMES::ADDNIVRAEXEPATH("/c/d");
    // Compared raw, backslash kept: "/a/b" put "/a/" in front, then "/c/d" put "/c/" in front of
    // that.
    EXPECT_EQ(EngineOutputFiles.bayesSampleFile, "/c//a/Tools\\nivra_Bayes_Pars.txt")
        << "a second call adds again";
    EngineOutputFiles = {};
    // A 991-character folder plus "Tools\nivra_LHMoments_Out.txt" (29 characters) makes 1020, cut
    // to the first 1000.
    NIVRAFILENAMES::ADDNIVRAEXEPATH(std::string(990, 'x') + "/prog");
    EXPECT_EQ(EngineOutputFiles.lhReportFile.size(), 1000u) << "cut to 1000 characters";
    // Reset so that whatever runs next starts from the defaults.
    EngineOutputFiles = {};
}

}  // namespace
