#include "engine/constants.h"

#include <cmath>

#include "textio/host_path.h"

namespace CONSTANTSMOD {

// Static values equal GETCONSTANTS' own, so the safe arithmetic is sound even
// for a caller that has not run it yet.
EngineConstants constants;
GaussLegendreRules gaussLegendre;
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
    GAULEG(-1.0, 1.0, gaussLegendre.x5.data(), gaussLegendre.w5.data(), 5);
    GAULEG(-1.0, 1.0, gaussLegendre.x11.data(), gaussLegendre.w11.data(), 11);
    NIVRAMODELMOD::ProbabilityModelTable = {{
        {textio::padTo("2-parameter Log Normal", 30), 2},
        {textio::padTo("Log Pearson III", 30), 3},
        {textio::padTo("Gumbel", 30), 2},
        {textio::padTo("GEV", 30), 3},
        {textio::padTo("Generalised Pareto", 30), 3},
    }};
}

void GAULEG(double x1, double x2, double* x, double* w, int n) {
    const double xm = 0.5 * (x2 + x1);
    const double xl = 0.5 * (x2 - x1);
    for (int i = 1; i <= (n + 1) / 2; ++i) {
        double z = std::cos(3.141592654 * (i - 0.25) / (n + 0.5));
        double pp = 0.0;
        for (;;) {
            double p1 = 1.0;
            double p2 = 0.0;
            for (int j = 1; j <= n; ++j) {
                const double p3 = p2;
                p2 = p1;
                p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
            }
            pp = n * (z * p1 - p2) / (z * z - 1.0);
            const double z1 = z;
            z = z1 - p1 / pp;
            if (std::fabs(z - z1) <= 3e-14) break;
        }
        x[i - 1] = xm - xl * z;
        x[n - i] = xm + xl * z;
        w[i - 1] = 2.0 * xl / ((1.0 - z * z) * pp * pp);
        w[n - i] = w[i - 1];
    }
}
