// The data file: the reader of every version and the writer of version 310.
//
// Records of version 310, read free-form except records 1 to 3, 5 and 6:
//    1 "NIVRA data file" and the version (A15, I5)      2, 3 the titles (A70)
//    4 model, search, zero threshold, inference, LH shift, error model,
//      largest plotted "1 in Y" (2I5, E15.7, 3I5, E15.7)
//    5 quantity name (A20)    6 units (A10)    7 rating option (I5)
//    7a, 7b option 2 only: group count (I5), then per group its coefficient
//      of variation and rated lower bound (2E14.7)
//    8 gauged count (I5)      9 per value: flow, [group], censor flag, year
//   10 censored count and the low-outlier test (I5, 3F7.2, I5, E14.6)
//   11 per censored record: threshold, years above, years below, first and
//      last year, [group] (E14.7, 4I12 or 5I12)
//   12 prior model (I5)      13 per model its prior means, then one record
//      per parameter with its correlations and its standard deviation
// The group columns are there unless the option is 0.
//
// Older versions lack, by version:
//   below 210  records 4 to 6, the censor flags and years of the values
//   210        records 4 to 6 and the years of the values
//   211-220    records 4 to 6
//   221-240    record 4 holds model, search and zero threshold only; no 5, 6
//   241-299    as 221-240 between two records that are not read
//   up to 300  the periods of the censored records (derived from year 1000 on)
//   up to 309  the low-outlier test of record 10
// and take the defaults below in their place.
#include "app/data_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/read_nivra_data.h"
#include "front_end_state.h"
#include "textio/fixed_format.h"
#include "textio/free_format.h"
#include "textio/replacing_file.h"

namespace NIVRAGUIMOD {

FloodDataSet floodDataSet;
FloodDataSet dataSetBackup;

namespace {
void resetDataSets() {
    floodDataSet = {};
    dataSetBackup = {};
}
const toolkit::detail::RegisteredReset dataSetReset{detail::frontEndResets(), &resetDataSets};
}  // namespace

int parameterCount(int model) {
    return NIVRAMODELMOD::ProbabilityModelTable[static_cast<std::size_t>(model - 1)].parameterCount;
}

std::string modelName(int model) {
    if (!isProbabilityModel(model)) return {};
    return std::string(textio::trimRight(
        NIVRAMODELMOD::ProbabilityModelTable[static_cast<std::size_t>(model - 1)].name));
}

namespace {

using CONSTANTSMOD::nhx;
using CONSTANTSMOD::nsx;
using detail::DataFileLayout;
using textio::FreeTarget;

constexpr std::string_view kLabel = "NIVRA data file";

std::string quoted(std::string_view fileName) {
    return "\"" + std::string(textio::trimRight(fileName)) + "\"";
}

// Data the program cannot use: the read ends with status 1 and this text.
// record is the record the read stopped at, when the text does not name it.
struct Refusal {
    std::string message;
    int record = 0;
};

[[noreturn]] void refuse(std::string message, int record = 0) {
    throw Refusal{std::move(message), record};
}

// The records of one data file; a record that is missing or cannot be read
// refuses the file, naming the record.
class DataFileRecords : public textio::RecordReader {
  public:
    DataFileRecords(std::istream& in, std::string_view fileName)
        : RecordReader(in), fileName_(fileName) {}

    // The first record, or false for an empty file (or a first record too
    // long to read).
    bool firstRecord(std::string& text) {
        if (reader_.readRecord(text)) return true;
        if (reader_.readError() != 0) unreadableRecord();
        return false;
    }

    // A fault in the data just read, at the record that holds it.
    [[noreturn]] void refuseHere(std::string message) const {
        refuse(std::move(message), number());
    }

    // A read whose failure the caller handles: the refusal it would have
    // been is kept in fault.
    bool tryItems(std::span<const FreeTarget> targets, std::string& fault) {
        try {
            items(targets);
            return true;
        } catch (const Refusal& refusal) {
            fault = refusal.message;
            return false;
        }
    }

