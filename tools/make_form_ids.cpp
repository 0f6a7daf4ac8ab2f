// Build-time helper: writes the header of named ids for the pages of a form
// source, so that callers name a page's fields, buttons, push controls and
// lists instead of counting them. A page edit that moves a control changes
// only the numbers behind the names; one that removes or renames a control
// removes its name, and the callers that used it no longer compile.
//
//   make_form_ids SOURCE HEADER [LABEL=Name ...] [--form Form=Page,Page,... ...]
//
// Names come from the page text (a field from the words left of it, a box
// heading from its own text, a button and a control from their labels, a list
// from the heading of the box it stands in); each name carries a comment with
// where it stands. A page is named after its title line; a page without one
// must be named on the command line by its first label (LABEL=Name). A form
// that shows several pages in turn (--form, its pages by name without "Page")
// gets its capacities: the most of each count among its pages. A fault is
// reported on standard error with a failure status, and no header is written.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "forms/form_files.h"
#include "forms/page_scanner.h"

namespace {

using IOTOOLSLIB::MarkerKind;
using IOTOOLSLIB::PageMarker;

struct Failure {
    std::string text;
};

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Words to an identifier: "Max plot AEP 1 in Y" -> maxPlotAep1InY; a leading
// row number ("1 Mean of ln flow") is dropped.
std::string identifier(const std::string& text, bool upperFirst = false) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    while (!words.empty() && std::isdigit(static_cast<unsigned char>(words.front()[0])) &&
           words.size() > 1)
        words.erase(words.begin());
    std::string id;
    for (std::string w : words) {
        for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!id.empty() || upperFirst) w[0] = static_cast<char>(std::toupper(w[0]));
        id += w;
    }
    if (!id.empty() && std::isdigit(static_cast<unsigned char>(id[0]))) id = "n" + id;
    return id;
}

// The columns (from 1) a marker takes on its line.
std::pair<int, int> span(const PageMarker& m, const std::string& line) {
    const int end = static_cast<int>(line.size());
    switch (m.kind) {
        case MarkerKind::TextField:
            return {m.column, m.endColumn + 1};
        case MarkerKind::Button:
            return {m.column, m.endColumn};
        case MarkerKind::PushControl:
            return {m.column, m.endColumn > 0 ? m.endColumn : end};
        case MarkerKind::ListBox:
        case MarkerKind::DropBox:
        case MarkerKind::BoxEnd:
            return {m.column, m.column + 3};
        case MarkerKind::Corner3D:
            return {m.column, m.column};
    }
    return {m.column, m.column};
}

struct Page {
    int number = 0;
    std::vector<std::string> lines;
    IOTOOLSLIB::PageScan scan;
    // Per line: the columns no marker takes ("" where one does).
    std::vector<std::string> free;

    void findFreeText() {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string text = lines[i];
            if (!text.empty() && text[0] == '&') text = "";
            for (const PageMarker& m : scan.markers) {
                if (m.line != static_cast<int>(i) + 1) continue;
                auto [first, last] = span(m, text);
                for (int c = first; c <= last && c <= static_cast<int>(text.size()); ++c)
                    text[static_cast<std::size_t>(c - 1)] = '\0';
                if (m.kind == MarkerKind::ListBox || m.kind == MarkerKind::DropBox)
                    if (m.endColumn > 0 && m.endColumn <= static_cast<int>(text.size()))
                        text[static_cast<std::size_t>(m.endColumn - 1)] = '\0';
            }
            free.push_back(text);
        }
    }

    // The words just left of column c of a line, back to a marker or a gap of
    // three blanks.
    std::string wordsLeftOf(int line, int c) const {
        const std::string& text = free[static_cast<std::size_t>(line - 1)];
        std::string words;
        for (int k = std::min(c - 1, static_cast<int>(text.size())); k >= 1; --k) {
            const char ch = text[static_cast<std::size_t>(k - 1)];
            if (ch == '\0') break;
            words.insert(words.begin(), ch);
            if (words.starts_with("   ") && !trim(words).empty()) break;
        }
        return trim(words);
    }
    // The words just right of column c, up to a marker or a gap of three blanks.
    std::string wordsRightOf(int line, int c) const {
        const std::string& text = free[static_cast<std::size_t>(line - 1)];
        std::string words;
        for (int k = c + 1; k <= static_cast<int>(text.size()); ++k) {
            const char ch = text[static_cast<std::size_t>(k - 1)];
            if (ch == '\0') break;
            words += ch;
            if (words.ends_with("   ") && !trim(words).empty()) break;
        }
        return trim(words);
    }
    std::string title() const {
        if (lines.empty() || !lines[0].starts_with('&')) return "";
        const std::string t = trim(lines[0].substr(1));
        return t.find_first_not_of('-') == std::string::npos ? "" : t;
    }
};

