/*
 * Prints a direct-access text unit to a PDF through `MYPRINTTEXTFILE` and checks page counts, cut
 * lines and its alerts. The fixture sends print output to "text.pdf" inside a temporary current
 * folder; teardown disconnects the unit and clears that setting. Poppler's pdfinfo and pdftotext
 * read the PDF back, and checks that need them are skipped when pdfinfo is absent. Alerts are read
 * from `modalTexts`.
 */
#include "toolkit/text_printing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/picture.h"
#include "toolkit/graphics_state.h"
#include "toolkit/screen_startup.h"
#include "toolkit/support/headless_screen.h"
#include "toolkit/support/temp_folder.h"

namespace {

using namespace testing_support;
using namespace toolkit_testing;

// The one unit number each test connects; `TearDown` disconnects it.
constexpr int kUnit = 44;

// Runs a shell command with its output redirected into "command.out" in the temporary folder. A
// nonzero exit status yields "FAILED" instead of the output.
std::string commandOutput(const std::string& command) {
    if (std::system((command + " >command.out 2>&1").c_str()) != 0) return "FAILED";
    std::ifstream in("command.out");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool havePoppler() {
    return std::system("command -v pdfinfo >/dev/null 2>&1") == 0;
}

// `atoi` skips the blanks after "Pages:": "Pages:     2" gives 2. A missing field gives -1.
int pdfPages(const std::string& pdf) {
    const std::string info = commandOutput("pdfinfo " + pdf);
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// A direct-access text: count records of length characters, without line ends.
std::string records(int count, int length) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += (("Record " + std::to_string(i)) + std::string(length, ' ')).substr(0, length);
    return text;
}

class TextPrinting : public HeadlessScreen {
  protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        platform::setPrintExport("text.pdf");
    }
    void TearDown() override {
        FILEUNITS::DISCONNECT(kUnit);
        platform::setPrintExport(std::nullopt);
    }
    TemporaryCurrentFolder folder_;
};

// Eighty records fill a page: 160 records make 2 pages, 161 make 3, and zero records still produce
// one page.
TEST_F(TextPrinting, EightyLinesAPage) {
    if (!havePoppler()) GTEST_SKIP() << "no pdfinfo";
    struct Case {
        int count, pages;
    } cases[] = {{160, 2}, {161, 3}, {0, 1}, {1, 1}};
    for (const auto& c : cases) {
        std::istringstream file(records(c.count, 72));
        FILEUNITS::CONNECT(kUnit, file, FILEUNITS::Access::Direct);
        std::remove("text.pdf");
        MYPRINTTEXTFILE(kUnit, 72, c.count);
        EXPECT_EQ(pdfPages("text.pdf"), c.pages) << c.count << " records";
    }
    EXPECT_TRUE(modalTexts().empty());
}

// From each 300-character record only the 114 A's are printed, and the shared font size is the
// same after printing as before.
TEST_F(TextPrinting, LongRecordsAreCutTo114CharactersAndNothingOverflows) {
    if (!havePoppler()) GTEST_SKIP() << "no pdftotext";
    const std::string line = std::string(114, 'A') + std::string(186, 'B');  // 300 characters
    std::istringstream file(line + line);
    FILEUNITS::CONNECT(kUnit, file, FILEUNITS::Access::Direct);
    const int sizeBefore = MYGRAPHDATA::graphicsState.fontSize;
    MYPRINTTEXTFILE(kUnit, 300, 2);
    EXPECT_EQ(MYGRAPHDATA::graphicsState.fontSize, sizeBefore);
    const std::string text = commandOutput("pdftotext -layout text.pdf -");
    EXPECT_NE(text.find(std::string(114, 'A')), std::string::npos) << text;
    EXPECT_EQ(text.find('B'), std::string::npos) << text;
}

// An unconnected unit and a sequential unit are refused with their alerts, and no PDF is written.
TEST_F(TextPrinting, RefusalsAndReadErrors) {
    MYPRINTTEXTFILE(kUnit, 72, 3);
    ASSERT_FALSE(modalTexts().empty());
    EXPECT_EQ(modalTexts().back(), "Text file not opened for printing");
    EXPECT_FALSE(std::ifstream("text.pdf").good());

    std::istringstream sequential(records(3, 72));
    FILEUNITS::CONNECT(kUnit, sequential, FILEUNITS::Access::Sequential);
    MYPRINTTEXTFILE(kUnit, 72, 3);
    EXPECT_EQ(modalTexts().back(), "Text file not a direct access file");
    EXPECT_FALSE(std::ifstream("text.pdf").good());

    // Five records asked of a file of three: the three are printed, then the alert.
    std::istringstream shortFile(records(3, 72));
    FILEUNITS::CONNECT(kUnit, shortFile, FILEUNITS::Access::Direct);
    MYPRINTTEXTFILE(kUnit, 72, 5);
    EXPECT_EQ(modalTexts().back(), "Error reading text file");
    EXPECT_TRUE(std::ifstream("text.pdf").good());
    if (havePoppler()) {
        const std::string text = commandOutput("pdftotext -layout text.pdf -");
        EXPECT_NE(text.find("Record 3"), std::string::npos) << text;
    }
}

// Without a print export there is no printer, and the call ends with the printer alert.
TEST_F(TextPrinting, CancelledDialogPrintsNothing) {
    platform::setPrintExport(std::nullopt);  // no printer without a display: as if cancelled
    std::istringstream file(records(3, 72));
    FILEUNITS::CONNECT(kUnit, file, FILEUNITS::Access::Direct);
    MYPRINTTEXTFILE(kUnit, 72, 3);
    EXPECT_EQ(modalTexts().back(), "Failed to assign printer device");
}

// The printed document could not be started: the print operation's own alert.
TEST_F(TextPrinting, PrintFailureIsReported) {
    // The export path's folder does not exist, so the print cannot start. The alert begins with
    // the print operation's message.
    platform::setPrintExport("missing/text.pdf");
    std::istringstream file(records(3, 72));
    FILEUNITS::CONNECT(kUnit, file, FILEUNITS::Access::Direct);
    MYPRINTTEXTFILE(kUnit, 72, 3);
    ASSERT_FALSE(modalTexts().empty());
    EXPECT_EQ(modalTexts().back().rfind("Unable to start printing of picture&", 0), 0u)
        << modalTexts().back();
}

}  // namespace
