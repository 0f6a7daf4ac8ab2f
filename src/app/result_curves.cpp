// The read-back of a fit's results (GETRESULTS): the gauged flows from the
// data set, the quantile curve, its limits and the expected-probability
// curve from the tables of the report, found by their header lines.
//
// The rows are read by the columns the engine writes them in, not item by
// item: fields abut (the LH table's "1 in 50000.00" runs into a quantile of
// ten digits), and a value too wide for its field is a run of asterisks.
// Such a value is missing: its curve ends before that row, which is where
// the table's values outgrew their fields.
#include "app/result_curves.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <string_view>

#include "app/data_file.h"
#include "engine/bayes_report.h"
#include "engine/lh_moments.h"
#include "engine/nivra_file_names.h"
#include "engine/shell_sorts.h"
#include "front_end_state.h"
#include "textio/free_format.h"
#include "textio/host_path.h"
#include "textio/replacing_file.h"

namespace NIVRAGUIMOD {

ResultCurveSet resultCurves;

namespace {

const toolkit::detail::RegisteredReset resultCurvesReset{detail::frontEndResets(),
                                                         [] { resultCurves = {}; }};

using CONSTANTSMOD::nsx;

constexpr std::size_t kRecordLength = 256;
// The first 58 characters of the posterior quantile table's header identify it.
constexpr std::size_t kQuantileHeaderLength = 58;
constexpr const char* kQuantileFormat = "f-getResults/Unexpected quantile format";
constexpr const char* kExpectedFormat = "f-getResults/Unexpected exp prob quantile format";

// Columns (first, width) of the values read from a row, in the engine's layouts.
struct Column {
    std::size_t first, width;
};
// Posterior quantile table: "1 in Y" F11.3, quantile F15.2, limits F15.2, F15.1.
constexpr Column kBayesColumns[4] = {{0, 11}, {11, 15}, {26, 15}, {41, 15}};
// Expected-probability table: flood F15.2, probability F15.5, 1X, "1 in Y" F9.2.
constexpr Column kExpectedFlood = {0, 15}, kExpectedPeriod = {31, 9};
// LH quantile table: "1 in Y" F8.2, quantile and limits 3F10.1.
constexpr Column kLhColumns[4] = {{0, 8}, {8, 10}, {18, 10}, {28, 10}};

enum class Kind { Number, Overflow, Other };

struct Field {
    Kind kind = Kind::Other;
    double value = 0;
};

Field readField(std::string_view record, Column column) {
    std::string_view text =
        column.first < record.size() ? record.substr(column.first, column.width) : "";
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    text = textio::trimRight(text);
    Field field;
    if (text.find('*') != std::string_view::npos) {
        field.kind = Kind::Overflow;
    } else if (!text.empty() &&
               textio::FreeFormatReader::parseReal(std::string(text), field.value)) {
        field.kind = Kind::Number;
    }
    return field;
}

class Report {
  public:
    Report(std::istream& in, std::string_view name) : reader_(in), name_(name) {}

    // The next record, cut to its first 256 characters; false at the end.
    bool next(std::string& record) {
        if (!reader_.readRecord(record)) return false;
        if (record.size() > kRecordLength) record.resize(kRecordLength);
        return true;
    }
    // The next row of a table; false at a blank record or the end of the file.
    bool nextRow(std::string& record) { return next(record) && !textio::trimRight(record).empty(); }

    template <typename Matches>
    bool find(Matches matches) {
        std::string record;
        while (next(record)) {
            if (matches(record)) return true;
        }
        return false;
    }
    void skip(int records) {
        std::string record;
        for (int r = 0; r < records && next(record); ++r) {
        }
    }

    std::string quotedName() const { return "\"" + std::string(textio::trimRight(name_)) + "\""; }

