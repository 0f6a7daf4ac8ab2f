// Reads a data file of version 310 into NIVRAINCMOD::analysisData.
#pragma once

#include <istream>
#include <string>
#include <string_view>

// The one version of the data file the fit reads.
inline constexpr int DataFileVersion = 310;

// Reads the open data file from its start. A version other than 310 sets
// status 1 and the version message and stops; every other fault in the data
// (a check that fails, a record that cannot be read, an early end of the file)
// is a fatal stop. Otherwise status and message stay as the caller preset them.
// Past the version every field starts from its default, so items a file
// leaves out (null items, a "/") never keep an earlier file's values.
// A fault that names a record names the file too when fileName is given
// ("Cannot read record 16 of NIVRA data file "bad.nvd"").
void READNIVRADATA(std::istream& dataFile, int& status, std::string& message,
                   std::string_view fileName = {});

// The largest size of a real and the largest year count the reader takes
// (beyond them a file is a data fault). No flow, bound or prior value of a real
// site comes near them, and the fit squares and sums such values; the Front
// end checks a data set against them before it hands the file over.
inline constexpr double LargestDataValue = 1e15;
inline constexpr int LargestYearCount = 100000;

// What the report can print: flows, thresholds and rated bounds go to 12
// columns with two decimals, gauged years to the data editor's four columns.
// Beyond them a file is a data fault too.
inline constexpr double LargestReportedValue = 999999999.99;
inline constexpr double SmallestReportedValue = -99999999.99;
inline constexpr int LargestYear = 9999;
