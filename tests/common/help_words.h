// The shipped help page as a test reads it: its words with every run of white
// space one blank, so that a sentence is found whatever its line breaks.
#pragma once

#include <fstream>
#include <string>

namespace testing_support {

inline std::string helpWords() {
    std::ifstream in(NIVRA_SOURCE_DIR "/data/Tools/Help/nivraHelp.htm");
    std::string help;
    for (std::string word; in >> word;) help += word + ' ';
    return help;
}

}  // namespace testing_support
