#include "engine/result_file.h"

#include <gtest/gtest.h>

#include "common/golden.h"
#include "engine/support/scoped_temp_dir.h"
#include "engine/support/seam_recorder.h"
#include "engine/ui_seam.h"

namespace {

using engine_run::ResultFile;
using testing_support::readWholeFile;
using testing_support::ScopedTempDir;
using testing_support::writeTextFile;

// A run that stops on a fault while its report and sample file are open: the
// report takes its name holding what was written and ending with the stop's
// text, the sample file is dropped
// and the earlier one stays, and no temporary file is left behind.
void writeAndStop(const ScopedTempDir& folder) {
    ResultFile report(folder.file("r.txt"), ResultFile::AtFatalStop::Commit);
    ResultFile sample(folder.file("s.txt"), ResultFile::AtFatalStop::Drop);
    report.stream() << "input echo\n";
    sample.stream() << "half a sample";
    FATALQUIT("f-test/Stop");
}

void expectSettled(const ScopedTempDir& folder) {
    EXPECT_EQ(readWholeFile(folder.file("r.txt")),
              "input echo\n\n Run stopped before its results: f-test/Stop\n");
    EXPECT_EQ(readWholeFile(folder.file("s.txt")), "earlier samples\n");
    EXPECT_EQ(folder.listing(), "r.txt\ns.txt\n");
}

TEST(ResultFile, FatalStopCommitsTheReportAndDropsTheSampleFile) {
    testing_support::ScopedEngineSeam seam;
    ScopedTempDir folder;
    writeTextFile(folder.file("r.txt"), "earlier report\n");
    writeTextFile(folder.file("s.txt"), "earlier samples\n");
    EXPECT_FATAL(writeAndStop(folder), "f-test/Stop");
    expectSettled(folder);
}

// The program's stop ends the process without unwinding: the same must hold.
TEST(ResultFileDeathTest, FatalStopCommitsTheReportAndDropsTheSampleFile) {
    ScopedTempDir folder;
    writeTextFile(folder.file("r.txt"), "earlier report\n");
    writeTextFile(folder.file("s.txt"), "earlier samples\n");
    EXPECT_EXIT(writeAndStop(folder), ::testing::ExitedWithCode(1), "f-test/Stop");
    expectSettled(folder);
}

TEST(ResultFile, WrittenNameOpensThroughThePathFunction) {
    ScopedTempDir folder;
    std::filesystem::create_directory(folder.file("Tools"));
    ResultFile file(folder.file("Tools") + "\\out.txt   ", ResultFile::AtFatalStop::Commit);
    EXPECT_EQ(file.path(), folder.file("Tools") + "/out.txt");
    file.stream() << "x\n";
    EXPECT_EQ(folder.listing().find("Tools/out.txt"), std::string::npos) << "not before the commit";
    ASSERT_TRUE(file.commit());
    EXPECT_TRUE(file.commit()) << "a second commit changes nothing";
    EXPECT_EQ(readWholeFile(folder.file("Tools/out.txt")), "x\n");
}

}  // namespace
