// Form files: compiling a source, reading the index and pages back, the
// write-back of a page, the copy, and the fatal texts of broken files.
#include "forms/form_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "forms/support/forms_screen.h"
#include "platform/headless.h"
#include "support/forms_screen.h"
#include "textio/host_path.h"
#include "toolkit/support/temp_folder.h"

namespace {

using namespace IOTOOLSLIB;
using textio::padTo;

void writeFile(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
}

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The records of a compiled file as written: 300 characters and a line end each.
std::vector<std::string> storedRecords(const std::string& name) {
    const std::string bytes = readFile(name);
    EXPECT_EQ(bytes.size() % 301, 0u) << "whole records only";
    std::vector<std::string> records;
    for (std::size_t at = 0; at + 301 <= bytes.size(); at += 301) {
        EXPECT_EQ(bytes[at + 300], '\n');
        records.push_back(bytes.substr(at, 300));
    }
    return records;
}

std::string source(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class FormFiles : public forms_testing::FormsScreen {
  protected:
    toolkit_testing::TemporaryCurrentFolder folder;
};

// Three pages entries from two pages: lines A | B C | end mark.
TEST_F(FormFiles, CompilesTheSixLineExample) {
    writeFile("forms.txt", source({"AAAAAA", "Eop", "BBBBBB", "CCCCCC", "Eop", "Eom"}));
    MAKEFORMFILE("forms.txt", "forms.frm");
    const std::vector<std::string> records = storedRecords("forms.frm");
    const std::vector<std::string> expected = {
        padTo("Form manager file            (DO NOT EDIT)", 300),
        padTo("    3  100", 300),
        padTo("    4    6    5    6    7    0", 300),
        padTo("AAAAAA", 300),
        padTo("BBBBBB", 300),
        padTo("CCCCCC", 300),
        padTo("Eom", 300),
    };
    EXPECT_EQ(records, expected);

    FormManagerFile file("forms.frm");
    ASSERT_EQ(file.pageEntries(), 3);
    EXPECT_EQ(file.entry(1).firstRecord, 4);
    EXPECT_EQ(file.entry(2).firstRecord, 5);
    EXPECT_EQ(file.entry(2).width, 6);
    EXPECT_EQ(file.entry(3).width, 0);
    EXPECT_EQ(file.readPage(1), (std::vector<std::string>{padTo("AAAAAA", 300)}));
    EXPECT_EQ(file.readPage(2),
              (std::vector<std::string>{padTo("BBBBBB", 300), padTo("CCCCCC", 300)}));
    EXPECT_EQ(platform::headless::modalTexts().size(), 0u);
}

TEST_F(FormFiles, ElevenPagesTakeTwoIndexRecords) {
    std::vector<std::string> lines;
    for (int page = 1; page <= 11; ++page) {
        lines.push_back("Page " + std::to_string(page) + " line");
        lines.push_back("Eop");
    }
    lines.push_back("Eom");
    writeFile("forms.txt", source(lines));
    MAKEFORMFILE("forms.txt", "forms.frm");
    FormManagerFile file("forms.frm");
    ASSERT_EQ(file.pageEntries(), 12);
    EXPECT_EQ(file.entry(1).firstRecord, 5);
    EXPECT_EQ(file.entry(11).firstRecord, 15);
    EXPECT_EQ(file.entry(11).width, 12);
    EXPECT_EQ(file.entry(12).firstRecord, 16);
    EXPECT_EQ(textio::trimRight(file.readPage(11)[0]), "Page 11 line");
    EXPECT_EQ(textio::trimRight(storedRecords("forms.frm")[3]), "   15   12   16    0");
}

TEST_F(FormFiles, WidthCountsTheEopLineAndLinesAreCutAndLoseTheirCR) {
    const std::string longLine(320, 'x');
    writeFile("forms.txt", "ab\r\n" + longLine + "\r\nEop and more words\r\nleft over\nEom\r\n");
    MAKEFORMFILE("forms.txt", "forms.frm");
    FormManagerFile file("forms.frm");
    ASSERT_EQ(file.pageEntries(), 2);
    EXPECT_EQ(file.entry(1).width, 300);
    const std::vector<std::string> page = file.readPage(1);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0], padTo("ab", 300)) << "the CR is dropped";
    EXPECT_EQ(page[1], std::string(300, 'x'));
    // Lines after the last "Eop" belong to no page but are kept before "Eom".
    const std::vector<std::string> records = storedRecords("forms.frm");
    EXPECT_EQ(textio::trimRight(records[5]), "left over");
    EXPECT_EQ(textio::trimRight(records[6]), "Eom");
    EXPECT_EQ(file.entry(2).firstRecord, 6);

    writeFile("narrow.txt", source({"ab", "Eop and more words", "Eom"}));
    MAKEFORMFILE("narrow.txt", "narrow.frm");
    EXPECT_EQ(FormManagerFile("narrow.frm").entry(1).width, 18);
}

