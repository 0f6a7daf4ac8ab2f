// The flow import: gauged values, and optionally their years, read by column
// from a text file into the data set, in place of the present values or after
// them. The dialog "Import gauged values" asks for the file and the columns;
// the reading itself uses no screen.
#pragma once

#include <istream>
#include <string>

#include "app/data_file.h"
#include "forms/form_records.h"

namespace NIVRAGUIMOD {

// The dialog, opened from the data editor's page "Observed values"; returns
// after an import that read to its end, or on Close. A failed import shows
// why and leaves the data set and the dialog as they were.
void IMPORTFLOW();

namespace detail {

// The dialog's form as it opens (page 5, placed as the data editor's form).
IOTOOLSLIB::FormRecord flowImportForm();

// The columns the import reads from (both the value's and the year's).
inline constexpr int MaxImportColumn = 1000;

// What to read: records skipped first, then records read one value each
// (every record reads at least one), from the given columns of
// blank- or comma-separated numbers (a record holding too few goes on into
// the next).
struct FlowImportRequest {
    int skip = 0;
    int readCount = 100000000;
    int valueColumn = 1;  // 1 to MaxImportColumn
    int yearColumn = 0;   // 1 to MaxImportColumn; 0: the values are numbered 1, 2, ...
    bool replace = true;  // false: after the present values
};

// Reads the import from an open file into the data set. Returns 0 when the
// values were imported: the gauged values replaced or appended, every censor
// flag and censored record cleared. Otherwise 1 and the message for an alert,
// the data set unchanged: a file that ends while skipping, a record that
// cannot be read, a value the fit cannot take, more values than the data set
// holds, or none at all; columns outside their range read nothing. Never stops the program,
// whatever the file holds.
int importFlows(std::istream& file, const FlowImportRequest& request, FloodDataSet& data,
                std::string& message);

}  // namespace detail

}  // namespace NIVRAGUIMOD