struct Named {
    std::string name;
    int number = 0;
    std::string where;
};

struct Group {
    std::string name;
    std::vector<int> buttons;
};

struct PageIds {
    std::string name;
    std::string naming;  // how the page got its name
    int number = 0;
    std::vector<Named> fields, buttons, controls, lists;
    std::vector<Group> groups;
    int boxes3D = 0;
};

// What a page holds, and so what a form must have room for to show it.
struct Counts {
    int textFields = 0, buttons = 0, controls = 0, lists = 0, boxes3D = 0;
};

Counts countsOf(const PageIds& ids) {
    return {static_cast<int>(ids.fields.size()), static_cast<int>(ids.buttons.size()),
            static_cast<int>(ids.controls.size()), static_cast<int>(ids.lists.size()), ids.boxes3D};
}

void writeCounts(std::ostream& out, const Counts& c) {
    out << "inline constexpr int textFields = " << c.textFields << ", buttons = " << c.buttons
        << ", controls = " << c.controls << ", lists = " << c.lists << ", boxes3D = " << c.boxes3D
        << ";\n";
}

// A form that shows several pages in turn, with the pages' names (no "Page").
struct MultiPageForm {
    std::string name;
    std::vector<std::string> pages;
};

std::string where(const PageMarker& m) {
    return "line " + std::to_string(m.line) + ", column " + std::to_string(m.column);
}

// Appends 2, 3, ... to a name already taken among those of its kind.
void addNamed(std::vector<Named>& into, std::string name, int number, std::string at) {
    std::string unique = name;
    for (int n = 2;
         std::any_of(into.begin(), into.end(), [&](const Named& x) { return x.name == unique; });
         ++n)
        unique = name + std::to_string(n);
    into.push_back({unique, number, std::move(at)});
}

// A 3-D box, with its heading (a field right after its corner).
struct Box {
    int top = 0, left = 0, bottom = 0, right = 0;
    std::string heading;
};

// The page's 3-D boxes, and the text of each field that heads one, by its
// marker's index.
std::vector<Box> boxesOf(const Page& page, std::map<std::size_t, std::string>& headings) {
    const auto& markers = page.scan.markers;
    std::vector<Box> boxes;
for (std::size_t i = 0; i < markers.size(); ++i) {
        const PageMarker& m = markers[i];
        if (m.kind != MarkerKind::Corner3D) continue;
        if (!m.second) {
            boxes.push_back({.top = m.line, .left = m.column, .heading = {}});
            if (i + 1 < markers.size() && markers[i + 1].kind == MarkerKind::TextField &&
                markers[i + 1].line == m.line &&
                trim(page.free[m.line - 1].substr(m.column,
                                                  markers[i + 1].column - m.column - 1)) == "") {
                const std::string& line = page.lines[m.line - 1];
                const PageMarker& f = markers[i + 1];
                boxes.back().heading = trim(line.substr(f.column, f.endColumn - f.column));
                headings[i + 1] = boxes.back().heading;
            }
        } else {
            for (auto b = boxes.rbegin(); b != boxes.rend(); ++b)
                if (b->bottom == 0) {
                    b->bottom = m.line;
                    b->right = m.column;
                    break;
                }
        }
    }
    return boxes;
}

