// The state of PostScript plot output that the drawing primitives read.
#pragma once

#include <cstdio>
#include <string>

namespace MYGRAPHDATA {

struct PostScriptOutput {
    bool active = false;
    int pathElements = 0;
    std::string baseName;       // 50 characters
    std::FILE* file = nullptr;  // open whenever active
};

extern PostScriptOutput postScriptOutput;

}  // namespace MYGRAPHDATA