  private:
    textio::FreeFormatReader reader_;
    std::string_view name_;
};

// A row's "1 in Y" as a curve's end: a value too wide for its field lies
// beyond any the field holds.
double periodOf(const Field& period) {
    return period.kind == Kind::Number ? period.value : std::numeric_limits<double>::infinity();
}

// A quantile table's rows into curves 2 to 4. Rows whose limits are not
// numbers ("Not computed") leave curves 3 and 4 empty.
bool readQuantileRows(Report& report, const Column (&columns)[4], ResultCurveSet& c,
                      std::string& message) {
    auto& x = c.curveX[1];
    auto& y = c.curveY[1];
    int rows = 0, limitRows = 0;
    bool limits = true, quantilesEnded = false, limitsEnded = false;
    double quantilesEnd = 0, limitsEnd = 0;
    std::string record;
    while (report.nextRow(record)) {
        const Field period = readField(record, columns[0]),
                    quantile = readField(record, columns[1]);
        const Field lower = readField(record, columns[2]), upper = readField(record, columns[3]);
        if (period.kind == Kind::Other || quantile.kind == Kind::Other || rows == nsx) {
            message = kQuantileFormat;
            return false;
        }
        if (quantilesEnded) continue;
        if (period.kind == Kind::Overflow || quantile.kind == Kind::Overflow) {
            quantilesEnded = true;
            quantilesEnd = periodOf(period);
            continue;
        }
        x[rows] = period.value;
        y[rows] = quantile.value;
        if (lower.kind == Kind::Other || upper.kind == Kind::Other) {
            limits = false;
        } else if (lower.kind == Kind::Overflow || upper.kind == Kind::Overflow) {
            if (!limitsEnded) limitsEnd = period.value;
            limitsEnded = true;
        } else if (!limitsEnded) {
            c.curveY[2][rows] = lower.value;
            c.curveY[3][rows] = upper.value;
            limitRows = rows + 1;
        }
        ++rows;
    }
    c.curvePoints[1] = rows;
    c.asteriskPeriod[1] = quantilesEnd;
    if (limits) {
        for (int i : {2, 3}) {
            c.asteriskPeriod[i] = limitsEnded ? limitsEnd : quantilesEnd;
            c.curvePoints[i] = limitRows;
            std::copy(x.begin(), x.begin() + limitRows, c.curveX[i].begin());
        }
    }
    return true;
}

bool readExpectedProbabilityRows(Report& report, ResultCurveSet& c, std::string& message) {
    int rows = 0;
    bool ended = false;
    std::string record;
    while (report.nextRow(record)) {
        const Field flood = readField(record, kExpectedFlood);
        const Field period = readField(record, kExpectedPeriod);
        if (flood.kind == Kind::Other || period.kind == Kind::Other || rows == nsx) {
            message = kExpectedFormat;
            return false;
        }
        if (ended) continue;
        if (flood.kind == Kind::Overflow || period.kind == Kind::Overflow) {
            ended = true;
            c.asteriskPeriod[4] = periodOf(period);
            continue;
        }
        c.curveX[4][rows] = period.value;
        c.curveY[4][rows] = flood.value;
        ++rows;
    }
    c.curvePoints[4] = rows;
    return true;
}

int readBayesianReport(Report& report, ResultCurveSet& c, std::string& message) {
    const std::string_view quantileHeader =
        std::string_view(BAYESREPORTMOD::kPosteriorQuantileHeader).substr(0, kQuantileHeaderLength);
    const bool quantilesFound = report.find([&](const std::string& record) {
        return std::string_view(record).substr(0, kQuantileHeaderLength) == quantileHeader;
    });
    if (!quantilesFound) {
        message = "No quantile table in results file: " + report.quotedName();
        return 1;
    }
    report.skip(2);
    if (!readQuantileRows(report, kBayesColumns, c, message)) return 1;

    const bool expectedFound = report.find([](const std::string& record) {
        return textio::trimRight(record) == BAYESREPORTMOD::kExpectedProbabilityHeader;
    });
    if (!expectedFound) {
        message = "No expected probability table in results file: " + report.quotedName();
        return 1;
    }
    report.skip(2);
    return readExpectedProbabilityRows(report, c, message) ? 0 : 1;
}

int readLhReport(Report& report, ResultCurveSet& c, std::string& message) {
    const bool found = report.find([](const std::string& record) {
        return textio::trimRight(record) == GEVLHMOMENTS::kLhQuantileHeader;
    });
    if (!found) {
        message = "No quantile table in results file: " + report.quotedName();
        return 1;
    }
    report.skip(1);
    return readQuantileRows(report, kLhColumns, c, message) ? 0 : 1;
}

}  // namespace

bool ResultCurveSet::endsAtAsterisks(double maxPlotAep) const {
    return std::any_of(asteriskPeriod.begin(), asteriskPeriod.end(),
                       [&](double y) { return y > 0 && y <= maxPlotAep; });
}

namespace detail {

int readReportCurves(std::istream& in, std::string_view reportName, int inferenceMethod,
                     ResultCurveSet& curves, std::string& message) {
    Report report(in, reportName);
    if (inferenceMethod == InferenceMethod::Bayesian)
        return readBayesianReport(report, curves, message);
    if (inferenceMethod == InferenceMethod::LhMomentFit)
        return readLhReport(report, curves, message);
    return 0;
}

}  // namespace detail

void GETRESULTS(int& status, std::string& message) {
    const FloodDataSet& d = floodDataSet;
    ResultCurveSet& c = resultCurves;
    c.curveCount = 5;
    c.curvePoints.fill(0);
    c.asteriskPeriod.fill(0.0);

    int n = 0;
    for (int i = 0; i < d.nGauged; ++i) {
        if (d.censorFlag[i] == CensorFlag::Uncensored) c.curveY[0][n++] = d.flow[i];
    }
    SISORT(c.curveY[0].data(), nullptr, nullptr, 0, n, nsx, 0);
    for (int k = 1; k <= n; ++k) c.curveX[0][k - 1] = (n + 0.2) / (n - k + 1 - 0.4);
    c.curvePoints[0] = n;

    status = 0;
    const auto& files = NIVRAFILENAMES::EngineOutputFiles;
    const std::string* name =
        d.inferenceMethod == InferenceMethod::Bayesian      ? &files.bayesReportFile
        : d.inferenceMethod == InferenceMethod::LhMomentFit ? &files.lhReportFile
                                                            : nullptr;
    if (name != nullptr) {
        const std::string path = textio::hostPath(*name);
        std::ifstream report;
        if (const int error = textio::openToRead(report, path); error == 0) {
            status = detail::readReportCurves(report, path, d.inferenceMethod, c, message);
        } else {
            status = 1;
            message =
                "Unable to open results file: \"" + path + "\": " + textio::systemReason(error);
        }
    }

    // The table rows rise in "1 in Y": each curve keeps those the plot shows.
    for (int i = 1; i < 5; ++i) {
        for (int k = 0; k < c.curvePoints[i]; ++k) {
            if (c.curveX[i][k] > d.maxPlotAep) {
                c.curvePoints[i] = k;
                break;
            }
        }
    }
}

}  // namespace NIVRAGUIMOD
