// The input echo of the Bayesian report, and the inverse prior covariance it
// leaves for the log-posterior.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

// Writes the echo to report; status 1 with "Failed to invert prior covariance
// matrix" when the prior cannot be inverted.
void ECHOINPUT(std::string_view dataFileName, std::ostream& report, int& errorStatus,
               std::string& message);
