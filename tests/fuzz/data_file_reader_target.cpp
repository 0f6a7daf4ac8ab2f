// The engine's data-file reader on any text.
#include <sstream>

#include "engine/constants.h"
#include "engine/read_nivra_data.h"
#include "fuzz/fuzz_target.h"

NIVRA_FUZZ_TARGET(data_file_reader) {
    GETCONSTANTS();
    std::istringstream in{std::string(input)};
    fuzzing::Outcome outcome;
    outcome.text = "OK";
    READNIVRADATA(in, outcome.status, outcome.text);
    return outcome;
}
