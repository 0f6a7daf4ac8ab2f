// What tests reach inside the forms and the program itself never calls: the
// one reset of every state the forms keep between calls, and a look at two
// of those states. The forms' test fixture resets before each test.
#pragma once

#include <string>
#include <vector>

#include "forms/page_tables.h"

namespace IOTOOLSLIB::detail {
struct FieldEditorMemory;  // field_editor.h
}  // namespace IOTOOLSLIB::detail

namespace IOTOOLSLIB::test_interface {

// Every state the forms keep between calls back to how the program starts
// (the current event, the menu bar, the icon table, the form background, the
// field editor's clip and undo, the last page tables, the plot cursor, the
// first-call flag of the plot set-up, ...), each through the forms' list of
// resets, which every file that keeps such state adds its reset to.
void resetFormsState();

// Where the last layout put everything (also for demos that click on a page).
const detail::PageTables& lastPageTables();

// The field editor's clip and undo, which outlive one edit.
detail::FieldEditorMemory& fieldEditorMemory();

// An axis title as DRAWAXES wrote it on the screen ('x' or 'y', the y title
// turned): each line with the start of its baseline.
struct AxisTitle {
    struct Line {
        std::string text;
        int y = 0, x = 0;
    };
    char axis = 'x';
    std::vector<Line> lines;
};
// The axis titles written last (the last hundred), oldest first.
std::vector<AxisTitle> axisTitlesWritten();

}  // namespace IOTOOLSLIB::test_interface
