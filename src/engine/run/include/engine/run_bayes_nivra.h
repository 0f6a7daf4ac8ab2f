// The engine's one entry: fits one data file and writes the report and
// parameter-sample files of the method the file chose.
#pragma once

#include <optional>
#include <string>

// errorStatus 0 success (message "OK" or a warning no caller shows), positive
// an error, -1 a warning; message is cut to 256 characters, "&" marking a line
// break. reportDone and samplingDone are touched only by the Bayesian path.
// Absent names take the method's defaults from NIVRAFILENAMES::EngineOutputFiles,
// an absent sampleCount 20000. Faults in the data end the program (FATALQUIT).
void RUNBAYESNIVRA(const std::string& dataFileName, double maxReturnPeriod, int& errorStatus,
                   bool& reportDone, bool& samplingDone, std::string& message,
                   const std::optional<std::string>& reportFileName = std::nullopt,
                   const std::optional<std::string>& sampleFileName = std::nullopt,
                   const std::optional<int>& sampleCount = std::nullopt);
