// The flow import's reading on any text. The first four bytes choose the
// request (records skipped, records read, the value and year columns, replace
// or append to 3 or 1098 values present); the rest is the import file.
#include <sstream>

#include "app/flow_import.h"
#include "fuzz/fuzz_target.h"

NIVRA_FUZZ_TARGET(flow_import) {
    unsigned char choice[4] = {};
    for (std::size_t k = 0; k < 4 && k < input.size(); ++k)
        choice[k] = static_cast<unsigned char>(input[k]);
    input.remove_prefix(std::min<std::size_t>(4, input.size()));
    NIVRAGUIMOD::detail::FlowImportRequest request;
    request.skip = choice[0] % 4;
    request.replace = (choice[0] & 0x80) == 0;
    if (choice[1] % 8 != 0) request.readCount = choice[1] % 8;
    request.valueColumn = 1 + choice[2] % 4;
    request.yearColumn = choice[3] % 4;
    NIVRAGUIMOD::FloodDataSet data;
    data.nGauged = (choice[1] & 0x80) != 0 ? 1098 : 3;
    std::istringstream in{std::string(input)};
    fuzzing::Outcome outcome;
    outcome.status = NIVRAGUIMOD::detail::importFlows(in, request, data, outcome.text);
    return outcome;
}
