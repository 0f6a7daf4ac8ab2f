// The flow import: the dialog IMPORTFLOW and the reading behind it.
//
// The reading works on a scratch list of values: the data set changes only
// once the whole import has been read, so a failure part of the way through
// (an unreadable record, a value the fit cannot take, more than the data set
// holds) loses nothing.
#include "app/flow_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/constants.h"
#include "engine/read_nivra_data.h"
#include "textio/fixed_format.h"
#include "textio/free_format.h"
#include "textio/host_path.h"

namespace NIVRAGUIMOD {

namespace detail {

namespace {

using textio::FreeFormatReader;

constexpr std::size_t kShownRecordLength = 200;

// The text of record `failed` of the file, reading on from the record
// `before` at position start; empty when the file cannot go back there.
std::string recordText(std::istream& file, std::streampos start, int before, int failed) {
    file.clear();
    if (start == std::streampos(-1) || !file.seekg(start)) return {};
    FreeFormatReader again(file);
    std::string record;
    for (int k = before; k < failed; ++k) {
        if (!again.readRecord(record)) return {};
    }
    return record.substr(0, kShownRecordLength);
}

std::string unreadable(int record, std::string_view text) {
    return "Error reading record number:" + textio::fieldI(record, 4) + " with text: \"" +
           std::string(textio::trimRight(text)) + "\"";
}

std::string shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7G", value);
    return text;
}

struct Imported {
    double value = 0;
    int year = 0;
};

}  // namespace

int importFlows(std::istream& file, const FlowImportRequest& request, FloodDataSet& data,
                std::string& message) {
    if (request.valueColumn < 1 || request.valueColumn > MaxImportColumn ||
        request.yearColumn < 0 || request.yearColumn > MaxImportColumn) {
        message = "Import columns must be 1 to " + std::to_string(MaxImportColumn);
        return 1;
    }
    FreeFormatReader reader(file);
    std::string record;
    for (int k = 0; k < request.skip; ++k) {
        if (!reader.readRecord(record)) {
            message = "Error reading file whilst skipping records";
            return 1;
        }
    }

    const int base = request.replace ? 0 : std::clamp(data.nGauged, 0, CONSTANTSMOD::nsx);
    const int columns = std::max(request.valueColumn, request.yearColumn);
    // A null item or a "/" leaves its number unread: NaN marks it.
    std::vector<double> numbers(static_cast<std::size_t>(columns));
    std::vector<textio::FreeTarget> targets;
    for (double& number : numbers) targets.emplace_back(&number);
    const std::size_t valueAt = static_cast<std::size_t>(request.valueColumn - 1);

    std::vector<Imported> imported;
    for (;;) {
        const std::streampos start = file.tellg();
        const int before = reader.recordNumber();
        std::fill(numbers.begin(), numbers.end(), std::nan(""));
        const FreeFormatReader::Status status = reader.read(targets);
        if (status == FreeFormatReader::Status::EndOfFile) break;
        const int at = reader.recordNumber();
        const auto refuse = [&] {
            message = unreadable(at, recordText(file, start, before, at));
            return 1;
        };
        if (status == FreeFormatReader::Status::BadItem) return refuse();

        Imported next;
        const double value = numbers[valueAt];
        if (std::isnan(value)) return refuse();
        if (!(std::fabs(value) <= LargestDataValue)) {
            message = "The value " + shown(value) + " in record number" + textio::fieldI(at, 5) +
                      " is too large: the fit takes values up to " + shown(LargestDataValue) +
                      " in size";
            return 1;
        }
        next.value = value;
        if (request.yearColumn > 0) {
            const double year =
                std::trunc(numbers[static_cast<std::size_t>(request.yearColumn - 1)]);
            if (!(std::fabs(year) <= 2147483647.0)) return refuse();
            next.year = static_cast<int>(year);
        } else {
            next.year = static_cast<int>(imported.size()) + 1;
        }
        if (base + static_cast<int>(imported.size()) >= CONSTANTSMOD::nsx) {
            message = "Cannot import more than " + std::to_string(CONSTANTSMOD::nsx) +
                      " gauged values: record number" + textio::fieldI(at, 5) + " would be value " +
                      std::to_string(CONSTANTSMOD::nsx + 1);
            return 1;
        }
        imported.push_back(next);
        if (static_cast<int>(imported.size()) >= request.readCount) break;
    }
    if (imported.empty()) {
        message = "No values were read from the import file";
        return 1;
    }

    for (std::size_t e = 0; e < imported.size(); ++e) {
        data.flow[base + e] = imported[e].value;
        data.year[base + e] = imported[e].year;
    }
    data.nGauged = base + static_cast<int>(imported.size());
    data.censorFlag.fill(0);
    data.nCensored = 0;
    return 0;
}

}  // namespace detail

}  // namespace NIVRAGUIMOD