PageIds name(const Page& page, const std::map<std::string, std::string>& pageNames,
             std::map<std::string, bool>& used) {
    PageIds ids;
    ids.number = page.number;
    const auto& markers = page.scan.markers;

    std::map<std::size_t, std::string> headings;  // marker index -> heading text
    const std::vector<Box> boxes = boxesOf(page, headings);
    ids.boxes3D = static_cast<int>(boxes.size());
    auto boxAround = [&](int line, int column) -> const Box* {
        const Box* inner = nullptr;
        for (const Box& b : boxes)
            if (b.top <= line && line <= b.bottom && b.left <= column && column <= b.right)
                inner = &b;
        return inner;
    };

    std::string lastBase;  // the last field's name before any number
    int sinceBase = 0;
    std::string firstLabel;
    std::map<int, std::string> captions;  // button group -> caption ("Shift H:")
    std::map<int, std::vector<int>> groupButtons;
    std::map<int, std::pair<int, int>> groupFirstPlace;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const PageMarker& m = markers[i];
        switch (m.kind) {
            case MarkerKind::TextField: {
                std::string base;
                if (auto h = headings.find(i); h != headings.end()) {
                    addNamed(ids.fields, identifier(h->second) + "Heading", m.number, where(m));
                    if (firstLabel.empty()) firstLabel = h->second;
                    lastBase = identifier(h->second);
                    sinceBase = 0;
                    break;
                }
                const std::string label = page.wordsLeftOf(m.line, m.column);
                base = identifier(label);
                if (!base.empty()) {
                    if (firstLabel.empty()) firstLabel = label;
                    addNamed(ids.fields, base, m.number, where(m));
                    lastBase = base;
                    sinceBase = 1;
                    break;
                }
                if (lastBase.empty())
                    throw Failure{"page " + std::to_string(page.number) +
                                  ": a field with no words before it and no heading above, " +
                                  where(m)};
                addNamed(ids.fields, lastBase + std::to_string(++sinceBase), m.number,
                         where(m) + ", after \"" + lastBase + "\"");
                break;
            }
            case MarkerKind::Button: {
                const std::string label = page.wordsRightOf(m.line, m.endColumn);
                if (!groupButtons.contains(m.group)) {
                    const std::string left = page.wordsLeftOf(m.line, m.column);
                    if (left.ends_with(':')) captions[m.group] = left;
                    groupFirstPlace[m.group] = {m.line, m.column};
                }
                groupButtons[m.group].push_back(m.number);
                const std::string caption =
                    captions.contains(m.group) ? captions[m.group] + " " : "";
                const std::string id = identifier(caption + label);
                if (id.empty())
                    throw Failure{"page " + std::to_string(page.number) +
                                  ": a button with no label, " + where(m)};
                if (firstLabel.empty()) firstLabel = label;
                addNamed(ids.buttons, id, m.number,
                         where(m) + ", group " + std::to_string(m.group));
                break;
            }
            case MarkerKind::PushControl: {
                const std::string id = identifier(m.label);
                if (id.empty())
                    throw Failure{"page " + std::to_string(page.number) +
                                  ": a push control with no label, " + where(m)};
                if (firstLabel.empty()) firstLabel = trim(m.label);
                addNamed(ids.controls, id, m.number, where(m));
                break;
            }
            case MarkerKind::ListBox:
            case MarkerKind::DropBox: {
                const Box* box = boxAround(m.line, m.column);
                const std::string id =
                    box && !box->heading.empty() ? identifier(box->heading) : "main";
                addNamed(ids.lists, id, m.number, where(m));
                break;
            }
            default:
                break;
        }
    }
    // A group is named by its caption, else by the heading of the box it has
    // to itself, else by its first button.
    // Named members, not structured bindings: clang 14 (the fuzz build) cannot
    // capture a binding in a lambda.
    for (const auto& entry : groupButtons) {
        const int group = entry.first;
        const std::vector<int>& buttons = entry.second;
        std::string id;
        if (captions.contains(group)) {
            id = identifier(captions[group]);
        } else {
            const auto [line, column] = groupFirstPlace[group];
            const Box* box = boxAround(line, column);
            const bool alone =
                box && std::none_of(groupFirstPlace.begin(), groupFirstPlace.end(), [&](auto& g) {
                    return g.first != group && boxAround(g.second.first, g.second.second) == box;
                });
            if (alone && !box->heading.empty()) id = identifier(box->heading);
        }
        if (id.empty()) {
            const auto first = std::find_if(ids.buttons.begin(), ids.buttons.end(),
                                            [&](const Named& b) { return b.number == buttons[0]; });
            id = first->name;
        }
        ids.groups.push_back({id, buttons});
    }

    const std::string title = page.title();
    if (!title.empty()) {
        ids.name = identifier(title, true);
        if (!ids.name.ends_with("Page")) ids.name += "Page";
        ids.naming = "its title \"" + title + "\"";
    } else if (auto given = pageNames.find(firstLabel); given != pageNames.end()) {
        ids.name = given->second + "Page";
        ids.naming =
            "untitled; named on the command line by its first label \"" + firstLabel + "\"";
        used[firstLabel] = true;
    } else {
        throw Failure{"page " + std::to_string(page.number) +
                      " has no title: name it by its first label, \"" + firstLabel + "=Name\""};
    }
    return ids;
}

