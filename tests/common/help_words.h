// The shipped help page and the README as a test reads them: their words with
// every run of white space one blank, so that a sentence is found whatever its
// line breaks.
#pragma once

#include <fstream>
#include <string>

namespace testing_support {

inline std::string wordsOf(const std::string& path) {
    std::ifstream in(path);
    std::string words;
    for (std::string word; in >> word;) words += word + ' ';
    return words;
}

inline std::string helpWords() {
    return wordsOf(NIVRA_SOURCE_DIR "/data/Tools/Help/nivraHelp.htm");
}

inline std::string readmeWords() {
    return wordsOf(NIVRA_SOURCE_DIR "/README.md");
}

}  // namespace testing_support
