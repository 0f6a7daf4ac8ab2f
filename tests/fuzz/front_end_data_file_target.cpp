// The Front end's data-file reader (READNIVRAFILE's reading of an open file,
// every version) on any text, into a copy of the data set as it starts.
#include <sstream>

#include "app/data_file.h"
#include "fuzz/fuzz_target.h"

NIVRA_FUZZ_TARGET(front_end_data_file) {
    NIVRAGUIMOD::FloodDataSet data = NIVRAGUIMOD::floodDataSet;
    std::istringstream in{std::string(input)};
    fuzzing::Outcome outcome;
    outcome.status = NIVRAGUIMOD::detail::readDataFile(in, "site.nvd", data, outcome.text);
    return outcome;
}
