// The header of named ids the build writes from the form pages
// (tools/make_form_ids.cpp): names taken from the page text, a moved control
// keeping its name with a new number, a page it cannot name refused, and the
// capacities of a form that shows several pages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/support/temp_folder.h"

// The test's own environment is passed on to the spawned tool.
extern char** environ;

namespace {

// status stays -1 when the tool could not be started or did not exit normally.
struct ToolRun {
    int status = -1;
    std::string header;  // what it wrote ("" when nothing)
    std::string errors;  // its standard error
};

// A file that was never written reads as "", which is how a run that wrote no header shows.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// make_form_ids on pages (written to pages.txt) with the page names given.
ToolRun makeIds(const std::string& pages, const std::vector<std::string>& names = {}) {
    // ids.h is removed first, so a failing run cannot leave an earlier run's header to be read
    // back.
    std::ofstream("pages.txt", std::ios::binary) << pages;
    std::filesystem::remove("ids.h");
    // The tool's path comes from the build as NIVRA_MAKE_FORM_IDS. Extra arguments, such as page
    // names or --form, follow the output path.
    std::vector<std::string> arguments = {NIVRA_MAKE_FORM_IDS, "pages.txt", "ids.h"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    std::vector<char*> argv;
    // posix_spawn wants non-const char*; the strings in arguments outlive the spawn.
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error, descriptor 2, goes to errors.txt, truncated each run, so errors holds only
    // this run's messages.
    posix_spawn_file_actions_addopen(&actions, 2, "errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ToolRun run;
    // posix_spawn does not search PATH, so argv[0] must be a full path.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // The exit code, or -1 when the tool was ended by a signal.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.header = readAll("ids.h");
    run.errors = readAll("errors.txt");
    return run;
}

// A titled page with a 3-D box heading, a field under it without words of its
// own, labelled fields, a captioned button group, a group alone in a headed
// box, a list in a headed box and push controls.
const std::string kSample =
    "&Sample settings\n"
    "  @ {Title}\n"
    "     {          }\n"
    "     Zero threshold {        }    Excluded values {    }\n"
    "                                                          @\n"
    "  @ {Probability model}\n"
    "     B1 Log-normal   b1 GEV\n"
    "                                                          @\n"
    "     Shift H:  b2 Best  B2 0  b2 1\n"
    "  @ {Report options}\n"
    "    |Lis                   |\n"
    "    |End\n"
    "                                                          @\n"
    "&----------------------------------------------------------\n"
    "                                       #   OK   # # Cancel #\n"
    "Eop\n"
    "Eom\n";

// Names come from labels in camel case. The heading box gives titleHeading, and the wordless field
// under it title1. Buttons are numbered through the page across groups, and each group becomes an
// array of its button numbers. The counts line holds one count per kind.
TEST(FormIds, NamesComeFromThePageText) {
    const toolkit_testing::TemporaryCurrentFolder folder;
    const ToolRun run = makeIds(kSample);
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const char* expected : {
             "namespace SampleSettingsPage {",
             "inline constexpr int number = 1;",
             "inline constexpr int textFields = 6, buttons = 5, controls = 2, lists = 1, "
             "boxes3D = 3;",
             "inline constexpr FieldId titleHeading{1, 1};",
             "inline constexpr FieldId title1{1, 2};",
             "inline constexpr FieldId zeroThreshold{1, 3};",
             "inline constexpr FieldId excludedValues{1, 4};",
             "inline constexpr FieldId probabilityModelHeading{1, 5};",
             "inline constexpr ButtonId logNormal{1, 1};",
             "inline constexpr ButtonId gev{1, 2};",
             "inline constexpr ButtonId shiftHBest{1, 3};",
             "inline constexpr ButtonId shiftH0{1, 4};",
             "inline constexpr std::array<int, 2> probabilityModel{1, 2};",
             "inline constexpr std::array<int, 3> shiftH{3, 4, 5};",
             "inline constexpr ControlId ok{1, 1};",
             "inline constexpr ControlId cancel{1, 2};",
             "inline constexpr ListId reportOptions{1, 1};",
         })
        EXPECT_NE(run.header.find(expected), std::string::npos) << expected << "\n" << run.header;
}

TEST(FormIds, AFieldAddedBeforeAnotherMovesItsNumberNotItsName) {
    const toolkit_testing::TemporaryCurrentFolder folder;
    std::string moved = kSample;
    // A replace of length 0 inserts a Site field line before Zero threshold: it takes number 3 and
    // zeroThreshold moves to 4.
    moved.replace(moved.find("     Zero threshold"), 0, "     Site {    }\n");
    const ToolRun run = makeIds(moved);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.header.find("inline constexpr FieldId site{1, 3};"), std::string::npos);
    EXPECT_NE(run.header.find("inline constexpr FieldId zeroThreshold{1, 4};"), std::string::npos)
        << run.header;
}

TEST(FormIds, AnUntitledPageMustBeNamedByItsFirstLabel) {
    const toolkit_testing::TemporaryCurrentFolder folder;
    // Dropping the first line drops the "&Sample settings" title, leaving page 1 untitled.
    const std::string untitled = kSample.substr(kSample.find('\n') + 1);
    const ToolRun unnamed = makeIds(untitled);
    EXPECT_EQ(unnamed.status, 1);
    EXPECT_EQ(unnamed.errors,
              "make_form_ids: page 1 has no title: name it by its first label, \"Title=Name\"\n");
    EXPECT_EQ(unnamed.header, "") << "no header is written";

    // "Title=Name" names the untitled page whose first label is Title.
    const ToolRun named = makeIds(untitled, {"Title=General"});
    ASSERT_EQ(named.status, 0) << named.errors;
    EXPECT_NE(named.header.find("namespace GeneralPage {"), std::string::npos);

    // A name for no untitled page is refused, even when every page has a title.
    const ToolRun stray = makeIds(kSample, {"Quantity=Observed"});
    EXPECT_EQ(stray.status, 1);
    EXPECT_EQ(stray.errors, "make_form_ids: no untitled page begins with \"Quantity\"\n");
}

TEST(FormIds, AFormOfSeveralPagesHasRoomForTheMostOfEachCount) {
    const toolkit_testing::TemporaryCurrentFolder folder;
    // Seven fields and three controls beside the sample's six, two, and its
    // buttons, list and boxes.
    const std::string pages = kSample.substr(0, kSample.rfind("Eom")) +
                              "&Second\n"
                              "     A {  }  B {  }  C {  }  D {  }  E {  }  F {  }  G {  }\n"
                              "&----------------------------------------------------------\n"
                              "                             #  One  # #  Two  # # Three #\n"
                              "Eop\n"
                              "Eom\n";
    // The form joins the pages named SampleSettings and Second. Each count is the larger of the
    // two: fields 7 over 6, controls 3 over 2, and the sample's buttons, list and boxes.
    const ToolRun run = makeIds(pages, {"--form", "Both=SampleSettings,Second"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto form = run.header.find("namespace BothForm {");
    ASSERT_NE(form, std::string::npos) << run.header;
    // Searching from the namespace must find the counts line just after its opening line, so it is
    // the form's first line.
    EXPECT_EQ(run.header.find("inline constexpr int textFields = 7, buttons = 5, controls = 3, "
                              "lists = 1, boxes3D = 3;",
                              form),
              form + std::string("namespace BothForm {\n").size())
        << run.header;

    // An unknown page in a form refuses the whole run, and no header is written.
    const ToolRun unknown = makeIds(pages, {"--form", "Both=SampleSettings,Third"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.errors, "make_form_ids: form Both: no page is named Third\n");
    EXPECT_EQ(unknown.header, "");
}

TEST(FormIds, APageTheScannerRefusesIsReported) {
    const toolkit_testing::TemporaryCurrentFolder folder;
    // A field's "{" without a closing "}" on its line.
    const ToolRun run = makeIds("&Broken\n   Value {   \nEop\nEom\n");
    EXPECT_EQ(run.status, 1);
    // The scanner's own message is passed on after the page number.
    EXPECT_EQ(run.errors, "make_form_ids: page 1: f-setupForm/Unclosed text field\n");
    EXPECT_EQ(run.header, "");
}

}  // namespace