void writeIds(std::ostream& out, const char* type, const char* space,
              const std::vector<Named>& named, int page) {
    if (named.empty()) return;
    out << "namespace " << space << " {\n";
    for (const Named& n : named)
        out << "inline constexpr " << type << " " << n.name << "{" << page << ", " << n.number
            << "};  // " << n.where << "\n";
    out << "}  // namespace " << space << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: make_form_ids SOURCE HEADER [LABEL=Name ...] "
                     "[--form Form=Page,Page,... ...]\n");
        return 2;
    }
    std::map<std::string, std::string> pageNames;
    std::map<std::string, bool> used;
    std::vector<MultiPageForm> forms;
    for (int a = 3; a < argc; ++a) {
        const bool form = std::string(argv[a]) == "--form" && a + 1 < argc;
        if (form) ++a;
        const std::string given = argv[a];
        const auto equals = form ? given.find('=') : given.rfind('=');
        if (equals == std::string::npos || (form && equals + 1 == given.size())) {
            std::fprintf(stderr, "make_form_ids: %s is not %s\n", argv[a],
                         form ? "Form=Page,Page,..." : "LABEL=Name");
            return 2;
        }
        if (form) {
            MultiPageForm f{given.substr(0, equals), {}};
            std::istringstream pages(given.substr(equals + 1));
            for (std::string page; std::getline(pages, page, ',');) f.pages.push_back(page);
            forms.push_back(f);
            continue;
        }
        pageNames[given.substr(0, equals)] = given.substr(equals + 1);
        used[given.substr(0, equals)] = false;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_form_ids: cannot read %s\n", argv[1]);
        return 1;
    }
    // Pages as the form file keeps them: cut at "Eop", the module ended by "Eom".
    std::vector<Page> pages(1);
    std::string line;
    bool ended = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > static_cast<std::size_t>(IOTOOLSLIB::FormFileRecordLength))
            line.resize(IOTOOLSLIB::FormFileRecordLength);
        if (line.starts_with("Eom")) {
            ended = true;
            break;
        }
        if (line.starts_with("Eop"))
            pages.emplace_back();
        else
            pages.back().lines.push_back(line);
    }
    if (!ended) {
        std::fprintf(stderr, "make_form_ids: no Eom line in %s\n", argv[1]);
        return 1;
    }
    std::ostringstream out;
    out << "// Generated by make_form_ids from " << argv[1] << "; do not edit.\n"
        << "// The named ids of each form page (forms/page_ids.h).\n"
        << "#pragma once\n\n#include <array>\n\n#include \"forms/page_ids.h\"\n\n"
        << "namespace form_pages {\n";
    std::map<std::string, Counts> countsByPage;  // by the page's name without "Page"
    try {
        for (std::size_t p = 0; p < pages.size(); ++p) {
            Page& page = pages[p];
            page.number = static_cast<int>(p) + 1;
            if (std::all_of(page.lines.begin(), page.lines.end(),
                            [](const std::string& l) { return trim(l).empty(); }))
                continue;
            page.scan = IOTOOLSLIB::scanPage(page.lines);
            if (!page.scan.fault.empty())
                throw Failure{"page " + std::to_string(page.number) + ": " + page.scan.fault};
            page.findFreeText();
            const PageIds ids = name(page, pageNames, used);
            countsByPage[ids.name.substr(0, ids.name.size() - 4)] = countsOf(ids);
            out << "\n// Form page " << ids.number << ", " << ids.naming << ".\n"
                << "namespace " << ids.name << " {\n"
                << "inline constexpr int number = " << ids.number << ";\n";
            writeCounts(out, countsOf(ids));
            writeIds(out, "FieldId", "field", ids.fields, ids.number);
            writeIds(out, "ButtonId", "button", ids.buttons, ids.number);
            if (!ids.groups.empty()) {
                out << "// The buttons of each group, in page order.\nnamespace group {\n";
                for (const Group& g : ids.groups) {
                    out << "inline constexpr std::array<int, " << g.buttons.size() << "> " << g.name
                        << "{";
                    for (std::size_t k = 0; k < g.buttons.size(); ++k)
                        out << (k ? ", " : "") << g.buttons[k];
                    out << "};\n";
                }
                out << "}  // namespace group\n";
            }
            writeIds(out, "ControlId", "control", ids.controls, ids.number);
            writeIds(out, "ListId", "list", ids.lists, ids.number);
            out << "}  // namespace " << ids.name << "\n";
        }
        for (const MultiPageForm& form : forms) {
            Counts most;
            std::string listed;
            for (const std::string& page : form.pages) {
                const auto found = countsByPage.find(page);
                if (found == countsByPage.end())
                    throw Failure{"form " + form.name + ": no page is named " + page};
                const Counts& c = found->second;
                most = {std::max(most.textFields, c.textFields), std::max(most.buttons, c.buttons),
                        std::max(most.controls, c.controls), std::max(most.lists, c.lists),
                        std::max(most.boxes3D, c.boxes3D)};
                listed += (listed.empty() ? "" : ", ") + page;
            }
            out << "\n// The form " << form.name << ": room for the most of each count among the "
                << "pages it shows in turn\n// (" << listed << ").\n"
                << "namespace " << form.name << "Form {\n";
            writeCounts(out, most);
            out << "}  // namespace " << form.name << "Form\n";
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "make_form_ids: %s\n", failure.text.c_str());
        return 1;
    }
    for (const auto& [label, wasUsed] : used)
        if (!wasUsed) {
            std::fprintf(stderr, "make_form_ids: no untitled page begins with \"%s\"\n",
                         label.c_str());
            return 1;
        }
    out << "\n}  // namespace form_pages\n";
    // Written only when it changed, so that callers are not compiled again for nothing.
    std::ifstream old(argv[2], std::ios::binary);
    std::ostringstream was;
    was << old.rdbuf();
    if (old && was.str() == out.str()) return 0;
    old.close();
    std::ofstream header(argv[2], std::ios::binary | std::ios::trunc);
    header << out.str();
    return header.good() ? 0 : 1;
}
