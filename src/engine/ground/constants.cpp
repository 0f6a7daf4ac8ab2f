#include "engine/constants.h"

#include "textio/host_path.h"

namespace CONSTANTSMOD {

// Static values equal GETCONSTANTS' own, so the safe arithmetic is sound even
// for a caller that has not run it yet.
EngineConstants constants;
std::array<double, ReturnPeriodCount> returnPeriods{};

}  // namespace CONSTANTSMOD

namespace NIVRAMODELMOD {

std::array<ProbabilityModelEntry, 5> ProbabilityModelTable = {{
    {textio::padTo("Log Normal", 30), 2},
    {textio::padTo("Log Pearson III", 30), 3},
    {textio::padTo("Gumbel", 30), 2},
    {textio::padTo("GEV", 30), 3},
    {textio::padTo("Generalised Pareto", 30), 3},
}};

}  // namespace NIVRAMODELMOD

void GETCONSTANTS() {
    using namespace CONSTANTSMOD;
    constants = EngineConstants{};
    returnPeriods = {1.01,  1.1,    1.25,   1.5,    1.75,    2.0,     3.0,     5.0,
                     10.0,  20.0,   50.0,   100.0,  200.,    500.,    1000.,   2000.,
                     5000., 10000., 20000., 50000., 100000., 200000., 500000., 1000000.};
    NIVRAMODELMOD::ProbabilityModelTable = {{
        {textio::padTo("2-parameter Log Normal", 30), 2},
        {textio::padTo("Log Pearson III", 30), 3},
        {textio::padTo("Gumbel", 30), 2},
        {textio::padTo("GEV", 30), 3},
        {textio::padTo("Generalised Pareto", 30), 3},
    }};
}
