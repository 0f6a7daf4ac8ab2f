// File dialogs, clipboard text, program starts, the pointer and the start-up
// error file, on the headless twin.
#include "toolkit/system_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "common/wait_until.h"
#include "toolkit/graphics_state.h"
#include "toolkit/support/headless_screen.h"

namespace {

using namespace testing_support;
using SystemServices = HeadlessScreen;
namespace hl = platform::headless;
namespace fs = std::filesystem;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh folder whose name holds blanks and a quote.
fs::path freshFolder(const std::string& name) {
    // The process id keeps parallel runs apart, and the blanks and quote test quoting of paths.
    const fs::path folder = fs::temp_directory_path() /
                            ("nivra test " + std::to_string(getpid()) + " " + name + " it's");
    // Clearing first removes anything left by an earlier run with the same id.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// With no answer set, the twin's dialog is cancelled, and both strings are overwritten with blanks
// at their full lengths of 40 and 200.
TEST_F(SystemServices, BlankDescriptionGivesAllFilesOnly) {
    std::string file(40, 'x'), folder(200, 'x');
    MYOPENFILEDIALOG("   ", "*.nvd", file, folder, "Old");
    ASSERT_EQ(hl::fileDialogCalls().size(), 1u);
    const auto& call = hl::fileDialogCalls()[0];
    EXPECT_EQ(call.kind, platform::FileDialogKind::Open);
    ASSERT_EQ(call.filters.size(), 1u);
    EXPECT_EQ(call.filters[0].name, "All files");
    EXPECT_EQ(call.filters[0].patterns, std::vector<std::string>{"*.*"});
    EXPECT_EQ(file, std::string(40, ' ')) << "cancelled: blank";
    EXPECT_EQ(folder, std::string(200, ' '));
}

TEST_F(SystemServices, ChosenFileSplitsIntoNameAndFolder) {
    // The twin answers the next dialog with this path, which is split at its last slash.
    hl::answerNextFileDialog("/data/site1.nvd");
    std::string file(40, ' '), folder(200, ' ');
    // The patterns are split at semicolons with the trailing blank dropped, "All files" is added
    // second, and "New " asks for the OpenNew kind.
    MYOPENFILEDIALOG("NIVRA data files", "*.nvd;*.NVD ", file, folder, "New ");
    const auto& call = hl::fileDialogCalls().back();
    EXPECT_EQ(call.kind, platform::FileDialogKind::OpenNew);
    ASSERT_EQ(call.filters.size(), 2u);
    EXPECT_EQ(call.filters[0].name, "NIVRA data files");
    EXPECT_EQ(call.filters[0].patterns, (std::vector<std::string>{"*.nvd", "*.NVD"}));
    EXPECT_EQ(call.filters[1].name, "All files");
    // The caller's lengths are kept: 9 characters plus 31 blanks, and the folder with its slash, 6
    // characters plus 194 blanks.
    EXPECT_EQ(file, "site1.nvd" + std::string(31, ' '));
    EXPECT_EQ(folder, "/data/" + std::string(194, ' '));

    hl::answerNextFileDialog("report.txt");  // no folder
    // A bare name without a slash leaves the folder blank.
    MYSAVEFILEDIALOG("Text", "*.txt", file, folder);
    EXPECT_EQ(hl::fileDialogCalls().back().kind, platform::FileDialogKind::Save);
    EXPECT_EQ(file, "report.txt" + std::string(30, ' '));
    EXPECT_EQ(folder, std::string(200, ' '));
}

// The 33-character path does not fit a 10-character name, so both strings stay blank and the full
// path is shown after the & in the message.
TEST_F(SystemServices, AChoiceLongerThanTheCallersTextIsRefusedNotCut) {
    hl::answerNextFileDialog("/data/a_rather_long_file_name.nvd");
    std::string file(10, ' '), folder(200, ' ');
    MYOPENFILEDIALOG("Data", "*.nvd", file, folder, "Old");
    EXPECT_EQ(file, std::string(10, ' '));
    EXPECT_EQ(folder, std::string(200, ' '));
    ASSERT_FALSE(hl::modalTexts().empty());
    EXPECT_EQ(hl::modalTexts().back(),
              "The name of the chosen file is too long:&/data/a_rather_long_file_name.nvd");
}

TEST_F(SystemServices, CopyDropsTrailingBlanks) {
    COPYTEXTCLIPBOARD("12.5   ");
    EXPECT_EQ(hl::clipboard(), "12.5");
}

TEST_F(SystemServices, PasteTurnsLineBreaksIntoBackslashN) {
    // Each row gives the clipboard, the length of the caller's text, the expected text padded with
    // blanks, and the count of characters written.
    struct Row {
        const char* clipboard;
        int capacity;
        const char* text;
        int count;
    } rows[] = {
        {"ab\r\ncd", 10, "ab\\ncd    ", 6},  // a Windows line break
        {"ab\ncd", 10, "ab\\ncd    ", 6},    // a Linux one gives the same
        {"abcdef", 3, "abc", 3},
        {"", 4, "    ", 0},
    };
    for (const Row& row : rows) {
        hl::setClipboard(std::string(row.clipboard));
        // Filling with '#' shows that every position is overwritten, by text or blanks.
        std::string text(row.capacity, '#');
        int count = -1;
        PASTETEXTCLIPBOARD(&text, count);
        EXPECT_EQ(text, row.text) << row.clipboard;
        EXPECT_EQ(count, row.count) << row.clipboard;
    }
    hl::setClipboard(std::string("abcdef"));
    int count = -1;
    // Without a text, the count still reports the clipboard's length.
    PASTETEXTCLIPBOARD(nullptr, count);
    EXPECT_EQ(count, 6);
    // An empty clipboard leaves the text as it was and gives a count of 0.
    hl::setClipboard(std::nullopt);
    std::string text = "keep";
    PASTETEXTCLIPBOARD(&text, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(text, "keep");
}

TEST_F(SystemServices, ProgramStartsExactlyThatProgramWithExactlyThatArgument) {
    const fs::path folder = freshFolder("exec");
    // The script's name holds a blank and quotes, and the argument holds backslashes, quotes and
    // blanks, so any splitting or requoting shows in the output.
    const fs::path script = folder / "show \"args\".sh";
    const fs::path out = folder / "out.txt";
    {
        std::ofstream s(script);
        // The script writes the argument count, each argument in brackets and its working folder,
        // then renames the file into place, so out.txt never appears half written.
        s << "#!/bin/sh\n{ printf '%s\\n' \"$#\"; printf '[%s]\\n' \"$@\"; pwd; } > \"$0.out\"\n"
          << "mv \"$0.out\" \"$(dirname \"$0\")/out.txt\"\n";
    }
    // owner_all gives the owner execute permission.
    fs::permissions(script, fs::perms::owner_all);
    // The twin now really starts programs instead of only recording them.
    hl::setRunPrograms(true);
    const std::string argument = "C:\\data\\my \"site\" 1.nvd";
    // Trailing blanks of the program and the argument are dropped, and the output must show
    // exactly one argument, unchanged, run in the given folder.
    ASSERT_TRUE(EXECUTEPROG(script.string() + "  ", argument + "   ", true, folder.string()));
    // The program runs on its own; wait for its answer.
    testing_support::waitUntil([&] { return fs::exists(out); }, std::chrono::seconds(30));
    EXPECT_EQ(readFile(out), "1\n[" + argument + "]\n" + folder.string() + "\n");

    // Without a new console the call waits for the program.
    fs::remove(out);
    ASSERT_TRUE(EXECUTEPROG(script.string(), "one arg"));
    // This call waits, so the file exists on return; only the first 12 characters are compared,
    // since the working folder line that follows is not fixed.
    EXPECT_EQ(readFile(out).substr(0, 12), "1\n[one arg]\n");
    fs::remove_all(folder);
}

TEST_F(SystemServices, AMissingProgramIsReportedAndTheProgramGoesOn) {
    hl::setRunPrograms(true);
    // A failed start returns false and shows an f- text without stopping the program; the trailing
    // blanks are gone from the name in the text.
    EXPECT_FALSE(EXECUTEPROG("/no/such/editor  ", "file.txt", true, "/tmp"));
    ASSERT_FALSE(hl::modalTexts().empty());
    EXPECT_EQ(hl::modalTexts().back(), "f-executeProg/Could not execute /no/such/editor");
    EXPECT_FALSE(EXECUTEPROG("/no/such/editor", "file.txt"));
}

TEST_F(SystemServices, TheTwinRecordsProgramStartsWithoutMakingThem) {
    // With programs not run, the twin records the program and its argument as separate items and
    // the folder, and reports success.
    EXPECT_TRUE(EXECUTEPROG("/usr/bin/editor", "report.txt", true, "/tmp"));
    ASSERT_EQ(hl::programStarts().size(), 1u);
    EXPECT_EQ(hl::programStarts()[0].arguments,
              (std::vector<std::string>{"/usr/bin/editor", "report.txt"}));
    EXPECT_EQ(hl::programStarts()[0].folder, "/tmp");
}

TEST_F(SystemServices, MouseMovesPutThePointerBackFirst) {
    // MOVEMOUSE remembers the last point it placed for the whole run, so an
    // earlier test's move may come first: look at the last three moves.
    MOVEMOUSE(ScreenPoint{10, 20});
    // Each move first returns the pointer to the last point placed, so two calls give three moves:
    // (10, 20) twice, then (30, 40).
    MOVEMOUSE(ScreenPoint{30, 40});
    const auto& moves = hl::pointerMoves();
    ASSERT_GE(moves.size(), 3u);
    EXPECT_EQ((std::vector<std::pair<int, int>>(moves.end() - 3, moves.end())),
              (std::vector<std::pair<int, int>>{{10, 20}, {10, 20}, {30, 40}}));
}

TEST_F(SystemServices, StartUpErrorsAreWrittenToErrorDmp) {
    const fs::path folder = freshFolder("errdump");
    const fs::path previous = fs::current_path();
    // ERRDUMP writes error.dmp into the current folder, so the test works inside a fresh one and
    // goes back afterwards.
    fs::current_path(folder);
    struct Row {
        int code;
        const char* text;
    } rows[] = {{2, "Error creating window"},
                {3, "Error creating fonts"},
                {6, "Error creating fonts"},
                {11, "Error creating solid brush"},
                {42, "Error number = 42"}};
    for (const Row& row : rows) {
        try {
            // Each code stops the program with a nonzero status after rewriting the file; codes 3
            // and 6 share a text, and an unknown code shows its number.
            ERRDUMP(row.code);
            // Reached only if ERRDUMP returns instead of stopping.
            ADD_FAILURE() << "ERRDUMP returned";
        } catch (const hl::ProgramStop& stop) {
            EXPECT_NE(stop.status, 0);
        }
        EXPECT_EQ(readFile("error.dmp"),
                  std::string("A startup error occurred:\n\n ") + row.text + "\n");
    }
    fs::current_path(previous);
    fs::remove_all(folder);
}

// The date and time are the C library's local time of the platform's clock
// (the twin's here, set to chosen instants): the month counted from 1, the
// year with four digits, whatever the day.
TEST_F(SystemServices, DateAndTimeAreTheLocalTimeOfThePlatformClock) {
    const std::time_t instants[] = {
        0,                   // 1970-01-01 00:00 UTC
        1709251199,          // 2024-02-29 23:59:59 UTC, the leap day
        1735689599,          // 2024-12-31 23:59:59 UTC
        std::time(nullptr),  // now
    };
    for (const std::time_t instant : instants) {
        // The expected values come from localtime_r on the same instant, so the checks hold in any
        // time zone.
        platform::headless::setWallClock(static_cast<double>(instant));
        std::tm local{};
        localtime_r(&instant, &local);
        int month = 0, day = 0, year = 0, hour = -1, minute = -1;
        QVTIME(month, day, year, hour, minute);
        EXPECT_EQ(month, local.tm_mon + 1) << instant;
        EXPECT_EQ(day, local.tm_mday) << instant;
        EXPECT_EQ(year, local.tm_year + 1900) << instant;
        EXPECT_EQ(hour, local.tm_hour) << instant;
        EXPECT_EQ(minute, local.tm_min) << instant;
        int dateMonth = 0, dateDay = 0, dateYear = 0;
        DATE(dateMonth, dateDay, dateYear);
        EXPECT_EQ(std::make_tuple(dateMonth, dateDay, dateYear), std::make_tuple(month, day, year))
            << instant;
        double seconds = 0;
        SECONDSSINCE1970(seconds);
        // The seconds come back exactly as the wall clock was set.
        EXPECT_EQ(seconds, static_cast<double>(instant));
    }
    // The twin's wall clock runs with its virtual clock.
    const std::time_t start = 1709251199;
    platform::headless::setWallClock(static_cast<double>(start));
    // 60000 milliseconds of virtual clock move the wall clock 60 seconds, to start + 60.
    platform::headless::advanceClock(60000.0);
    const std::time_t later = start + 60;
    std::tm local{};
    localtime_r(&later, &local);
    int month = 0, day = 0, year = 0, hour = -1, minute = -1;
    QVTIME(month, day, year, hour, minute);
    EXPECT_EQ(std::make_tuple(month, day, hour, minute),
              std::make_tuple(local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min));
}

}  // namespace