TEST_F(FormFiles, CompileFailures) {
    writeFile("noEom.txt", source({"A", "Eop"}));
    EXPECT_FATAL(MAKEFORMFILE("noEom.txt", "forms.frm"),
                 "f-makeFormFile/Did not find Eom terminator in text file");
    EXPECT_FALSE(std::filesystem::exists("forms.frm"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              1)
        << "no half-made file is left";

    EXPECT_FATAL(MAKEFORMFILE("missing.txt", "forms.frm"),
                 "f-makeFormFile/Unable to open text form file: missing.txt");
    writeFile("forms.txt", source({"A", "Eop", "Eom"}));
    EXPECT_FATAL(MAKEFORMFILE("forms.txt   ", "no such folder/forms.frm   "),
                 "f-makeFormFile/Unable to open form file: no such folder/forms.frm");
}

TEST_F(FormFiles, AMissingCompiledFileIsCompiledFromItsSource) {
    // Without a source (started away from the program's folder): where it was
    // looked for, the system's reason and where to start the program, in
    // place of a source file named "Null".
    EXPECT_FATAL(openFormManagerFile(padTo("Tools\\nivraForms.frm", 512), padTo("Null", 512)),
                 "f-makeFormFile/Unable to open form file: Tools/nivraForms.frm: No such file or "
                 "directory&It is looked for in the current folder " +
                     std::filesystem::current_path().string() +
                     ": start the program from its own folder.");

    const std::size_t shown = platform::headless::modalTexts().size();
    std::filesystem::create_directory("Tools");
    writeFile("Tools/forms.txt", source({"&Title", "{abc}", "Eop", "Eom"}));
    FormManagerFile file = openFormManagerFile("Tools\\nivraForms.frm", "Tools\\forms.txt");
    EXPECT_EQ(file.pageEntries(), 2);
    EXPECT_TRUE(std::filesystem::exists("Tools/nivraForms.frm"));
    EXPECT_EQ(platform::headless::modalTexts().size(), shown)
        << "the status line says it is making the file; nothing modal";
}

TEST_F(FormFiles, OpenFailures) {
    EXPECT_FATAL(FormManagerFile("gone.frm"),
                 "f-formManager/Failed to open form file: \"gone.frm\": No such file or directory");

    writeFile("bad.frm", padTo("Form manager fil", 300) + "\n");
    EXPECT_FATAL(FormManagerFile("bad.frm"), "f-pageScan/Invalid header for form manager file");

    writeFile("forms.txt", source({"AAAAAA", "Eop", "Eom"}));
    MAKEFORMFILE("forms.txt", "forms.frm");
    FormManagerFile file("forms.frm");
    EXPECT_FATAL(file.readPage(0),
                 "f-formManager/Invalid page number accessed from form file: forms.frm");
    EXPECT_FATAL(file.readPage(2),
                 "f-formManager/Invalid page number accessed from form file: forms.frm");
}

// A damaged compiled file stops with a clear text; nothing is read outside it.
TEST_F(FormFiles, DamagedIndexIsFatal) {
    const std::string header = padTo(FormFileHeader, 300) + "\n";
    auto record = [](const std::string& text) { return padTo(text, 300) + "\n"; };
    const struct {
        const char* why;
        std::string content;
    } cases[] = {
        {"header alone", header},
        {"no page count", header + record("  abc  100")},
        {"page count 0", header + record("    0  100") + record("")},
        {"more index records than the file holds", header + record("99999  100")},
        {"a page beyond the end",
         header + record("    2  100") + record("    4    6   90    0") + record("line")},
        {"pages out of order", header + record("    3  100") +
                                   record("    5    6    4    6    6    0") + record("a") +
                                   record("b")},
        {"a negative width",
         header + record("    2  100") + record("    4   -1    5    0") + record("a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        writeFile("damaged.frm", c.content);
        EXPECT_FATAL(FormManagerFile("damaged.frm"),
                     "f-pageScan/Invalid page index in form manager file: damaged.frm");
    }
}

// A word, a field of three stored characters, b1, B2 and an OK control.
TEST_F(FormFiles, WriteBackOfAFieldAndButtons) {
    writeFile("forms.txt",
              source({"&Example", "Level {abc} b1 B2 #OK#", "static line", "Eop", "Eom"}));
    MAKEFORMFILE("forms.txt", "forms.frm");
    {
        FormManagerFile file("forms.frm");
        const std::vector<std::string> page = file.readPage(1);
        const PageScan scan = scanPage(page);
        ASSERT_EQ(scan.count(MarkerKind::TextField), 1);
        EXPECT_EQ(scan.markers[0].width, 3);
        file.writeBackPage(1, scan, PageValues{{"xy"}, {true, true}});
    }
    FormManagerFile file("forms.frm");
    const std::vector<std::string> page = file.readPage(1);
    EXPECT_EQ(page[0], padTo("&Example", 300));
    EXPECT_EQ(page[1], padTo("Level {xy } B1 B2 #OK#", 300));
    EXPECT_EQ(page[2], padTo("static line", 300));
    EXPECT_EQ(storedRecords("forms.frm").size(), 7u) << "nothing added or moved";
}

TEST_F(FormFiles, WriteBackKeepsBracesOutAndStaticFieldsAsTheyStand) {
    std::vector<std::string> lines = {"{static  } {boxed     } b3", "no markers", "{cut}"};
    const PageScan scan = scanPage(lines);
    const PageValues values{{std::nullopt, "a{b}c", "longer than five"}, {false}};
    EXPECT_EQ(writeBackLines(lines, scan, values), (std::vector<int>{1, 3}));
    EXPECT_EQ(lines[0], "{static  } {a(b)c     } b3");
    EXPECT_EQ(lines[1], "no markers");
    EXPECT_EQ(lines[2], "{lon}");
    EXPECT_EQ(scanPage(lines).count(MarkerKind::TextField), 3) << "the page still scans whole";

    EXPECT_EQ(withoutBraces("{pasted}"), "(pasted)");
    EXPECT_EQ(fieldTextForFile("}", 3), ")  ");
}

TEST_F(FormFiles, CopyFormFile) {
    writeFile("forms.txt", source({"Line {a} b1", "Eop", "Eom"}));
    MAKEFORMFILE("forms.txt", "forms.frm");
    int status = -1;
    COPYFORMFILE("forms.frm", "copy.frm", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("copy.frm"), readFile("forms.frm"));

    COPYFORMFILE("forms.frm", "forms.frm", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("copy.frm"), readFile("forms.frm")) << "a copy onto itself loses nothing";

    COPYFORMFILE("forms.frm", "no folder/copy.frm  ", status);
    EXPECT_EQ(status, 1);
    ASSERT_FALSE(platform::headless::modalTexts().empty());
    EXPECT_EQ(
        platform::headless::modalTexts().back(),
        asShown(
            "The system has refused permission to open the resource file \"no folder/copy.frm\" "
            "with READ and WRITE access.&Check your folder file permissions."));

    EXPECT_FATAL(COPYFORMFILE("absent.frm", "copy.frm", status),
                 "f-copyFormFile/Unable to open form file: absent.frm");
}

}  // namespace

namespace {

// Random sources and damaged compiled files: every one compiles or stops with
// a fatal text, and every page that opens scans and writes back inside its
// records. (The fuzz target goes further; this keeps the guarantee in CI.)
TEST_F(FormFiles, RandomSourcesAndDamagedFilesNeverReadOutsideTheFile) {
    const std::vector<std::string> pieces = {
        "Eop", "Eom", "{", "}", "|Lis", "|Dro", "|End", "|",  "#",  "@",
        "b1",  "B12", "&", " ", "x",    "\r",   "\n",   "\n", "\n", std::string(310, 'w')};
    unsigned state = 12345;
    auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    int compiled = 0;
    for (int run = 0; run < 150; ++run) {
        std::string text;
        const unsigned count = next(60);
        for (unsigned i = 0; i < count; ++i) text += pieces[next(pieces.size())];
        if (next(2) == 0) text += "\nEom\n";
        writeFile("random.txt", text);
        std::filesystem::remove("random.frm");
        try {
            MAKEFORMFILE("random.txt", "random.frm");
            std::string bytes = readFile("random.frm");
            if (next(3) == 0 && !bytes.empty()) {  // damage one byte or cut the file short
                if (next(2) == 0)
                    bytes[next(static_cast<unsigned>(bytes.size()))] = static_cast<char>(next(256));
                else
                    bytes.resize(next(static_cast<unsigned>(bytes.size())));
                writeFile("random.frm", bytes);
            }
            FormManagerFile file("random.frm");
            ++compiled;
            for (int page = 1; page < file.pageEntries(); ++page) {
                const std::vector<std::string> lines = file.readPage(page);
                for (const std::string& line : lines) ASSERT_EQ(line.size(), 300u);
                const PageScan scan = scanPage(lines);
                PageValues values{std::vector<std::optional<std::string>>(
                                      static_cast<std::size_t>(scan.count(MarkerKind::TextField)),
                                      std::string("{typed}")),
                                  std::vector<bool>(8, true)};
                file.writeBackPage(page, scan, values);
            }
        } catch (const platform::headless::ProgramStop& stop) {
            EXPECT_NE(stop.status, 0);
        }
    }
    EXPECT_GT(compiled, 10) << "the runs reach the reader, not only the compiler's checks";
}

}  // namespace
