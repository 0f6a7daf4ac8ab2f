// The toolkit's viewers of plain text files: LOOKATFILE for any text and
// LOOKATHELPFILE for a help text copy the file into a scratch copy of
// 160-character records and show it with SCROLLFILE, the one viewing loop.
//
// A line whose first character is "&" is a heading: shown without the "&" and
// listed (the first 30) in a contents table that the View menu walks. The
// Option menu returns, prints the copy, saves it under a new name or exits
// the program. The text pages and scrolls by clicks on its bars, the Page
// keys and the wheel; only the lines shown are ever read back.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

// Shows the file; with reuse, the copy of the same file prepared last is
// shown again without reading the file. A Save as of a viewer whose title
// begins "Report file" names the copy in the title.
void LOOKATFILE(std::string_view fileName, std::string& title, bool reuse);
// The same for a help text (contents titles of 60 characters).
void LOOKATHELPFILE(std::string_view fileName, std::string& title, bool reuse);
// The viewing loop over a scratch copy of lineCount records of 160
// characters, read one at a time into lineBuffer; returns on Return.
void SCROLLFILE(std::iostream& scratch, std::string& lineBuffer, int lineCount, std::string& title,
                int contentsCount, std::span<const int> contentsLines,
                std::span<const std::string> contentsTitles, int contentsCapacity,
                std::span<int> selected);
