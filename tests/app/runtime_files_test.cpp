// The files that ship beside the program are in the run-time folder after the
// build, in a form their readers take: the logo as a plain BMP for the icon
// manager, the help page as one document whose internal links all land, the
// licence within the width of the program's text viewer.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/golden.h"

namespace {

std::string shippedFile(const std::string& name) {
    const std::string path = std::string(NIVRA_RUNTIME_DIR) + "/" + name;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path << " is not in the run-time folder";
    return testing_support::readWholeFile(path);
}

std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

TEST(RuntimeFilesTest, LogoIsAnUncompressed24BitBmpOf256By160) {
    const std::string bmp = shippedFile("Tools/VombraNivraIcon.bmp");
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(littleEndian(bmp, 2, 4), bmp.size()) << "file size field";
    EXPECT_EQ(littleEndian(bmp, 10, 4), 54u) << "pixel data offset";
    EXPECT_EQ(littleEndian(bmp, 14, 4), 40u) << "BITMAPINFOHEADER size";
    EXPECT_EQ(littleEndian(bmp, 18, 4), 256u) << "width";
    EXPECT_EQ(littleEndian(bmp, 22, 4), 160u) << "height (positive: rows bottom-up)";
    EXPECT_EQ(littleEndian(bmp, 26, 2), 1u) << "planes";
    EXPECT_EQ(littleEndian(bmp, 28, 2), 24u) << "bits per pixel";
    EXPECT_EQ(littleEndian(bmp, 30, 4), 0u) << "compression (BI_RGB)";
    // Rows of 256 pixels are 768 bytes, already a multiple of four.
    EXPECT_EQ(bmp.size(), 54u + 768u * 160u);
}

std::vector<std::string> allMatches(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern, std::regex::icase);
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.push_back(it->size() > 1 ? (*it)[1].str() : it->str());
    return found;
}

TEST(RuntimeFilesTest, HelpPageIsOneSelfContainedDocumentWhoseLinksAllLand) {
    const std::string page = shippedFile("Tools/Help/nivraHelp.htm");
    ASSERT_FALSE(page.empty());
    for (const char* tag : {"html", "head", "body"}) {
        EXPECT_EQ(allMatches(page, std::string("<") + tag + "[\\s>]").size(), 1u) << "<" << tag;
        EXPECT_EQ(allMatches(page, std::string("</") + tag + ">").size(), 1u) << "</" << tag;
    }
    // Opened from disk by any browser, without a network: nothing is fetched or run.
    EXPECT_TRUE(allMatches(page, "<script").empty());
    EXPECT_TRUE(allMatches(page, "\\ssrc\\s*=").empty());

    std::set<std::string> ids;
    for (const std::string& id : allMatches(page, "\\sid=\"([^\"]*)\""))
        EXPECT_TRUE(ids.insert(id).second) << "id \"" << id << "\" appears twice";
    const std::vector<std::string> links = allMatches(page, "\\shref=\"([^\"]*)\"");
    EXPECT_FALSE(links.empty());
    for (const std::string& link : links) {
        ASSERT_TRUE(link.size() > 1 && link[0] == '#') << "link \"" << link << "\" leaves the page";
        EXPECT_TRUE(ids.count(link.substr(1))) << "link \"" << link << "\" has no target";
    }
}

TEST(RuntimeFilesTest, LicenceLinesFitTheTextViewer) {
    const std::string licence = shippedFile("Eula.txt");
    ASSERT_FALSE(licence.empty());
    std::istringstream in(licence);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        EXPECT_LE(line.size(), 78u) << "line " << number;
        EXPECT_EQ(line.find('\r'), std::string::npos) << "line " << number;
    }
}

}  // namespace
