// The 48-flow GEV series of the benchmarks of the batch fits: a version-310
// data file of 48 flows at the Cunnane plotting positions of a GEV (location
// 300, scale 90, shape 0.1), for a Bayesian fit with the quasi-Newton search
// (method 1) or an LH-moment fit choosing its shift (method 2), no prior.
#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>

#include "textio/fixed_format.h"

inline void writeGevDataFile(const std::filesystem::path& name, int method) {
    constexpr int flows = 48;
    std::ofstream out(name);
    using textio::writeRecord;
    writeRecord(out, "('NIVRA data file',I5)", {310});
    writeRecord(out, "(A70)", {"Benchmark data"});
    writeRecord(out, "(A70)", {"48 flows of a GEV"});
    writeRecord(out, "(2I5,E15.7,3I5,E15.7)",
                {4, 1, 0.0, method, method == 2 ? -1 : 0, 0, method == 2 ? 100.0 : 500.0});
    writeRecord(out, "(A20)", {"Peak flow"});
    writeRecord(out, "(A10)", {"m^3/s"});
    writeRecord(out, "(I5)", {0});  // rating-error groups
    writeRecord(out, "(I5)", {flows});
    for (int i = 1; i <= flows; ++i) {
        const double p = (i - 0.4) / (flows + 0.2);
        const double q = 300.0 + 90.0 * (1.0 - std::pow(-std::log(p), 0.1)) / 0.1;
        writeRecord(out, "(E14.7,2I5)", {std::round(q * 10.0) / 10.0, 0, 1960 + i});
    }
    writeRecord(out, "(I5)", {0});  // censored records
    writeRecord(out, "(I5)", {0});  // prior model: none
    // Each model's prior block: means 1, standard deviations 1e8, no correlation.
    for (int count : {2, 3, 2, 3, 3}) {
        for (int k = 0; k < count; ++k) out << textio::fieldE(1.0, 15, 7);
        out << '\n';
        for (int k = 0; k < count; ++k) {
            for (int j = 0; j < k; ++j) out << textio::fieldE(0.0, 15, 7);
            out << textio::fieldE(1e8, 15, 7) << '\n';
        }
    }
}