  private:
    // A record whose items cannot be read, or one the system refused to
    // read (with its reason); a record with too few items, whose read went
    // on into the next records and failed there, is the one named.
    [[noreturn]] void unreadable(int record, int error, int ranOnTo) override {
        std::string message = "Cannot read record " + std::to_string(record) +
                              " of NIVRA data file " + quoted(fileName_);
        if (error != 0) message += ": " + textio::systemReason(error);
        if (ranOnTo != 0) message += ": " + textio::tooFewItems(ranOnTo);
        refuse(std::move(message));
    }
    [[noreturn]] void endOfFile(int record) override {
        refuse("NIVRA data file " + quoted(fileName_) + " ends before record " +
               std::to_string(record));
    }

    std::string_view fileName_;
};

void readHeader(DataFileRecords& file, std::string_view fileName, FloodDataSet& d,
                DataFileLayout& layout, detail::Reading reading) {
    std::string header;
    int version = 0;
    layout.versionReadable = file.firstRecord(header) && textio::readFieldI(header, 15, 5, version);
    if (std::string_view(header).substr(0, kLabel.size()) != kLabel &&
        (reading == detail::Reading::Program || !layout.versionReadable))
        refuse(quoted(fileName) + " is not recognised to be a NIVRA data file");
    if (!layout.versionReadable || version < 1)
        refuse("NIVRA file does not have a version number on the first line of the data file", 1);
    d.fileVersion = version;
    layout.version = version;
}

void readSettings(DataFileRecords& file, FloodDataSet& d, DataFileLayout& layout,
                  detail::Reading reading) {
    const int v = d.fileVersion;
    if (v >= 300) {
        // The fit reads no seventh item: the plot's largest period is not its concern.
        if (reading == detail::Reading::Fit)
            file.items({&d.model, &d.searchMethod, &d.zeroThreshold, &d.inferenceMethod,
                        &d.lhShift, &d.errorModel});
        else
            file.items({&d.model, &d.searchMethod, &d.zeroThreshold, &d.inferenceMethod,
                        &d.lhShift, &d.errorModel, &d.maxPlotAep});
        layout.settings = file.number();
        d.quantityName = textio::padTo(file.record(), 20);
        d.quantityUnits = textio::padTo(file.record(), 10);
    } else {
        if (v < 221) {
            d.model = ProbabilityModel::Gev;
            d.searchMethod = SearchMethod::GlobalSearch;
            d.zeroThreshold = 0;
        } else {
            if (v >= 241) file.record();
            file.items({&d.model, &d.searchMethod, &d.zeroThreshold});
            layout.settings = file.number();
            if (v >= 241) file.record();
        }
        d.inferenceMethod = InferenceMethod::Bayesian;
        d.lhShift = 0;
        d.quantityName = std::string(20, ' ');
        d.quantityUnits = std::string(10, ' ');
        d.errorModel = RatingErrorModel::LogNormal;
        d.maxPlotAep = 500;
    }
    // Every model-dependent table is indexed by the model.
    if (!isProbabilityModel(d.model))
        refuse("The probability model must be 1 to 5, but was " + std::to_string(d.model),
               layout.settings);
    d.parameterSamples = 20000;
}

void readRatingGroups(DataFileRecords& file, FloodDataSet& d, DataFileLayout& layout,
                      detail::Reading reading) {
    int option = 0;
    file.items({&option});
    d.groupLowerBound[0] = 0;
    if (option == RatingOption::OneCvPerGroup || option == RatingOption::CvAndBoundPerGroup) {
        file.items({&d.nGroups});
        if (d.nGroups != 1 && d.nGroups != 2) file.refuseHere("Illegal number of CV groups");
        for (int g = 0; g < d.nGroups; ++g) {
            if (option == RatingOption::CvAndBoundPerGroup) {
                file.items({&d.groupCv[g], &d.groupLowerBound[g]});
                if (reading == detail::Reading::Fit && d.groupCv[g] > 10)
                    file.refuseHere("CV cannot exceed 10");
                if (g > 0 && d.groupLowerBound[g - 1] > d.groupLowerBound[g])
                    file.refuseHere("Rated lower bounds not in increasing order");
            } else {
                file.items({&d.groupCv[g]});
                d.groupLowerBound[g] = 0;
                if (d.groupCv[g] > 10) file.refuseHere("CV cannot exceed 10");
            }
            layout.ratingGroups[g] = file.number();
        }
    } else if (option == RatingOption::NoRatingErrors) {
        d.nGroups = 1;
        d.groupCv[0] = 0;
    } else {
        // Read as an empty data set, a later save would write it over the file.
        file.refuseHere("Illegal rating error option " + std::to_string(option));
    }
    d.ratingOption = option;
}

void readGaugedValues(DataFileRecords& file, FloodDataSet& d, DataFileLayout& layout) {
    const int v = d.fileVersion;
    file.items({&d.nGauged});
    if (d.nGauged > nsx) file.refuseHere("Increase dimension nsx");
    if (d.nGauged < 0) file.refuseHere("The number of gauged values cannot be negative");
    for (int i = 0; i < d.nGauged; ++i) {
        int group = 1;  // not kept: the writer derives the groups from the bounds
        std::vector<FreeTarget> targets{&d.flow[i]};
        if (d.ratingOption != RatingOption::NoRatingErrors) targets.emplace_back(&group);
        if (v >= 210) targets.emplace_back(&d.censorFlag[i]);
        if (v > 210) targets.emplace_back(&d.year[i]);
        file.items(targets);
        layout.gaugedValues.push_back(file.number());
        layout.gaugedGroups.push_back(group);
        if (v < 210) d.censorFlag[i] = CensorFlag::Uncensored;
        if (v <= 210) d.year[i] = i + 1;
    }
}

void readCensoredRecords(DataFileRecords& file, FloodDataSet& d, DataFileLayout& layout,
                         detail::Reading reading) {
    const int v = d.fileVersion;
    // The fit reads the count alone, and a record without rating errors as
    // its threshold and year counts: the years of its period are not its concern.
    const bool asTheFit = reading == detail::Reading::Fit;
    if (asTheFit) {
        file.items({&d.nCensored});
    } else if (v <= 309) {
        file.items({&d.nCensored});
        d.alphaIn = 10;
        d.alphaOut = 0.5;
        d.maxPercent = 50;
        d.nLowOutliers = 0;
        d.lowOutlierThreshold = -1;
    } else {
        file.items({&d.nCensored, &d.alphaIn, &d.alphaOut, &d.maxPercent, &d.nLowOutliers,
                    &d.lowOutlierThreshold});
    }
    if (d.nCensored > nhx) file.refuseHere("Increase dimension nhx");
    if (d.nCensored < 0) file.refuseHere("The number of censored records cannot be negative");
    for (int j = 0; j < d.nCensored; ++j) {
        int group = 1;
        std::vector<FreeTarget> targets{&d.censoredThreshold[j], &d.yearsAbove[j],
                                        &d.yearsBelow[j]};
        if (v >= 301 && !(asTheFit && d.ratingOption == RatingOption::NoRatingErrors))
            targets.insert(targets.end(), {&d.startYear[j], &d.endYear[j]});
        if (d.ratingOption != RatingOption::NoRatingErrors) targets.emplace_back(&group);
        file.items(targets);
        layout.censoredRecords.push_back(file.number());
        if (group < 1 || group > d.nGroups) file.refuseHere("Illegal historic CV group");
        if (d.yearsAbove[j] < 0) file.refuseHere("Above thresholds must be > 0");
        if (d.yearsBelow[j] < 0) file.refuseHere("Below thresholds must be > 0");
        if (v <= 300) {
            // Older files keep no periods: the records follow each other from 1000 on.
            const long long start = j == 0 ? 1000LL : d.endYear[j - 1] + 1LL;
            const long long end = start + d.yearsAbove[j] + d.yearsBelow[j] - 1;
            if (end > INT_MAX)
                file.refuseHere("The years of censored record " + std::to_string(j + 1) +
                                " run past the largest year");
            d.startYear[j] = static_cast<int>(start);
            d.endYear[j] = static_cast<int>(end);
        }
    }
}

// A prior block cut short or unreadable gives every model the default prior.
void readPriors(DataFileRecords& file, FloodDataSet& d, DataFileLayout& layout) {
    file.items({&d.priorModel});
    std::vector<FreeTarget> targets;
    for (int m = 0; m < 5; ++m) {
        const int p = parameterCount(m + 1);
        targets.clear();
        for (int k = 0; k < p; ++k) targets.emplace_back(&d.priorMean[m][k]);
        bool read = file.tryItems(targets, layout.priorFault);
        if (read) layout.priors[m][0] = file.number();
        for (int k = 0; read && k < p; ++k) {
            targets.clear();
            for (int j = 0; j <= k; ++j) targets.emplace_back(&d.priorMatrix[m][k][j]);
            read = file.tryItems(targets, layout.priorFault);
            if (read) layout.priors[m][k + 1] = file.number();
        }
        if (!read) {
            detail::setDefaultPrior(d);
            return;
        }
    }
}

// The whole file as the writer lays it out. Counts beyond the arrays are
// written as they stand with the records cut to the arrays: the read-back
// then refuses them with the reader's own text.
std::string dataFileText(const FloodDataSet& d) {
    using textio::writeRecord;
    std::ostringstream out;
    writeRecord(out, "(A15,I5)", {kLabel, DataFileVersion});
    writeRecord(out, "(A)", {textio::padTo(d.title1, 70)});
    writeRecord(out, "(A)", {textio::padTo(d.title2, 70)});
    writeRecord(out, "(2I5,E15.7,3I5,E15.7)",
                {d.model, d.searchMethod, d.zeroThreshold, d.inferenceMethod, d.lhShift,
                 d.errorModel, d.maxPlotAep});
    writeRecord(out, "(A)", {textio::padTo(d.quantityName, 20)});
    writeRecord(out, "(A)", {textio::padTo(d.quantityUnits, 10)});

    // Option 1 has no layout of its own in this version: written as option 2
    // with every lower bound 0, which is what option 1 means.
    const bool oneCv = d.ratingOption == RatingOption::OneCvPerGroup;
    const int option = oneCv ? RatingOption::CvAndBoundPerGroup : d.ratingOption;
    const std::array<double, 2> bounds = oneCv ? std::array<double, 2>{} : d.groupLowerBound;
    const int groups = std::clamp(d.nGroups, 1, 2);
    writeRecord(out, "(I5)", {option});
    if (option == RatingOption::CvAndBoundPerGroup) {
        writeRecord(out, "(I5)", {d.nGroups});
        for (int g = 0; g < groups; ++g) writeRecord(out, "(2E14.7)", {d.groupCv[g], bounds[g]});
    }
    // A value takes the highest group whose bound it reaches; one below every
    // bound keeps the group of the record before it, and group 1 when there
    // is none (group 0 would be refused by every reader).
    int group = 1;
    const auto groupOf = [&](double value) {
        for (int g = groups; g >= 1; --g) {
            if (bounds[g - 1] <= value) return group = g;
        }
        return group;
    };

    writeRecord(out, "(I5)", {d.nGauged});
    for (int i = 0; i < d.gaugedCount(); ++i) {
        if (option == RatingOption::NoRatingErrors)
            writeRecord(out, "(E14.7,2I5)", {d.flow[i], d.censorFlag[i], d.year[i]});
        else
            writeRecord(out, "(E14.7,3I5)",
                        {d.flow[i], groupOf(d.flow[i]), d.censorFlag[i], d.year[i]});
    }
    writeRecord(
        out, "(I5,3F7.2,I5,E14.6)",
        {d.nCensored, d.alphaIn, d.alphaOut, d.maxPercent, d.nLowOutliers, d.lowOutlierThreshold});
    for (int j = 0; j < d.censoredCount(); ++j) {
        const double threshold = d.censoredThreshold[j];
        if (option == RatingOption::NoRatingErrors)
            writeRecord(
                out, "(E14.7,4I12)",
                {threshold, d.yearsAbove[j], d.yearsBelow[j], d.startYear[j], d.endYear[j]});
        else
            writeRecord(out, "(E14.7,5I12)",
                        {threshold, d.yearsAbove[j], d.yearsBelow[j], d.startYear[j], d.endYear[j],
                         groupOf(threshold)});
    }

    writeRecord(out, "(I5)", {d.priorModel});
    std::vector<textio::Item> items;
    for (int m = 0; m < 5; ++m) {
        const int p = parameterCount(m + 1);
        items.assign(d.priorMean[m].begin(), d.priorMean[m].begin() + p);
        writeRecord(out, "(10E15.7)", items);
        for (int k = 0; k < p; ++k) {
            items.assign(d.priorMatrix[m][k].begin(), d.priorMatrix[m][k].begin() + k + 1);
            writeRecord(out, "(10E15.7)", items);
        }
    }
    return out.str();
}

std::string systemErrorText(int error) {
    return std::generic_category().message(error);
}

}  // namespace

namespace detail {

void setDefaultPrior(FloodDataSet& data) {
    for (int m = 0; m < 5; ++m) {
        const int p = parameterCount(m + 1);
        for (int k = 0; k < p; ++k) {
            data.priorMean[m][k] = 1.0;
            for (int j = 0; j < k; ++j) data.priorMatrix[m][k][j] = 0.0;
            data.priorMatrix[m][k][k] = 1e8;
        }
    }
}

int readDataFile(std::istream& in, std::string_view fileName, FloodDataSet& data,
                 std::string& message, DataFileLayout* layout, Reading reading) {
    DataFileRecords file(in, fileName);
    DataFileLayout found;
    DataFileLayout& where = layout != nullptr ? *layout : found;
    where = DataFileLayout{};
    try {
        readHeader(file, fileName, data, where, reading);
        data.title1 = textio::padTo(file.record(), 70);
        data.title2 = textio::padTo(file.record(), 70);
        readSettings(file, data, where, reading);
        readRatingGroups(file, data, where, reading);
        readGaugedValues(file, data, where);
        readCensoredRecords(file, data, where, reading);
        readPriors(file, data, where);
    } catch (const Refusal& refusal) {
        message = refusal.message;
        where.refusedAt = refusal.record;
        return 1;
    }
    return 0;
}

}  // namespace detail

void READNIVRAFILE(std::string_view fileName, int& status, std::string& message) {
    std::ifstream in;
    if (textio::openToRead(in, textio::hostPath(fileName)) != 0) {
        status = 2;
        message = "Unable to open NIVRA data file: " + quoted(fileName);
        return;
    }
    FloodDataSet data = floodDataSet;
    status = detail::readDataFile(in, fileName, data, message);
    if (status == 0) floodDataSet = data;
}

void WRITENIVRAFILE(std::string_view fileName, int& status, std::string& message) {
    const std::string text = dataFileText(floodDataSet);
    // Never write a file that the reader would refuse.
    std::istringstream back(text);
    FloodDataSet check = floodDataSet;
    std::string refusal;
    if (detail::readDataFile(back, fileName, check, refusal) != 0) {
        status = 1;
        message = "NIVRA data file " + quoted(fileName) + " not saved: " + refusal;
        return;
    }
    const auto failed = [&](int error) {
        status = 2;
        message =
            "Unable to save NIVRA data file: " + quoted(fileName) + ": " + systemErrorText(error);
    };
    const std::string path = textio::hostPath(fileName);
    // A data file made read-only stays as it is: the rename that replaces a
    // file whole would go round its protection.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
        failed(errno);
        return;
    }
    textio::ReplacingFile file(path);
    file.stream() << text;
    if (!file.commit()) {
        failed(file.error());
        return;
    }
    status = 0;
}

}  // namespace NIVRAGUIMOD
