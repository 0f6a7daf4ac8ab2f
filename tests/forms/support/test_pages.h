// Small form sources written for a test: the pages given line by line, put
// into "pages.txt" of the current folder, which the form manager compiles
// into "pages.frm" itself (the compiled file is removed first).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "forms/form_records.h"
#include "toolkit/graphics_state.h"

namespace forms_testing {

inline void writePages(const std::vector<std::vector<std::string>>& pages) {
    std::ofstream out("pages.txt", std::ios::binary);
    for (const auto& page : pages) {
        for (const std::string& line : page) out << line << '\n';
        out << "Eop\n";
    }
    out << "Eom\n";
    std::filesystem::remove("pages.frm");
}

// A record for a page of the test's pages.
inline IOTOOLSLIB::FormRecord pageForm(int page, IOTOOLSLIB::FormOptions options) {
    IOTOOLSLIB::FormRecord form;
    options.textFormFile = "pages.txt";
    IOTOOLSLIB::INITFORM(form, "pages.frm", page, options);
    return form;
}

// The small font's measures, which the layout works in.
struct Cells {
    int h, a, w, wb;
};
inline Cells cells() {
    const auto& s = MYGRAPHDATA::graphicsState.smallFont;
    return {s.charh, s.ascent, s.charw, s.charwb};
}

// x of a page column for a form whose left edge is at left.
inline int columnX(int left, int column) {
    const Cells c = cells();
    return left + (3 * c.w) / 2 + (column - 1) * c.w;
}

}  // namespace forms_testing
