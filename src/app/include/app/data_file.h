// The data set the Front end works on and its data file (".nvd"): the
// reader of every version, the writer of version 310, and the File menu's
// New, Open and Save as.
//
// The reader and the writer use no screen: they return a status and a
// message, and their callers show the message. Neither changes the data set
// when it fails, and the writer never leaves a half-written file.
#pragma once

#include <algorithm>
#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/constants.h"
#include "engine/read_nivra_data.h"
#include "textio/host_path.h"

namespace NIVRAGUIMOD {

// The codes of the model and the methods, by name.
using NIVRAMODELMOD::CensorFlag;
using NIVRAMODELMOD::InferenceMethod;
using NIVRAMODELMOD::isLogModel;
using NIVRAMODELMOD::isProbabilityModel;
using NIVRAMODELMOD::ProbabilityModel;
using NIVRAMODELMOD::RatingOption;
using NIVRAMODELMOD::SearchMethod;

// The rating errors' model as a data file holds it (errorModel); the fit
// takes any code but Normal as log-normal.
namespace RatingErrorModel {
enum : int { LogNormal = 0, Normal = 1 };
}  // namespace RatingErrorModel

// priorModel of a data set without prior information; otherwise the model
// (1 to 5) whose prior was given.
namespace PriorModel {
enum : int { None = 0 };
}  // namespace PriorModel

// Arrays are 0-based: entry i holds value, record or group i + 1; the prior
// arrays are indexed [model - 1][parameter - 1] (and [.][.][parameter - 1]).
// The member initialisers are the values a new data file starts with.
struct FloodDataSet {
    std::string currentFileName;        // the data file the main menu loop works on
    int fileVersion = DataFileVersion;  // of the file read last
    std::string title1 = std::string(70, ' ');
    std::string title2 = std::string(70, ' ');
    std::string quantityName = textio::padTo("Peak flow", 20);
    std::string quantityUnits = textio::padTo("m^3/s", 10);
    int model = ProbabilityModel::LogPearson3;
    int searchMethod = SearchMethod::GlobalSearch;
    double zeroThreshold = 0;  // zero-flow threshold
    int inferenceMethod = InferenceMethod::Bayesian;
    int lhShift = 0;                               // 0 to 4, -1 for the best shift (GEV)
    int errorModel = RatingErrorModel::LogNormal;  // of the rating errors
    double maxPlotAep = 100;  // largest "AEP 1 in Y" the probability plot shows

    // A RatingOption: none; one coefficient of variation per group (older
    // files); a coefficient of variation and a rated lower bound per group.
    int ratingOption = RatingOption::NoRatingErrors;
    int nGroups = 1;  // 1 or 2
    std::array<double, 2> groupCv{};
    std::array<double, 2> groupLowerBound{};  // group g applies from its bound up

    int nGauged = 0;
    std::array<double, CONSTANTSMOD::nsx> flow{};
    std::array<int, CONSTANTSMOD::nsx> censorFlag{};  // CensorFlag::Censored: out of the fit
    std::array<int, CONSTANTSMOD::nsx> year{};

    int nCensored = 0;  // censored (threshold) records
    std::array<double, CONSTANTSMOD::nhx> censoredThreshold{};
    std::array<int, CONSTANTSMOD::nhx> yearsAbove{};  // years with a flood above the threshold
    std::array<int, CONSTANTSMOD::nhx> yearsBelow{};
    std::array<int, CONSTANTSMOD::nhx> startYear{};
    std::array<int, CONSTANTSMOD::nhx> endYear{};

    // Low-outlier test: significance levels in percent, the share of the
    // sample examined, and its results.
    double alphaIn = 10;
    double alphaOut = 0.5;
    double maxPercent = 50;
    int nLowOutliers = 0;
    double lowOutlierThreshold = -1;  // -1: none

    // The prior of each model in its stored form (for models 1, 2 and 4 the
    // second parameter as the log of its mean, its spread and correlations
    // divided by that mean). priorMatrix[m][k][k] is the standard deviation
    // of parameter k, priorMatrix[m][k][j] with j < k the correlation of
    // parameters k and j; the upper triangle is not used. The fit uses the
    // prior only when priorModel equals model.
    int priorModel = PriorModel::None;
    std::array<std::array<double, CONSTANTSMOD::npx>, 5> priorMean{};
    std::array<std::array<std::array<double, CONSTANTSMOD::npx>, CONSTANTSMOD::npx>, 5>
        priorMatrix{};

