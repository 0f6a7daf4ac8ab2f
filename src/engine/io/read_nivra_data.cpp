/*
 * Reads a data file into NIVRAINCMOD::analysisData one record at a time, in a fixed order: header
 * and version, two titles, the model line, quantity name and units, the rating option with its CV
 * groups, the values, the censored thresholds, then the prior blocks of five models.
 * DataFileReader wraps the record reader so that a failed read, an early end of the file or an
 * out-of-range number becomes a FATALQUIT text naming the record and, when given, the file. Only a
 * wrong version comes back to the caller as a status; every other fault stops the program.
 */
#include "engine/read_nivra_data.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/shell_sorts.h"
#include "engine/ui_seam.h"
#include "textio/fixed_format.h"
#include "textio/free_format.h"
#include "textio/host_path.h"
#include "textio/replacing_file.h"

namespace {

using NIVRAMODELMOD::CensorFlag;
using NIVRAMODELMOD::RatingOption;
using textio::FreeTarget;

// The file layer's own failures become data faults naming the record, so a
// damaged file ends with a message instead of a crash.
class DataFileReader : public textio::RecordReader {
  public:
    // fileName_ is a string_view, so the caller's name must outlive the reader.
    DataFileReader(std::istream& in, std::string_view fileName)
        : RecordReader(in), fileName_(fileName) {}

    // A real just read (from the last record taken) within LargestDataValue.
    void checkValue(double value) {
        // The bound is inclusive, and a NaN fails the comparison, so it stops here as out of
        // range.
        if (std::fabs(value) <= LargestDataValue) return;
        char text[64];
        std::snprintf(text, sizeof text, "%.7g (largest size %g)", value, LargestDataValue);
        FATALQUIT("f-readNivraData/Value out of range in " + lastRecord() + ": " + text);
    }
    // A flow, threshold or bound just read, within what the report prints.
    void checkReportedValue(double value) {
        checkValue(value);
        // checkValue runs first, so a value beyond LargestDataValue gets the size message, not the
        // report-range one.
        if (value >= SmallestReportedValue && value <= LargestReportedValue) return;
        char text[96];
        std::snprintf(text, sizeof text, "%.7g (the report prints from %.2f to %.2f)", value,
                      SmallestReportedValue, LargestReportedValue);
        FATALQUIT("f-readNivraData/Value out of range in " + lastRecord() + ": " + text);
    }
    void checkYearCount(int years) {
        // Only the upper bound is checked here; callers reject negative counts before this.
        if (years <= LargestYearCount) return;
        FATALQUIT("f-readNivraData/Year count out of range in " + lastRecord() + ": " +
                  std::to_string(years) + " (largest " + std::to_string(LargestYearCount) + ")");
    }
    void checkYear(int year) {
        // Both ends are inclusive: 0 and 9999 pass, 10000 stops.
        if (year >= 0 && year <= LargestYear) return;
        FATALQUIT("f-readNivraData/Year out of range in " + lastRecord() + ": " +
                  std::to_string(year) + " (years run from 0 to " + std::to_string(LargestYear) +
                  ")");
    }

    // A record whose items cannot be read, or that the system refused to
    // read (its reason then said); a record with too few items, whose read
    // went on into the next records and failed there, is the one named.
    [[noreturn]] void unreadable(int number, int error, int ranOnTo) override {
        // The system reason and the too-few-items note are appended in that order when present.
        std::string text = "f-readNivraData/Cannot read " + recordName(number);
        if (error != 0) text += ": " + textio::systemReason(error);
        if (ranOnTo != 0) text += ": " + textio::tooFewItems(ranOnTo);
        FATALQUIT(text);
    }

  private:
    [[noreturn]] void endOfFile(int number) override {
        FATALQUIT("f-readNivraData/File ends before " + recordName(number));
    }

    // "record N", and the file's name when the caller gave it.
    std::string recordName(int number) const {
        std::string text = "record " + std::to_string(number);
        if (!fileName_.empty())
            text += " of NIVRA data file \"" + std::string(textio::trimRight(fileName_)) + "\"";
        return text;
    }
    // number() is the last record taken, so each check must run straight after the read of the
    // item it tests, before the next record is read.
    std::string lastRecord() const { return recordName(number()); }

