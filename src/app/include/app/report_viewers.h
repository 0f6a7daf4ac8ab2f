// Text files (the reports, the licence) shown in the external editor, or in
// the program's own viewer when the editor cannot be started; a copy of a
// viewed file saved under a new ".txt" name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form_records.h"

namespace NIVRAGUIMOD {

// Starts editorPath on the file (one argument, in the current folder, without
// waiting); when it cannot be started the built-in viewer shows the file under
// the title, after EXECUTEPROG's alert for an editor that "winSetup" names
// (the default opener that is not installed needs no alert).
void DISPLAYINNOTEPADWINDOW(std::string_view fileName, std::string_view title);

// The built-in viewer: the file's records (up to 200 characters each) in the
// list of the form file's page 6, with Close and Save a copy; returns when
// the user closes it. A file that cannot be opened shows nothing. With
// numbered given, each line starts with its record number ("0001: ").
void DISPLAYFILE(std::string_view fileName, std::string_view title,
                 std::optional<bool> numbered = std::nullopt);

// Asks for a new ".txt" name (an existing file is refused with "File already
// exists" and the question comes again) and copies the file there, each
// record without its trailing blanks. A cancel writes nothing.
void SAVEFILE(std::string_view fileName);

namespace detail {

// The viewer's form and list as it opens on the lines under the title.
void setUpViewer(std::string_view title, const std::vector<std::string>& lines,
                 IOTOOLSLIB::FormRecord& form, IOTOOLSLIB::ListRecord& list);

// The viewer's lines of a file: each record cut to 200 characters (numbered:
// "0001: " and the record, cut), one empty line for an empty file. False,
// with no lines, when the file cannot be opened.
bool readViewerLines(std::string_view fileName, bool numbered, std::vector<std::string>& lines);

}  // namespace detail

}  // namespace NIVRAGUIMOD