    int parameterSamples = 20000;  // posterior samples or bootstrap replicates; not in the file
    int fitted = 0;                // 1 while the results of a fit of these data are shown

    // The gauged values and censored records held, within the arrays: a
    // count set by hand or read from a damaged file may lie outside them.
    int gaugedCount() const { return std::clamp(nGauged, 0, CONSTANTSMOD::nsx); }
    int censoredCount() const { return std::clamp(nCensored, 0, CONSTANTSMOD::nhx); }
};

// The number of parameters of probability model 1 to 5 (the zero-flow
// parameter not counted).
int parameterCount(int model);
// The name of probability model 1 to 5 without trailing blanks; empty for any
// other code.
std::string modelName(int model);

// The one data set of the run.
extern FloodDataSet floodDataSet;
// The copy of it that the prior editor takes on entry and puts back on Cancel
// (the data editor keeps a copy of its own).
extern FloodDataSet dataSetBackup;

// Reads the data file of any version into the data set. status: 0 read; 1 not
// a data file, no version number, or data the program cannot use; 2 the file
// cannot be opened. message is set only when status is not 0. A failed read
// leaves the data set as it was.
void READNIVRAFILE(std::string_view fileName, int& status, std::string& message);

// Writes the data set to the file as version 310, whole or not at all.
// status: 0 written; 1 refused, because the reader would not take the data
// back (the reader's text); 2 the file cannot be written (a read-only file,
// a full disk). message is set only when status is not 0; the file and the
// data set are then as they were.
void WRITENIVRAFILE(std::string_view fileName, int& status, std::string& message);

// The File menu: option 1 New, 2 Open, 4 Save as. New and Open put the path
// of the file now in the data set into fileName, or a blank text when the
// user cancelled or the file could not be made or read (an alert has said
// why). Save as writes the data set to a new path and puts it in fileName;
// on a cancel or a failed write fileName stays as it was. New and Save as
// refuse the name of an existing file (after ".nvd" is added), Save as the
// current file under any name first, and show the dialog again. Any other
// option is a fatal error.
void GETNIVRAFILE(int option, std::string& fileName);

namespace detail {

// Every model's prior made the non-informative default: means 1, standard
// deviations 1e8, correlations 0 (the upper triangle is left alone).
void setDefaultPrior(FloodDataSet& data);

// Where the reader found the parts of a data file, for a message that names
// the record (counted from 1; an item read across records is placed at the
// last of them), and what of the file the data set does not keep.
struct DataFileLayout {
    int version = 0;  // 0 when the first record was refused
    // The first record's columns 16 to 20 hold a number (blank is 0), whatever
    // its label.
    bool versionReadable = false;
    int settings = 0;  // model, methods, zero threshold
    std::array<int, 2> ratingGroups{};
    std::vector<int> gaugedValues;  // one per value, in file order
    std::vector<int> gaugedGroups;  // the error group each value's record gives (1 without groups)
    std::vector<int> censoredRecords;
    // Per model its prior means, then one per parameter (0: not read).
    std::array<std::array<int, CONSTANTSMOD::npx + 1>, 5> priors{};
    // Why the prior block was cut short, which the reader takes as the
    // default prior: the refusal it would be in any other record.
    std::string priorFault;
    // The record a refusal stopped at; 0 when its message names the place
    // itself (or the file has no such record).
    int refusedAt = 0;
};

// How the reader takes a data file. Program: as the screens do, every
// record as the writer lays it out, the first record's label required. Fit:
// as the fit's own reader does, so that a batch fit refuses nothing the fit
// reads and whatever would stop it: any first record whose version field it
// can read, whatever its first 15 columns hold; of the settings the first six
// items; of record 10 the censored count alone; a censored record of a file
// without rating errors as its threshold and year counts alone (its first and
// last year are not read and stay 0); a coefficient of variation above 10 in
// either rating-error option refused.
enum class Reading { Program, Fit };

// The reader on an open stream: fills data from the file, keeping what the
// file does not hold. Returns the status of READNIVRAFILE (0 or 1); data is
// partly filled after a failure. A layout given is filled as far as the read
// went.
int readDataFile(std::istream& in, std::string_view fileName, FloodDataSet& data,
                 std::string& message, DataFileLayout* layout = nullptr,
                 Reading reading = Reading::Program);

}  // namespace detail

}  // namespace NIVRAGUIMOD