    std::string_view fileName_;
};

// The header's version field, columns 16 to 20, read as an I5 field.
bool readVersionField(const std::string& header, int& version) {
    version = 0;
    return textio::readFieldI(header, 15, 5, version);
}

}  // namespace

void READNIVRADATA(std::istream& dataFile, int& status, std::string& message,
                   std::string_view fileName) {
    using CONSTANTSMOD::nhx;
    using CONSTANTSMOD::nsx;
    auto& d = NIVRAINCMOD::analysisData;
    DataFileReader file(dataFile, fileName);

    int version = 0;
    // The header is record 1; a version field that cannot be read stops as "Cannot read record 1".
    if (!readVersionField(file.record(), version)) file.unreadable(1, 0, 0);
    // This return comes before the reset below, so a wrong version leaves the earlier file's data
    // in place.
    if (version != DataFileVersion) {
        status = 1;
        message =
            "NIVRA file must have a version number equal to " + textio::fieldI(DataFileVersion, 5);
        return;
    }
    // A null item or a "/" leaves its targets as they are: they must not keep
    // what an earlier data file put there.
    d = NIVRAINCMOD::AnalysisData{};

    d.title1 = textio::padTo(file.record(), 70);
    d.title2 = textio::padTo(file.record(), 70);

    int errorModelCode = 0;
    // The model line carries six items; the error-model code is kept only locally.
    file.items({&d.model, &d.searchMethod, &d.zeroFlowThreshold, &d.inferenceMethod, &d.lhShift,
                &errorModelCode});
    // Every model-dependent routine indexes its tables with the model code.
    if (!NIVRAMODELMOD::isProbabilityModel(d.model))
        FATALQUIT("f-readNivraData/Unexpected flood model");
    // For a non-log model the threshold read is replaced by -1e100 and not range-checked.
    if (!NIVRAMODELMOD::isLogModel(d.model)) {
        d.zeroFlowThreshold = -1e100;
    } else {
        file.checkValue(d.zeroFlowThreshold);
    }
    // Any code other than 1, including the 0 that a null item leaves, selects the log-normal error
    // model.
    d.logNormalErrorModel = errorModelCode != 1;

    d.quantityName = textio::padTo(file.record(), 200);
    d.units = textio::padTo(file.record(), 30);

    int ratingOption = 0;
    file.items({&ratingOption});
    d.ratedLowerBound[0] = 0.0;
    if (ratingOption == RatingOption::OneCvPerGroup ||
        ratingOption == RatingOption::CvAndBoundPerGroup) {
        file.items({&d.groupCount});
        // Only one or two groups are accepted.
        if (d.groupCount < 1 || d.groupCount > 2) FATALQUIT("Illegal number of CV groups");
        for (int g = 0; g < d.groupCount; ++g) {
            if (ratingOption == RatingOption::CvAndBoundPerGroup) {
                file.items({&d.groupCV[g], &d.ratedLowerBound[g]});
                file.checkReportedValue(d.ratedLowerBound[g]);
            } else {
                file.items({&d.groupCV[g]});
                d.ratedLowerBound[g] = 0.0;
            }
            if (d.groupCV[g] > 10.0) FATALQUIT("CV cannot exceed 10");
            // Bounds may repeat but not fall: 0, 50, 50 passes, 50, 40 stops.
            if (ratingOption == RatingOption::CvAndBoundPerGroup && g > 0 &&
                d.ratedLowerBound[g] < d.ratedLowerBound[g - 1]) {
                FATALQUIT("Rated lower bounds not in increasing order");
            }
        }
    } else if (ratingOption == RatingOption::NoRatingErrors) {
        // Without rating errors there is one group with CV 0; each value's group is set to 1 in
        // the loop below.
        d.groupCount = 1;
        d.groupCV[0] = 0.0;
    } else {
        FATALQUIT("f-readNivraData/Unexpected flag");
    }

    file.items({&d.valueCount});
    if (d.valueCount < 0) FATALQUIT("f-readNivraData/Negative number of values");
    DTEST(d.valueCount, nsx, "Increase dimension nsx");
    for (int i = 0; i < d.valueCount; ++i) {
        if (ratingOption == RatingOption::NoRatingErrors) {
            file.items({&d.value[i], &d.censorFlag[i], &d.year[i]});
            d.valueGroup[i] = 1;
        } else {
            file.items({&d.value[i], &d.valueGroup[i], &d.censorFlag[i], &d.year[i]});
        }
        file.checkReportedValue(d.value[i]);
        file.checkYear(d.year[i]);
    }
    // The values are sorted with their censor flags, groups and years passed alongside, so the
    // gauged arrays built below follow the sorted order.
    SISORTINT(d.value.data(), d.censorFlag.data(), d.valueGroup.data(), d.year.data(), 1,
              d.valueCount, 1);

    d.gaugedCount = 0;
    for (int i = 0; i < d.valueCount; ++i) {
        // Only uncensored values become gauged, and only their group numbers are checked against
        // groupCount.
        if (d.censorFlag[i] != CensorFlag::Uncensored) continue;
        if (d.valueGroup[i] < 1 || d.valueGroup[i] > d.groupCount)
            FATALQUIT("Illegal gauged CV group");
        d.gauged[d.gaugedCount] = d.value[i];
        d.gaugedYear[d.gaugedCount] = d.year[i];
        d.gaugedGroup[d.gaugedCount] = d.valueGroup[i];
        ++d.gaugedCount;
    }
    // The unused tail of value is filled with -1e10: with 40 values, entries 40 to nsx - 1 get it.
    for (int i = d.valueCount; i < nsx; ++i) d.value[i] = -1e10;

    file.items({&d.censoredCount});
    if (d.censoredCount < 0) FATALQUIT("f-readNivraData/Negative number of censored records");
    DTEST(d.censoredCount, nhx, "Increase dimension nhx");
    for (int j = 0; j < d.censoredCount; ++j) {
        if (ratingOption == RatingOption::NoRatingErrors) {
            file.items({&d.censoredThreshold[j], &d.yearsAbove[j], &d.yearsBelow[j]});
            d.censoredGroup[j] = 1;
        } else {
            int startYear = 0;
            int endYear = 0;
            file.items({&d.censoredThreshold[j], &d.yearsAbove[j], &d.yearsBelow[j], &startYear,
                        &endYear, &d.censoredGroup[j]});
        }
        file.checkReportedValue(d.censoredThreshold[j]);
        // Negative counts stop here, before checkYearCount, which tests only the upper limit.
        if (d.yearsAbove[j] < 0) FATALQUIT("Above thresholds must be > 0");
        if (d.yearsBelow[j] < 0) FATALQUIT("Below thresholds must be > 0");
        file.checkYearCount(d.yearsAbove[j]);
        file.checkYearCount(d.yearsBelow[j]);
        if (d.censoredGroup[j] < 1 || d.censoredGroup[j] > d.groupCount)
            FATALQUIT("Illegal historic CV group");
    }

    file.items({&d.priorModel});
    // The prior is used only when its model matches the fitted model, but all five prior blocks
    // are still read.
    d.usePrior = d.priorModel == d.model;

    // Each model's block is one record of its p means, then p records of the lower triangle, row k
    // holding k + 1 entries; for p = 3 that is 3 means, then records of 1, 2 and 3 entries.
    for (int m = 0; m < 5; ++m) {
        const int p = NIVRAMODELMOD::ProbabilityModelTable[m].parameterCount;
        auto& mean = d.priorMean[m];
        auto& matrix = d.priorMatrix[m];
        std::vector<FreeTarget> targets;
        for (int k = 0; k < p; ++k) targets.push_back(&mean[k]);
        file.items(targets);
        for (int k = 0; k < p; ++k) file.checkValue(mean[k]);
        for (int k = 0; k < p; ++k) {
            targets.clear();
            for (int j = 0; j <= k; ++j) targets.push_back(&matrix[k][j]);
            file.items(targets);
            for (int j = 0; j <= k; ++j) file.checkValue(matrix[k][j]);
        }
    }
}
