#include "engine/probability_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/help_words.h"
#include "engine/analysis_data.h"
#include "engine/constants.h"
#include "engine/run_paths.h"
#include "engine/safe_arithmetic.h"
#include "engine/statistical_functions.h"
#include "engine/support/numeric_check.h"
#include "engine/support/seam_recorder.h"

namespace {

using testing_support::ScopedEngineSeam;
using testing_support::Tolerance;

constexpr const char* kScipy = "tools/reference/probability_models.py, SciPy 1.10.1";
constexpr const char* kFlatAndFar = "tools/reference/flat_and_far_tails.py, SciPy 1.10.1";

// Sets the model and the zero-flow switch of the engine's AnalysisData for one
// test, which leaves the engine as a run finds it.
class ProbabilityModels : public ::testing::Test {
  protected:
    void SetUp() override { GETCONSTANTS(); }
    void TearDown() override { engine_run::resetRunState(); }

    static void useModel(int model, int zeroCount = 0, double zeroThreshold = -1e100) {
        NIVRAINCMOD::analysisData.model = model;
        NIVRAINCMOD::analysisData.zeroCount = zeroCount;
        NIVRAINCMOD::analysisData.zeroFlowThreshold = zeroThreshold;
    }
    // SETPAR for a copy of theta.
    static void setUp(int model, std::vector<double>& theta) {
        useModel(model);
        bool infeasible = false;
        double penalty = 0.0;
        SETPAR(static_cast<int>(theta.size()), theta.data(), infeasible, penalty);
        ASSERT_FALSE(infeasible);
    }
    static double cdf(int model, double x, const std::vector<double>& theta) {
        double F = -1;
        bool ok = false;
        CDFQ(model, x, theta.data(), static_cast<int>(theta.size()), F, ok);
        EXPECT_TRUE(ok);
        return F;
    }
    static double logDensity(int model, double x, const std::vector<double>& theta) {
        double logf = 0;
        bool ok = false;
        PDF_Q(model, x, theta.data(), static_cast<int>(theta.size()), logf, ok);
        EXPECT_TRUE(ok);
        return logf;
    }
    static double quantile(std::vector<double> theta, double p) {
        double q = -1;
        GET_QUANTILE(static_cast<int>(theta.size()), theta.data(), p, q);
        return q;
    }
    // F at a flow under a vector, and where the value comes from.
    struct CdfCase {
        int model;
        std::vector<double> theta;
        double x, F;
        const char* source;
    };
    static void expectCdfs(const std::vector<CdfCase>& cases, Tolerance tol) {
        for (const CdfCase& c : cases) {
            std::vector<double> theta = c.theta;
            setUp(c.model, theta);
            EXPECT_WITHIN(cdf(c.model, c.x, theta), c.F, tol, c.source);
        }
    }
};

struct ModelRow {
    int model;
    std::vector<double> theta;
    double p, q, F, logf;
};

// model, search vector, p, q(p), F(q), ln f(q): SciPy's lognorm (as norm on
// ln q), pearson3 on ln q, gumbel_r, genextreme(c = k), genpareto(c = -k).
const std::vector<ModelRow>& modelRows() {
    // clang-format off
    static const std::vector<ModelRow> rows = {
    {1, {4.0, -0.5108256237659907}, 0.0001, 5.862581928741437, 9.999999999999995e-05, -9.092244827710834},
    {1, {4.0, -0.5108256237659907}, 0.01, 13.520286694108023, 0.010000000000000016, -5.718251400541346},
    {1, {4.0, -0.5108256237659907}, 0.1, 25.3066969091555, 0.10000000000000003, -4.46036917768683},
    {1, {4.0, -0.5108256237659907}, 0.5, 54.598150033144236, 0.5, -4.408112909438682},
    {1, {4.0, -0.5108256237659907}, 0.9, 117.7932464968699, 0.9, -5.998231056340351},
    {1, {4.0, -0.5108256237659907}, 0.99, 220.48038288572636, 0.99, -8.509868849390354},
    {1, {4.0, -0.5108256237659907}, 0.9999, 508.4718684147622, 0.9999, -13.555064610257773},
    {1, {-1.0, 0.4054651081081644}, 0.0001, 0.0013898982608053765, 9.999999999999995e-05, -1.661420722674876},
    {1, {-1.0, 0.4054651081081644}, 0.01, 0.011226010680431234, 0.010000000000000016, 0.4591709542212552},
    {1, {-1.0, 0.4054651081081644}, 0.1, 0.05380831077800476, 0.09999999999999998, 0.7767364994291555},
    {1, {-1.0, 0.4054651081081644}, 0.5, 0.36787944117144233, 0.5, -0.32440364131283705},
    {1, {-1.0, 0.4054651081081644}, 0.9, 2.515137183825769, 0.8999999999999999, -3.067918197204646},
    {1, {-1.0, 0.4054651081081644}, 0.99, 12.055509930390874, 0.99, -6.519872667901268},
    {1, {-1.0, 0.4054651081081644}, 0.9999, 97.37064003389602, 0.9999, -12.818470179042066},
    {2, {4.0, -0.6931471805599453, 0.6}, 0.0001, 15.447735218283944, 9.999999999999937e-05, -8.879727754959521},
    {2, {4.0, -0.6931471805599453, 0.6}, 0.01, 21.32451444299097, 0.009999999999999981, -5.4208793980148435},
    {2, {4.0, -0.6931471805599453, 0.6}, 0.1, 29.95983346299531, 0.0999999999999999, -4.146006004564959},
    {2, {4.0, -0.6931471805599453, 0.6}, 0.5, 51.94967634513057, 0.49999999999999967, -4.158321667445178},
    {2, {4.0, -0.6931471805599453, 0.6}, 0.9, 106.08619747039964, 0.9, -5.934248626829103},
    {2, {4.0, -0.6931471805599453, 0.6}, 0.99, 216.49569643267574, 0.99, -8.703480560452636},
    {2, {4.0, -0.6931471805599453, 0.6}, 0.9999, 681.0193608322508, 0.9999, -14.259015504564628},
    {2, {5.0, -0.2231435513142097, -0.9}, 0.0001, 1.5171163080783538, 9.999999999998889e-05, -8.83996574827594},
    {2, {5.0, -0.2231435513142097, -0.9}, 0.01, 13.931091391934403, 0.009999999999999993, -6.586029858680654},
    {2, {5.0, -0.2231435513142097, -0.9}, 0.1, 50.85053783638608, 0.09999999999999978, -5.759693299073129},
    {2, {5.0, -0.2231435513142097, -0.9}, 0.5, 167.07659819509897, 0.5000000000000002, -5.77362085810321},
    {2, {5.0, -0.2231435513142097, -0.9}, 0.9, 371.5543506503193, 0.9000000000000001, -6.940732557109574},
    {2, {5.0, -0.2231435513142097, -0.9}, 0.99, 560.0392700516427, 0.99, -8.76443225078358},
    {2, {5.0, -0.2231435513142097, -0.9}, 0.9999, 752.2929753957935, 0.9999, -12.444122594992704},
    {2, {3.0, -0.916290731874155, 0.15}, 0.0001, 5.149883443815357, 9.999999999999998e-05, -8.358472030936992},
    {2, {3.0, -0.916290731874155, 0.15}, 0.01, 8.279535542387936, 0.010000000000000004, -4.700469104125103},
    {2, {3.0, -0.916290731874155, 0.15}, 0.1, 12.112421441880896, 0.10000000000000013, -3.2515226178719483},
    {2, {3.0, -0.916290731874155, 0.15}, 0.5, 19.885748913474746, 0.4999999999999999, -2.991556440522347},
    {2, {3.0, -0.916290731874155, 0.15}, 0.9, 33.737652395935235, 0.8999999999999999, -4.404232906771543},
    {2, {3.0, -0.916290731874155, 0.15}, 0.99, 53.2184534569712, 0.99, -6.794245298618019},
    {2, {3.0, -0.916290731874155, 0.15}, 0.9999, 101.22791454298476, 0.9999, -11.710363295565454},
    {2, {2.0, -1.2039728043259361, 2.5}, 0.0001, 5.812438431618049, 0.00010000000001107188, 4.122343023444373},
    {2, {2.0, -1.2039728043259361, 2.5}, 0.01, 5.813821243090994, 0.010000000000001626, 1.5309233421987212},
    {2, {2.0, -1.2039728043259361, 2.5}, 0.1, 5.863900063790708, 0.10000000000000037, 0.19926409638861586},
    {2, {2.0, -1.2039728043259361, 2.5}, 0.5, 6.632770892933779, 0.5000000000000002, -1.2268474758608499},
    {2, {2.0, -1.2039728043259361, 2.5}, 0.9, 10.752286076539592, 0.8999999999999999, -3.5521813786950425},
    {2, {2.0, -1.2039728043259361, 2.5}, 0.99, 23.42067878471752, 0.99, -6.701108967333569},
    {2, {2.0, -1.2039728043259361, 2.5}, 0.9999, 120.27265981348991, 0.9999, -12.979864933580632},
    {3, {100.0, 3.6888794541139363}, 0.0001, 11.186927745286141, 0.00010000000000000009, -10.678893019722272},
    {3, {100.0, 3.6888794541139363}, 0.01, 38.91281496768396, 0.009999999999999995, -6.766870014294128},
    {3, {100.0, 3.6888794541139363}, 0.1, 66.63870219008177, 0.10000000000000002, -5.157432101860026},
    {3, {100.0, 3.6888794541139363}, 0.5, 114.66051682326658, 0.5, -4.748539555255546},
    {3, {100.0, 3.6888794541139363}, 0.9, 190.01469309249782, 0.9, -6.044607297084208},
    {3, {100.0, 3.6888794541139363}, 0.99, 284.0059690710632, 0.99, -8.299079016744017},
    {3, {100.0, 3.6888794541139363}, 0.9999, 468.4116147957134, 0.9999, -12.899269829007105},
    {3, {0.5, -3.912023005428146}, 0.0001, 0.4555934638726431, 0.00010000000000000133, -3.077990560180178},
    {3, {0.5, -3.912023005428146}, 0.01, 0.469456407483842, 0.010000000000000023, 0.8340324452479577},
    {3, {0.5, -3.912023005428146}, 0.1, 0.48331935109504087, 0.09999999999999984, 2.443470357682055},
    {3, {0.5, -3.912023005428146}, 0.5, 0.5073302584116333, 0.49999999999999956, 2.8523629042865366},
    {3, {0.5, -3.912023005428146}, 0.9, 0.5450073465462489, 0.9000000000000001, 1.556295162457873},
    {3, {0.5, -3.912023005428146}, 0.99, 0.5920029845355316, 0.99, -0.6981765572019341},
    {3, {0.5, -3.912023005428146}, 0.9999, 0.6842058073978567, 0.9999, -5.298367369465025},
    {4, {100.0, 3.912023005428146, 0.2}, 0.0001, -39.75809565847109, 0.00010000000000000045, -11.346101932310049},
    {4, {100.0, 3.912023005428146, 0.2}, 0.01, 10.695870275293345, 0.009999999999999995, -7.295449490769917},
    {4, {100.0, 3.912023005428146, 0.2}, 0.1, 54.61859873945544, 0.09999999999999998, -5.547382142223827},
    {4, {100.0, 3.912023005428146, 0.2}, 0.5, 117.67010246709867, 0.49999999999999994, -4.898380522453422},
    {4, {100.0, 3.912023005428146, 0.2}, 0.9, 190.60467257615716, 0.9, -5.817677382935928},
    {4, {100.0, 3.912023005428146, 0.2}, 0.99, 250.37321317009483, 0.99, -7.60219272270291},
    {4, {100.0, 3.912023005428146, 0.2}, 0.9999, 310.3772739466833, 0.9999, -11.280355306342749},
    {4, {100.0, 3.912023005428146, -0.25}, 0.0001, 14.80507209895049, 0.00010000000000000009, -10.34695486944452},
    {4, {100.0, 3.912023005428146, -0.25}, 0.01, 36.527008578472284, 0.009999999999999978, -6.608218659156362},
    {4, {100.0, 3.912023005428146, -0.25}, 0.1, 62.35888999155677, 0.09999999999999998, -5.172067541862247},
    {4, {100.0, 3.912023005428146, -0.25}, 0.5, 119.19146048935846, 0.5, -5.063311336715172},
    {4, {100.0, 3.912023005428146, -0.25}, 0.9, 251.04316684767423, 0.9, -6.830342680226529},
    {4, {100.0, 3.912023005428146, -0.25}, 0.99, 531.6621467248992, 0.99, -9.67225987475237},
    {4, {100.0, 3.912023005428146, -0.25}, 0.9999, 1899.9749991145884, 0.9999, -15.424985972794524},
    {4, {20.0, 1.6094379124341003, 5e-07}, 0.0001, 8.89835980584458, 0.00010000000000000009, -8.599452588205839},
    {4, {20.0, 1.6094379124341003, 5e-07}, 0.01, 12.36409895561274, 0.009999999999999978, -4.687429236204105},
    {4, {20.0, 1.6094379124341003, 5e-07}, 0.1, 15.82983690424745, 0.09999999999999998, -3.077990977196413},
    {4, {20.0, 1.6094379124341003, 5e-07}, 0.5, 21.83256443499368, 0.5000000000000001, -2.6690978303192496},
    {4, {20.0, 1.6094379124341003, 5e-07}, 0.9, 31.251830306373215, 0.9, -3.965164630220708},
    {4, {20.0, 1.6094379124341003, 5e-07}, 0.99, 43.00071968218704, 0.99, -6.219635174989568},
    {4, {20.0, 1.6094379124341003, 5e-07}, 0.9999, 66.05134581281607, 0.9999, -10.819823682182085},
    {5, {30.0, 0.3, 10.0}, 0.0001, 10.00300010500595, 0.00010000000000001044, -3.401267385162389},
    {5, {30.0, 0.3, 10.0}, 0.01, 10.30105599046205, 0.010000000000000009, -3.4082326167596064},
    {5, {30.0, 0.3, 10.0}, 0.1, 13.111383880273664, 0.10000000000000002, -3.4749497426226337},
    {5, {30.0, 0.3, 10.0}, 0.5, 28.774760364376448, 0.5, -3.8864004080541172},
    {5, {30.0, 0.3, 10.0}, 0.9, 59.88127663727278, 0.9, -5.013006946757987},
    {5, {30.0, 0.3, 10.0}, 0.99, 84.8811356849042, 0.99, -6.624816511853819},
    {5, {30.0, 0.3, 10.0}, 0.9999, 103.69042655519829, 0.9999, -9.848435642045562},
    {5, {30.0, -0.2, 10.0}, 0.0001, 10.003000180013201, 9.999999999999494e-05, -3.4013173876625555},
    {5, {30.0, -0.2, 10.0}, 0.01, 10.301813306494797, 0.01000000000000001, -3.413257784686357},
    {5, {30.0, -0.2, 10.0}, 0.1, 13.194353140020262, 0.10000000000000005, -3.527630000451547},
    {5, {30.0, -0.2, 10.0}, 0.5, 32.30475324955525, 0.4999999999999999, -4.2329739983340895},
    {5, {30.0, -0.2, 10.0}, 0.9, 97.73397886916702, 0.8999999999999999, -6.16429949325501},
    {5, {30.0, -0.2, 10.0}, 0.99, 236.782964726437, 0.99, -8.927401604847864},
    {5, {30.0, -0.2, 10.0}, 0.9999, 806.436016720311, 0.9999, -14.453605828033709},
    {5, {2.0, 1e-12, 0.0}, 0.0001, 0.00020001000066671669, 0.00010000000000000003, -0.6932471855602785},
    {5, {2.0, 1e-12, 0.0}, 0.01, 0.02010067170700278, 0.009999999999999998, -0.7031975164134366},
    {5, {2.0, 1e-12, 0.0}, 0.1, 0.21072103131564154, 0.10000000000000002, -0.7985076962176663},
    {5, {2.0, 1e-12, 0.0}, 0.5, 1.38629436111941, 0.4999999999999999, -1.3862943611191973},
    {5, {2.0, 1e-12, 0.0}, 0.9, 4.60517018598279, 0.9, -2.9957322735516887},
    {5, {2.0, 1e-12, 0.0}, 0.99, 9.210340371954974, 0.99, -5.298317366543431},
    {5, {2.0, 1e-12, 0.0}, 0.9999, 18.420680743867756, 0.9999, -9.903487552527029},
    };
    // clang-format on
    return rows;
}

// The accuracy each model's routines can promise at a row: AS 111 for the
// log-normal quantile, the incomplete gamma for log-Pearson III (Wilson-Hilferty
// above shape 100 is an approximation), rounding for the closed forms.
struct RowTolerances {
    Tolerance q, F, logf;
};

RowTolerances tolerancesFor(const ModelRow& r) {
    switch (r.model) {
        case 1: {
            const double tail = std::fmin(r.p, 1.0 - r.p);
            const double dz = tail >= 0.005  ? 5e-9
                              : tail >= 1e-3 ? 1e-7
                              : tail >= 1e-4 ? 1e-6
                                             : 1e-5;
            return {{0.0, dz * std::exp(r.theta[1])}, {5e-12, 5e-11}, {1e-12, 1e-12}};
        }
        case 2:
            // Wilson-Hilferty (shape above 100): its quantile is 9e-4 off at p = 1e-4.
            if (4.0 / (r.theta[2] * r.theta[2]) > 100.0)
                return {{0.0, 2e-3}, {2e-5, 0.0}, {1e-9, 1e-12}};
            return {{0.0, 1e-8}, {2e-10, 1e-9}, {1e-9, 1e-12}};
        default: {
            const double k = r.model == 4 ? r.theta[2] : r.model == 5 ? r.theta[1] : 1.0;
            // Generalised Pareto below |k| = 1e-10 uses the exponential form, which
            // differs from the exact k = 1e-12 curve by about k a ln(1 - p)^2.
            if (r.model == 5 && std::fabs(k) <= 1e-10)
                return {{2e-10, 0.0}, {1e-13, 1e-12}, {1e-10, 0.0}};
            // 1 - w^k loses about 1e-16/|k| of its digits for a small shape.
            if (std::fabs(k) < 1e-4)
                return {{0.0, 1e-15 / std::fabs(k)}, {1e-13, 1e-12}, {1e-11, 1e-12}};
            return {{1e-11, 1e-12}, {1e-13, 1e-12}, {1e-11, 1e-12}};
        }
    }
}

TEST_F(ProbabilityModels, QuantileDistributionAndDensityAgainstScipy) {
    for (const ModelRow& r : modelRows()) {
        SCOPED_TRACE(::testing::Message() << "model " << r.model << ", p " << r.p);
        const RowTolerances tol = tolerancesFor(r);
        useModel(r.model);
        EXPECT_WITHIN(quantile(r.theta, r.p), r.q, tol.q, kScipy);
        std::vector<double> theta = r.theta;
        setUp(r.model, theta);
        EXPECT_WITHIN(cdf(r.model, r.q, theta), r.F, tol.F, kScipy);
        EXPECT_WITHIN(logDensity(r.model, r.q, theta), r.logf, tol.logf, kScipy);
    }
}

TEST_F(ProbabilityModels, QuantileUndoesDistributionFunction) {
    // cdf(quantile(p)) = p across the support; the tolerance in p is what the
    // quantile's own accuracy leaves (AS 111 against AS 66 for the log-normal).
    const std::vector<std::pair<int, std::vector<double>>> cases = {
        {1, {4.0, std::log(0.6)}},
        {2, {4.0, std::log(0.5), 0.6}},
        {2, {5.0, std::log(0.8), -0.9}},
        {2, {2.0, std::log(0.3), 2.5}},
        {3, {100.0, std::log(40.0)}},
        {4, {100.0, std::log(50.0), 0.2}},
        {4, {100.0, std::log(50.0), -0.25}},
        {4, {20.0, std::log(5.0), 0.0}},
        {4, {20.0, std::log(5.0), 9.9e-7}},
        {5, {30.0, 0.3, 10.0}},
        {5, {30.0, -0.2, 10.0}},
        {5, {30.0, 0.0, 10.0}},
    };
    for (const auto& [model, theta0] : cases) {
        std::vector<double> theta = theta0;
        setUp(model, theta);
        double previous = -1e300;
        for (double p = 1e-6; p < 1.0; p = p < 0.5 ? p * 1.7 : 1.0 - (1.0 - p) / 1.7) {
            SCOPED_TRACE(::testing::Message() << "model " << model << ", p " << p);
            const double q = quantile(theta, p);
            EXPECT_GT(q, previous) << "quantiles increase with p";
            previous = q;
            // Log-Pearson III: GAMDEV stops within 1e-10 of the gamma variate, and
            // near the bound of a strongly skewed curve the density is large.
            EXPECT_NEAR(cdf(model, q, theta), p, model == 1 ? 2e-9 : model == 2 ? 1e-8 : 1e-10);
            if (p > 0.999999) break;
        }
    }
}

TEST_F(ProbabilityModels, DensityIsTheSlopeOfTheDistributionFunction) {
    const std::vector<std::pair<int, std::vector<double>>> cases = {
        {1, {4.0, std::log(0.6)}},
        {2, {4.0, std::log(0.5), 0.6}},
        {2, {5.0, std::log(0.8), -0.9}},
        {3, {100.0, std::log(40.0)}},
        {4, {100.0, std::log(50.0), 0.2}},
        {4, {100.0, std::log(50.0), 0.0}},
        {5, {30.0, 0.3, 10.0}},
        {5, {30.0, 0.0, 10.0}},
    };
    for (const auto& [model, theta0] : cases) {
        std::vector<double> theta = theta0;
        setUp(model, theta);
        for (double p : {0.05, 0.3, 0.7, 0.95}) {
            const double x = quantile(theta, p);
            const double h = 1e-5 * std::fabs(x);
            const double slope = (cdf(model, x + h, theta) - cdf(model, x - h, theta)) / (2 * h);
            EXPECT_NEAR(std::exp(logDensity(model, x, theta)) / slope, 1.0, 1e-5)
                << "model " << model << ", p " << p;
        }
    }
}

TEST_F(ProbabilityModels, GevAtShapeZeroIsGumbel) {
    // At k = 0 exactly the kernel returns the Gumbel limit t = -y (the series
    // would divide 0 by 0).
    double e = 0, t = 0;
    GEV_KERNEL(1.7, 0.0, e, t);
    EXPECT_EQ(t, -1.7);
    EXPECT_EQ(e, std::exp(-1.7));
    std::vector<double> gev = {100.0, std::log(40.0), 0.0};
    std::vector<double> gumbel = {100.0, std::log(40.0)};
    for (double x : {20.0, 100.0, 180.0, 400.0}) {
        setUp(4, gev);
        const double gevF = cdf(4, x, gev), gevLogf = logDensity(4, x, gev);
        setUp(3, gumbel);
        EXPECT_NEAR(gevF, cdf(3, x, gumbel), 1e-15) << x;
        EXPECT_NEAR(gevLogf, logDensity(3, x, gumbel), 1e-13) << x;
    }
    useModel(4);
    EXPECT_NEAR(quantile(gev, 0.99), 100.0 - 40.0 * std::log(-std::log(0.99)), 1e-12);
}

TEST_F(ProbabilityModels, GevKernelSeriesAndLogarithm) {
    // Below |k| = 1e-6 the series, from 1e-6 the logarithm; both near -y.
    // Closed form: t = ln(1 - k y)/k = log1p(-k y)/k.
    for (double k : {9.9e-7, -9.9e-7, 1e-6, -1e-6, 1e-8}) {
        for (double y : {-3.0, 0.5, 4.0}) {
            double e = 0, t = 0;
            GEV_KERNEL(y, k, e, t);
            const double exact = std::log1p(-k * y) / k;
            // Both to rounding: the logarithm is taken of -k y itself, not of
            // 1 - k y, whose rounding t would divide by k.
            EXPECT_NEAR(t, exact, 1e-14) << k << " " << y;
            EXPECT_NEAR(t, -y, 1e-5) << k << " " << y;
            EXPECT_EQ(e, EXPO(t));
        }
    }
    // |k y| >= 1: the series would not converge; the logarithm is used.
    double e = 0, t = 0;
    GEV_KERNEL(-2e6, 5e-7, e, t);
    EXPECT_NEAR(t, std::log(2.0) / 5e-7, 1e-3);
}

// Near a shape of 0 the formulas' terms cancel (log-Pearson III at small
// skews: terms near alpha ln alpha, 2e6 at a skew of 0.005) or divide the
// rounding of 1 - k y by k (GEV and generalised Pareto): the densities and
// distribution functions against their definitions in 60-digit arithmetic.
// Rounding of the formulas as written reached 1e-4 (log-Pearson III at a skew
// of 1e-5) and 1e-10 (GEV at k = 1e-6) here.
TEST_F(ProbabilityModels, DensitiesNearShapeZeroAgainstHighPrecision) {
    constexpr const char* kMpmath = "tools/reference/small_shapes.py, mpmath 1.2.1";
    struct Pearson3Row {
        double m, s, g, x, value;
    };
    // m, s, g of ln x; x; ln f(x).
    const Pearson3Row densityRows[] = {
        {8.55, 0.66, 0.9, 1200.0, -23.89122567775632},
        {8.55, 0.66, 0.9, 9100.0, -10.256791550600873},
        {8.55, 0.66, 0.9, 25000.0, -13.08068936125176},
        {8.55, 0.66, 0.8944, 1200.0, -20.781179325803507},
        {8.55, 0.66, 0.8944, 9100.0, -10.255207328516526},
        {8.55, 0.66, 0.8944, 25000.0, -13.081353848389504},
        {8.55, 0.66, -0.8944, 1200.0, -9.805330607655238},
        {8.55, 0.66, -0.8944, 9100.0, -9.653456427554145},
        {8.55, 0.66, 0.6, 1200.0, -11.243285812990257},
        {8.55, 0.66, 0.6, 9100.0, -10.170690993797635},
        {8.55, 0.66, 0.6, 25000.0, -13.136543762738322},
        {8.55, 0.66, 0.3, 1200.0, -10.364121897223985},
        {8.55, 0.66, 0.3, 9100.0, -10.08132105896108},
        {8.55, 0.66, 0.3, 25000.0, -13.252525808925201},
        {8.55, 0.66, -0.3, 1200.0, -9.893852109398443},
        {8.55, 0.66, -0.3, 9100.0, -9.886314283558988},
        {8.55, 0.66, -0.3, 25000.0, -13.981520951767262},
        {8.55, 0.66, 0.03, 1200.0, -10.061758025787995},
        {8.55, 0.66, 0.03, 9100.0, -9.996886635479209},
        {8.55, 0.66, 0.03, 25000.0, -13.452165702029195},
        {8.55, 0.66, -0.005, 1200.0, -10.036515686245181},
        {8.55, 0.66, -0.005, 9100.0, -9.985590127438552},
        {8.55, 0.66, -0.005, 25000.0, -13.488742161962296},
        {8.55, 0.66, 0.0001, 1200.0, -10.040052326499817},
        {8.55, 0.66, 0.0001, 9100.0, -9.987241821393747},
        {8.55, 0.66, 0.0001, 25000.0, -13.483212791401508},
        {8.55, 0.66, -0.0001, 1200.0, -10.039912751560747},
        {8.55, 0.66, -0.0001, 9100.0, -9.987177085702536},
        {8.55, 0.66, -0.0001, 25000.0, -13.483428306738348},
        {8.55, 0.66, 1e-05, 1200.0, -10.039989508812383},
        {8.55, 0.66, 1e-05, 9100.0, -9.987212690701917},
        {8.55, 0.66, 1e-05, 25000.0, -13.483309760009512},
        {8.55, 0.66, -2e-05, 1200.0, -10.039968572843437},
        {8.55, 0.66, -2e-05, 9100.0, -9.98720298033705},
        {8.55, 0.66, -2e-05, 25000.0, -13.483342087712478},
    };
    for (const Pearson3Row& r : densityRows) {
        std::vector<double> theta = {r.m, std::log(r.s), r.g};
        setUp(2, theta);
        // The inputs round to doubles: near the bound (ln 1200 at a skew of
        // 0.9) that moves ln f by a few 1e-13.
        EXPECT_WITHIN(logDensity(2, r.x, theta), r.value, (Tolerance{5e-14, 5e-14}), kMpmath);
    }
    // The same, F(x) by Wilson-Hilferty (skews below 0.2), as PGAMMA has it
    // with the exact normal distribution; AS 66 is good to 5e-12.
    const Pearson3Row distributionRows[] = {
        {8.55, 0.66, 0.15, 1200.0, 0.010115810425805368},
        {8.55, 0.66, 0.15, 9100.0, 0.8064430272718993},
        {8.55, 0.66, 0.15, 25000.0, 0.988810451843422},
        {8.55, 0.66, -0.15, 1200.0, 0.016799882738786454},
        {8.55, 0.66, -0.15, 9100.0, 0.802808365482175},
        {8.55, 0.66, -0.15, 25000.0, 0.9941763455215868},
        {8.55, 0.66, 0.005, 1200.0, 0.01337106021523038},
        {8.55, 0.66, 0.005, 9100.0, 0.8045101098547379},
        {8.55, 0.66, 0.005, 25000.0, 0.99145878203039},
        {8.55, 0.66, -0.0001, 1200.0, 0.013485408358319028},
        {8.55, 0.66, -0.0001, 9100.0, 0.8044478248907322},
        {8.55, 0.66, -0.0001, 25000.0, 0.991550858735956},
        {8.55, 0.66, 1e-05, 1200.0, 0.013482942682422812},
        {8.55, 0.66, 1e-05, 9100.0, 0.804449163998148},
        {8.55, 0.66, 1e-05, 25000.0, 0.9915488740601475},
    };
    for (const Pearson3Row& r : distributionRows) {
        std::vector<double> theta = {r.m, std::log(r.s), r.g};
        setUp(2, theta);
        EXPECT_NEAR(cdf(2, r.x, theta), r.value, 5e-12) << r.g << " " << r.x;
    }
    struct GevRow {
        double tau, a, k, x, logf, F;
    };
    // GEV: tau, a, k, x, ln f(x), F(x).
    const GevRow gevRows[] = {
        {4800.0, 2700.0, 0.0009, 1000.0, -10.577469312183725, 0.016878524640624552},
        {4800.0, 2700.0, 0.0009, 4800.0, -8.901007051992421, 0.36787944117144233},
        {4800.0, 2700.0, 0.0009, 20000.0, -13.543406119679956, 0.996467355867078},
        {4800.0, 2700.0, -0.0005, 1000.0, -10.579774787821046, 0.016783239724375603},
        {4800.0, 2700.0, -0.0005, 4800.0, -8.901007051992421, 0.36787944117144233},
        {4800.0, 2700.0, -0.0005, 20000.0, -13.529157604137184, 0.9963881311089575},
        {4800.0, 2700.0, 0.0001, 1000.0, -10.578784865833478, 0.016824056876317366},
        {4800.0, 2700.0, 0.0001, 4800.0, -8.901007051992421, 0.36787944117144233},
        {4800.0, 2700.0, 0.0001, 20000.0, -13.535243009957137, 0.9964221972894252},
        {4800.0, 2700.0, -1e-05, 1000.0, -10.578966142236911, 0.016816571567922704},
        {4800.0, 2700.0, -1e-05, 4800.0, -8.901007051992421, 0.36787944117144233},
        {4800.0, 2700.0, -1e-05, 20000.0, -13.534124992200544, 0.9964159644741295},
        {4800.0, 2700.0, 1.5e-06, 1000.0, -10.57894718621814, 0.016817354077454015},
        {4800.0, 2700.0, 1.5e-06, 4800.0, -8.901007051992421, 0.36787944117144233},
        {4800.0, 2700.0, 1.5e-06, 20000.0, -13.534241826168682, 0.9964166163525757},
        {4800.0, 2700.0, -1e-06, 1000.0, -10.578951307004477, 0.01681718396578366},
        {4800.0, 2700.0, -1e-06, 4800.0, -8.901007051992421, 0.36787944117144233},
        {4800.0, 2700.0, -1e-06, 20000.0, -13.534216426493064, 0.9964164746451522},
    };
    for (const GevRow& r : gevRows) {
        std::vector<double> theta = {r.tau, std::log(r.a), r.k};
        setUp(4, theta);
        EXPECT_WITHIN(logDensity(4, r.x, theta), r.logf, (Tolerance{5e-14, 5e-15}), kMpmath);
        EXPECT_WITHIN(cdf(4, r.x, theta), r.F, (Tolerance{0.0, 1e-13}), kMpmath);
    }
    // Generalised Pareto: a, k, tau, x, ln f(x), F(x).
    struct ParetoRow {
        double a, k, tau, x, logf, F;
    };
    const ParetoRow paretoRows[] = {
        {40.0, 0.0005, 48.0, 50.0, -3.7388550788118478, 0.048771170027399335},
        {40.0, 0.0005, 48.0, 120.0, -5.488789535199058, 0.8348350299906272},
        {40.0, 0.0005, 48.0, 400.0, -12.503886723025463, 0.999852165474019},
        {40.0, -0.0001, 48.0, 50.0, -3.738884329101853, 0.04877045659599684},
        {40.0, -0.0001, 48.0, 120.0, -5.488897457353256, 0.8346743344028495},
        {40.0, -0.0001, 48.0, 400.0, -12.485889337216094, 0.9998486824985564},
        {40.0, 1e-06, 48.0, 50.0, -3.738879405363935, 0.04877057668832281},
        {40.0, 1e-06, 48.0, 120.0, -5.48887927411426, 0.8347013795627168},
        {40.0, 1e-06, 48.0, 400.0, -12.488909374302375, 0.9998492727612105},
        {40.0, -1e-08, 48.0, 50.0, -3.7388794546014363, 0.04877057548739562},
        {40.0, -1e-08, 48.0, 120.0, -5.488879455913937, 0.8347011091005715},
        {40.0, -1e-08, 48.0, 400.0, -12.488879154913954, 0.9998492668665406},
        {40.0, 2e-10, 48.0, 50.0, -3.738879454104186, 0.0487705754995238},
        {40.0, 2e-10, 48.0, 120.0, -5.488879454077936, 0.8347011118319703},
        {40.0, 2e-10, 48.0, 400.0, -12.488879460097936, 0.9998492669260718},
    };
    for (const ParetoRow& r : paretoRows) {
        std::vector<double> theta = {r.a, r.k, r.tau};
        setUp(5, theta);
        EXPECT_WITHIN(logDensity(5, r.x, theta), r.logf, (Tolerance{5e-14, 5e-15}), kMpmath);
        EXPECT_WITHIN(cdf(5, r.x, theta), r.F, (Tolerance{0.0, 1e-13}), kMpmath);
    }
}

TEST_F(ProbabilityModels, ZeroFlowQuantiles) {
    struct Row {
        int model;
        std::vector<double> theta;
        double threshold, p, q;
    };
    // model, theta with the logit of p0 last, zero-flow threshold, p, q(p):
    // the inverse of G(x) = p0 + (1 - p0)(F(x) - F(z))/(1 - F(z)) from SciPy.
    // clang-format off
    const Row rows[] = {
        {1, {4.0, -0.5108256237659907, -2.197224577336219}, 0.0, 0.05, 0.0},
        {1, {4.0, -0.5108256237659907, -2.197224577336219}, 0.0, 0.2, 26.248682326489174},
        {1, {4.0, -0.5108256237659907, -2.197224577336219}, 0.0, 0.5, 50.20797209039782},
        {1, {4.0, -0.5108256237659907, -2.197224577336219}, 0.0, 0.99, 215.27768884553566},
        {1, {4.0, -0.5108256237659907, -1.3862943611198906}, 20.0, 0.19, 20.0},
        {1, {4.0, -0.5108256237659907, -1.3862943611198906}, 20.0, 0.25, 25.87442629152424},
        {1, {4.0, -0.5108256237659907, -1.3862943611198906}, 20.0, 0.5, 47.222044106214526},
        {1, {4.0, -0.5108256237659907, -1.3862943611198906}, 20.0, 0.9, 110.79216909185008},
        {1, {4.0, -0.5108256237659907, -1.3862943611198906}, 20.0, 0.999, 337.8978383230466},
        {2, {4.0, -0.6931471805599453, 0.6, -1.7346010553881064}, 10.0, 0.1, 10.0},
        {2, {4.0, -0.6931471805599453, 0.6, -1.7346010553881064}, 10.0, 0.3, 34.32826881990876},
        {2, {4.0, -0.6931471805599453, 0.6, -1.7346010553881064}, 10.0, 0.5, 46.6745486572082},
        {2, {4.0, -0.6931471805599453, 0.6, -1.7346010553881064}, 10.0, 0.99, 206.87020375044185},
    };
    // clang-format on
    for (const Row& r : rows) {
        useModel(r.model, 3, r.threshold);
        const double tail = std::fmin(r.p, 1.0 - r.p);
        const Tolerance tol =
            r.model == 1 ? Tolerance{0.0, tail >= 0.005 ? 5e-9 : 1e-7} : Tolerance{0.0, 1e-8};
        EXPECT_WITHIN(quantile(r.theta, r.p), r.q, tol, kScipy);
    }
}

TEST_F(ProbabilityModels, ZeroFlowQuantileIsContinuousAtP0) {
    std::vector<double> theta = {4.0, std::log(0.6), std::log(0.2 / 0.8)};
    useModel(1, 3, 20.0);
    const double p0 = BINTRAN(theta[2], 1);
    EXPECT_EQ(quantile(theta, p0), 20.0);
    EXPECT_EQ(quantile(theta, p0 * 0.5), 20.0);
    const double above = quantile(theta, p0 + 1e-9);
    EXPECT_GT(above, 20.0);
    EXPECT_LT(above, 20.0 + 1e-5);
    // Round trip through the mixed distribution G.
    std::vector<double> setTheta = theta;
    bool infeasible = false;
    double penalty = 0;
    SETPAR(3, setTheta.data(), infeasible, penalty);
    const double fz = cdf(1, 20.0, setTheta);
    for (double p : {0.25, 0.5, 0.9, 0.999}) {
        const double q = quantile(theta, p);
        const double g = p0 + (1 - p0) * (cdf(1, q, setTheta) - fz) / (1 - fz);
        EXPECT_NEAR(g, p, 2e-9) << p;
    }
}

TEST_F(ProbabilityModels, DistributionFunctionAtAndBeyondTheSupport) {
    std::vector<double> ln = {4.0, std::log(0.6)};
    setUp(1, ln);
    EXPECT_EQ(cdf(1, 0.0, ln), 1e-9) << "a zero flow: ln 0 is LOGE's floor";
    EXPECT_EQ(cdf(1, 1e-30, ln), 1e-9);
    EXPECT_EQ(cdf(1, 1e30, ln), 0.999999999);

    // Log-Pearson III: at or beyond the bound of ln x, 1e-9 whatever the skew's sign.
    for (double g : {0.6, -0.9}) {
        std::vector<double> lp3 = {4.0, std::log(0.5), g};
        setUp(2, lp3);
        const double bound = std::exp(modelParameters.gammaLocation);
        EXPECT_EQ(cdf(2, bound, lp3), 1e-9) << g;
        EXPECT_EQ(cdf(2, g > 0 ? bound * 0.5 : bound * 2.0, lp3), 1e-9) << g;
        EXPECT_EQ(cdf(2, g > 0 ? bound * 1e6 : bound * 1e-6, lp3), g > 0 ? 0.999999999 : 1e-9) << g;
    }

    // GEV: the bound tau + a/k is an upper bound for k > 0, a lower for k < 0.
    std::vector<double> upper = {100.0, std::log(50.0), 0.2};
    setUp(4, upper);
    EXPECT_EQ(cdf(4, 350.0, upper), 0.999999999);
    EXPECT_EQ(cdf(4, 1e5, upper), 0.999999999);
    EXPECT_EQ(cdf(4, -1e5, upper), 1e-9);
    std::vector<double> lower = {100.0, std::log(50.0), -0.25};
    setUp(4, lower);
    EXPECT_EQ(cdf(4, -100.0, lower), 1e-9);
    EXPECT_EQ(cdf(4, -1e5, lower), 1e-9);

    // Generalised Pareto: below tau 0, above tau + a/k (k > 0) 1, then clamped.
    std::vector<double> gp = {30.0, 0.3, 10.0};
    setUp(5, gp);
    EXPECT_EQ(cdf(5, 10.0, gp), 1e-9);
    EXPECT_EQ(cdf(5, 5.0, gp), 1e-9);
    EXPECT_EQ(cdf(5, 110.0, gp), 0.999999999);
    EXPECT_EQ(cdf(5, 500.0, gp), 0.999999999);
    std::vector<double> gpNegative = {30.0, -0.2, 10.0};
    setUp(5, gpNegative);
    EXPECT_EQ(cdf(5, 9.0, gpNegative), 1e-9);
    EXPECT_EQ(cdf(5, -140.0, gpNegative), 1e-9) << "1 - k(x - tau)/a = 0 exactly";
    EXPECT_EQ(cdf(5, -1e4, gpNegative), 1e-9);
}

TEST_F(ProbabilityModels, GeneralisedParetoQuantileLimit) {
    useModel(5);
    // k = 0 is tau - a ln(1 - p); just above 1e-10 the power form agrees.
    for (double p : {0.1, 0.5, 0.99}) {
        EXPECT_NEAR(quantile({30.0, 0.0, 10.0}, p), 10.0 - 30.0 * std::log(1 - p), 1e-12);
        // The power form loses about 1e-16/k of its digits this close to the limit.
        EXPECT_NEAR(quantile({30.0, 2e-10, 10.0}, p), quantile({30.0, 0.0, 10.0}, p),
                    1e-5 * quantile({30.0, 0.0, 10.0}, p));
    }
}

// Vectors no flood record has (a run-away search's mode, a far sample) have
// quantiles past the range of a double: they are held at +-1e100 instead of
// stopping the program, in every form of the formula.
TEST_F(ProbabilityModels, QuantilesBeyondRangeAreHeldAt1e100) {
    struct Case {
        int model;
        std::vector<double> theta;
        double p, q;
        const char* why;
    };
    const Case cases[] = {
        {4, {-2.16808e8, -300.0, -8355.08}, 0.576, 1e100, "GEV k = -8355: the power overflows"},
        {4, {0.0, 300.0, 0.5}, 0.01, -1e100, "GEV scale e^300 times the power"},
        {1, {300.0, 0.0}, 0.5, 1e100, "log-normal e^300"},
        {5, {1e300, 0.5, 0.0}, 0.99, 1e100, "generalised Pareto scale 1e300"},
    };
    for (const auto& c : cases) {
        useModel(c.model);
        EXPECT_EQ(quantile(c.theta, c.p), c.q) << c.why;
        std::vector<double> theta = c.theta;
        const auto table = makeQuantileTable({c.p});
        double q = 0.0;
        GET_QUANTILES(static_cast<int>(theta.size()), theta.data(), table, &q);
        EXPECT_EQ(q, c.q) << c.why << " (table form)";
        const auto qp = engine::detail::quantileParameters(
            c.model, theta.data(), 1, engine::detail::QuantileVariant::Bootstrap);
        ASSERT_TRUE(engine::detail::quantileAt(qp, c.p, q));
        EXPECT_EQ(q, c.q) << c.why << " (bootstrap form)";
    }
}

// Flows in other units: with x, tau and a times c (c = 1000, a past a
// million), F is unchanged and ln f drops by ln c (change of variable).
TEST_F(ProbabilityModels, FlowsInOtherUnitsKeepTheirProbabilities) {
    const double c = 1000.0;
    struct Case {
        int model;
        std::vector<double> theta;  // in the first units
        double x;
    };
    const Case cases[] = {
        {3, {7000.0, std::log(3000.0)}, 15000.0},
        {4, {7000.0, std::log(3000.0), -0.15}, 15000.0},
        {4, {7000.0, std::log(3000.0), 0.2}, 3000.0},
        {5, {3000.0, 0.1, 2000.0}, 9000.0},
    };
    for (const Case& k : cases) {
        std::vector<double> theta = k.theta;
        setUp(k.model, theta);
        const double F = cdf(k.model, k.x, theta), logf = logDensity(k.model, k.x, theta);
        std::vector<double> scaled = k.theta;
        if (k.model == 5) {
            scaled[0] *= c;
            scaled[2] *= c;
        } else {
            scaled[0] *= c;
            scaled[1] += std::log(c);
        }
        setUp(k.model, scaled);
        const std::string source = "change of variable, model " + std::to_string(k.model);
        EXPECT_WITHIN(cdf(k.model, c * k.x, scaled), F, testing_support::kClosedForm, source);
        EXPECT_WITHIN(logDensity(k.model, c * k.x, scaled), logf - std::log(c),
                      testing_support::kClosedForm, source);
    }
}

// A scale of 0 (its logarithm below ln(tiny), as a far sample of the posterior
// can have) or one whose standardised flow passes the range of a double: the
// distribution is all at its location, F the limit as the scale goes to 0.
TEST_F(ProbabilityModels, DistributionFunctionOfAScaleOfZero) {
    const double atLocation = 0.36787944117144233;  // exp(-1), a standardised flow of 0
    // The limit as a goes to 0.
    expectCdfs(
        {
            {3, {5000.0, -400.0}, 6000.0, 0.999999999, "Gumbel above the location"},
            {3, {5000.0, -400.0}, 4000.0, 1e-9, "Gumbel below"},
            {3, {5000.0, -400.0}, 5000.0, atLocation, "Gumbel at the location"},
            {4, {5000.0, -400.0, -0.2}, 6000.0, 0.999999999, "GEV above"},
            {4, {5000.0, -400.0, 0.3}, 4000.0, 1e-9, "GEV below"},
            {4, {5000.0, -400.0, 0.3}, 5000.0, atLocation, "GEV at the location"},
            {4, {-1e200, -300.0, 0.1}, 1e100, 0.999999999, "GEV, (x - tau)/a past 1e308"},
            {5, {1e-300, 0.1, 1e10}, 1.0, 1e-9, "generalised Pareto, below by 1e10 over 1e-300"},
        },
        testing_support::kRounding);
}

// Log-Pearson III quantiles where the gamma variable's probability runs out of
// double precision. With a zero-flow threshold where F is clamped to 1 - 1e-9,
// p0 + (1 - p0)(F - F_z)/(1 - F_z) puts a far row's p within 1e-15 of 1, where
// P(a, x) is flat (the 1 in 10^6 row: the search ended on a point where P
// equals p), or rounds it to 1: the quantile of the largest double below 1
// then, and for a negative skew, where 1 - p rounds to 0, the upper bound.
// 1 - p rounds to 1 for p below 2^-54 too; tiny p at a positive skew reaches
// the gamma quantile's bisection. Each lies in the interval of floods whose
// probability rounds to the p in hand.
TEST_F(ProbabilityModels, LogPearson3QuantilesWhereDoublePrecisionRunsOut) {
    struct Row {
        std::vector<double> theta;  // m, ln s, g, and the logit of p0 with a threshold
        double threshold, p, lowest, highest;
        const char* why;
    };
    // clang-format off
    const Row rows[] = {
        {{1.0, -0.5, 0.8, -3.0}, 10000.0, 0.999999, 105312.42967457506, 111536.333509994,
         "1 in 10^6, F at the threshold 1 - 1e-9"},
        {{1.0, -0.5, 0.8, -3.0}, 10000.0, 0.99999999, 177853.12866193525, 238986.87050007927,
         "the mixture's p rounds to 1: the quantile at 1 - 2^-53"},
        {{1.0, -0.5, -0.8, -3.0}, 12.3, 0.99999999, 12.383025819184002, 12.383025819184002,
         "the same, negative skew: the bound"},
        {{1.0, -0.5, -0.8}, 0.0, 1e-17, 3.091825121383896e-05, 4.1545831408880255e-05,
         "negative skew, 1 - p rounds to 1: the quantile at 1 - 2^-53"},
        {{1.0, -0.5, 0.5}, 0.0, 1e-80, 0.24024108786002712, 0.24024108786731774, "tiny p"},
        {{1.0, -0.5, 2.0}, 0.0, 1e-100, 1.4821138417611044, 1.4821138419408941,
         "tiny p at a small shape"},
    };
    // clang-format on
    for (const Row& r : rows) {
        useModel(2, r.threshold > 0.0 ? 3 : 0, r.threshold);
        const double q = quantile(r.theta, r.p);
        // The bound's interval is a point: its own rounding.
        EXPECT_GE(q, r.lowest * (1 - 1e-14)) << r.why << " (" << kFlatAndFar << ")";
        EXPECT_LE(q, r.highest * (1 + 1e-14)) << r.why << " (" << kFlatAndFar << ")";
        // The table form and the bootstrap's stay in step.
        std::vector<double> theta = r.theta;
        const auto table = makeQuantileTable({r.p});
        double fromTable = 0.0;
        GET_QUANTILES(static_cast<int>(theta.size()), theta.data(), table, &fromTable);
        EXPECT_EQ(fromTable, q) << r.why;
    }
}

// Flows far from a generalised Pareto's location under scales of 1e-300 or
// shapes of size 1e4, as a far sample of the posterior can have: below the
// location F is 0 (the power of 1 - k (x - tau)/a overflowed); above it, where
// k (x - tau)/a passes the range of a double, 1 for k > 0 and 1 - (|k| (x -
// tau)/a)^(1/k) for k < 0. Log-Pearson III far beyond its bound on either side
// (a standard deviation of e^-350): 1 or 0, the continued fraction not taken.
TEST_F(ProbabilityModels, DistributionFunctionFarFromTheLocation) {
    expectCdfs(
        {
            {5, {1e-200, 0.5, 100.0}, 1.0, 1e-9, "closed form: below tau"},
            {5, {1e-3, 0.0005, 100.0}, 1e-200, 1e-9, "closed form: below tau"},
            {5, {1e-296, 1e4, 0.0}, 1e10, 0.999999999, "closed form: beyond tau + a/k"},
            {5, {1e-296, -1e4, 0.0}, 1e10, 0.06889212453216967, kFlatAndFar},
            {5, {1e-300, -1e6, 0.0}, 1e5, 0.000715847622670223, kFlatAndFar},
            {2, {0.0, -350.0, 0.5}, 1e50, 0.999999999, "closed form: Q(16, 4e154) below 1e-300"},
            {2, {0.0, -350.0, -0.5}, 1e-50, 1e-9, "closed form: Q(16, 4e154) below 1e-300"},
        },
        testing_support::kClosedForm);
}

// A heavy tail at a vanishing scale, where k (x - location)/a runs past
// -2^511: LOGE's bound capped ln(1 - k y) there, and the density rose with
// -ln a unchecked (by e^24 at the first row), which drew the refined samples
// of GEV fits of five flows out to ln a = -354.
TEST_F(ProbabilityModels, DensityWhereTheStandardisedProductPassesLogesBound) {
    struct Row {
        int model;
        std::vector<double> theta;
        double x, logf;
    };
    const Row rows[] = {
        {4, {-1000217.0, -353.8245, -51877.15}, 120.0, -25.672507755027496},
        {4, {-497083.5, -353.8511, -105972.6}, 66.0, -25.687588285944823},
        {5, {1e-150, -50000.0, 0.0}, 120.0, -15.614489927871855},
        {5, {1e-150, -10000.0, 0.0}, 1000000.0, -23.062692291428363},
    };
    for (Row r : rows) {
        SCOPED_TRACE(r.logf);
        setUp(r.model, r.theta);
        EXPECT_NEAR(logDensity(r.model, r.x, r.theta), r.logf, 1e-9 * std::fabs(r.logf))
            << kFlatAndFar;
    }
}

TEST_F(ProbabilityModels, DensityNeedsAPositiveScale) {
    for (int model : {3, 4}) {
        useModel(model);
        modelParameters.scale = 0.0;
        const double theta[3] = {0, 0, 0};
        double logf = 123.0;
        bool ok = true;
        PDF_Q(model, 1.0, theta, 3, logf, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(logf, 123.0) << "left untouched";
    }
}

TEST_F(ProbabilityModels, SetParClampsAndPenalties) {
    struct Case {
        int model;
        std::vector<double> theta, after;
        double penalty;
        const char* why;
    };
    const Case cases[] = {
        {1,
         {60.0, 0.0},
         {60.0, 0.0},
         -1000.0,
         "outside [-50, 50]: -10 (60 - 50)^2, no clamp below 1e6"},
        {1, {2e6, 0.0}, {1e6, 0.0}, -10.0 * (2e6 - 50) * (2e6 - 50), "clamped, penalty from 2e6"},
        {1, {3.0, -6.0}, {3.0, -6.0}, -10.0, "ln s below -5"},
        {1, {3.0, -300.0}, {3.0, -300.0}, -10.0 * 295 * 295, "ln s at -300 is still ranked"},
        {2, {3.0, 0.0, 0.0}, {3.0, 0.0, 1e-5}, 0.0, "skew 0 becomes +1e-5"},
        {2, {3.0, 0.0, -3e-6}, {3.0, 0.0, 1e-5}, 0.0, "a tiny negative skew too"},
        {2, {3.0, 0.0, -2e-5}, {3.0, 0.0, -2e-5}, 0.0, "-2e-5 stays"},
        {2, {30.0, 6.0, -7.0}, {30.0, 6.0, -7.0}, -250.0 - 10.0 - 40.0, "three penalties"},
        {3,
         {0.0, std::log(0.005)},
         {0.0, std::log(0.005)},
         -10.0 * 0.005 * 0.005,
         "Gumbel scale below 0.01"},
        {4,
         {0.0, std::log(2e10), 0.1},
         {0.0, std::log(2e10), 0.1},
         -10.0 * 1e10 * 1e10,
         "GEV scale above 1e10"},
        {5, {2e10, 0.1, 0.0}, {2e10, 0.1, 0.0}, -10.0 * 1e10 * 1e10, "GP scale above 1e10"},
    };
    for (const Case& c : cases) {
        std::vector<double> theta = c.theta;
        useModel(c.model);
        bool infeasible = false;
        double penalty = 0.0;
        SETPAR(static_cast<int>(theta.size()), theta.data(), infeasible, penalty);
        EXPECT_FALSE(infeasible) << c.why;
        EXPECT_EQ(theta, c.after) << c.why;
        EXPECT_NEAR(penalty, c.penalty, 1e-12 * std::fabs(c.penalty)) << c.why;
    }
}

// The parameters outside their soft ranges are those SETPAR penalises, with
// its penalty, and their ranges are the ones the help gives (its text with
// runs of white space as one blank).
TEST_F(ProbabilityModels, SoftRangeBreachesAreSetParsPenaltiesAndTheHelpsRanges) {
    const std::string help = testing_support::helpWords();
    ASSERT_FALSE(help.empty());
    using P = SoftRangeParameter;
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int model;
        std::vector<double> theta;
        std::vector<P> outside;  // empty: inside every range
        double lo, hi;
        const char* help;
    };
    const Case cases[] = {
        {1, {-51.0, 0.0}, {P::Mean}, -50.0, 50.0, "log-normal mean of ln x from &minus;50 to 50,"},
        {1, {3.0, -6.0}, {P::LogSd}, -5.0, 5.0, "ln s from &minus;5 to 5 (s the standard"},
        {1, {3.0, 0.0}, {}, 0, 0, ""},
        {2,
         {-6.0, 0.0, 0.3},
         {P::Mean},
         -5.0,
         25.0,
         "log-Pearson III mean of ln x from &minus;5 to 25"},
        {2, {26.0, 6.0, 0.3}, {P::Mean, P::LogSd}, -5.0, 25.0, ""},
        {2, {3.0, 0.0, -7.0}, {P::Skew}, -5.0, 5.0, "log-Pearson III skew from &minus;5 to 5;"},
        {2, {3.0, 0.0, 4.9}, {}, 0, 0, ""},
        {3,
         {0.0, std::log(0.005)},
         {P::Scale},
         0.01,
         1e10,
         "Gumbel scale from 0.01 to 10<sup>10</sup>;"},
        {3, {0.0, std::log(2e10)}, {P::Scale}, 0.01, 1e10, ""},
        {4,
         {0.0, std::log(2e10), 0.1},
         {P::Scale},
         -inf,
         1e10,
         "GEV and generalised Pareto scale up to 10<sup>10</sup>."},
        {4, {0.0, std::log(0.005), 0.1}, {}, 0, 0, ""},
        {5, {2e10, 0.1, 0.0}, {P::Scale}, -inf, 1e10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "model " << c.model << ", theta " << c.theta[0] << ", " << c.theta[1]);
        useModel(c.model);
        const std::vector<double> before = c.theta;
        const std::vector<SoftRangeBreach> breaches = softRangeBreaches(c.theta.data());
        EXPECT_EQ(c.theta, before) << "theta unchanged";
        std::vector<double> theta = c.theta;
        bool infeasible = false;
        double penalty = 0.0;
        SETPAR(static_cast<int>(theta.size()), theta.data(), infeasible, penalty);
        double total = 0.0;
        std::vector<P> outside;
        for (const SoftRangeBreach& b : breaches) {
            outside.push_back(b.parameter);
            total += b.penalty;
        }
        EXPECT_EQ(outside, c.outside);
        EXPECT_NEAR(total, -penalty, 1e-12 * std::fabs(penalty));
        if (c.outside.empty()) continue;
        EXPECT_EQ(breaches[0].lo, c.lo);
        EXPECT_EQ(breaches[0].hi, c.hi);
        EXPECT_NE(help.find(c.help), std::string::npos) << c.help;
    }
    // The unit the help advises is the one the quasi-Newton stops advise.
    EXPECT_NE(help.find("Enter the flows in a unit in which the largest gauged flow is at least "
                        "10 above the smallest"),
              std::string::npos);
}

TEST_F(ProbabilityModels, SetParFillsModelParameters) {
    std::vector<double> lp3 = {4.0, std::log(0.5), 0.6};
    setUp(2, lp3);
    // Closed forms: alpha = 4/g^2, beta = 2/(s g), xi = m - alpha/beta.
    EXPECT_NEAR(modelParameters.gammaShape, 4.0 / 0.36, 1e-13);
    EXPECT_NEAR(modelParameters.gammaRate, 2.0 / (0.5 * 0.6), 1e-13);
    EXPECT_NEAR(modelParameters.gammaLocation, 4.0 - 2.0 * 0.5 / 0.6, 1e-13);
    EXPECT_NEAR(modelParameters.sd, 0.5, 1e-15);

    // A scale of millions (flows in litres a second) is stored as it is: the
    // density takes its logarithm, and the two must be of one scale.
    std::vector<double> gp = {2e6, 0.1, 5.0};
    setUp(5, gp);
    EXPECT_EQ(modelParameters.scale, 2e6);
    EXPECT_EQ(modelParameters.logScale, std::log(2e6));
    EXPECT_EQ(modelParameters.shape, 0.1);
    EXPECT_EQ(modelParameters.location, 5.0);
}

TEST_F(ProbabilityModels, SetParInfeasibleVectors) {
    struct Case {
        int model;
        std::vector<double> theta;
        const char* why;
    };
    const Case cases[] = {
        {5, {0.0, 0.1, 0.0}, "generalised Pareto scale 0"},
        {5, {-1.0, 0.1, 0.0}, "negative scale"},
        {2, {3.0, -400.0, 0.5}, "s g below 2^-511, before any penalty"},
        // Past 1e150 outside the bounds 10 d^2 would overflow: no penalty, infeasible.
        {1, {1e200, 0.0}, "log-normal mean 1e200"},
        {2, {-1e200, 0.0, 0.5}, "log-Pearson III mean -1e200"},
        {3, {4.0, 400.0}, "Gumbel scale e^400"},
        {4, {4.0, 400.0, 0.1}, "GEV scale e^400 (a low flow in a narrow series)"},
        // A log-normal sd beyond e^+-300: the squared standardised flow or the
        // normaliser would overflow.
        {1, {3.0, -301.0}, "log-normal sd e^-301"},
        {1, {3.0, -800.0}, "log-normal sd 0"},
        {1, {3.0, 301.0}, "log-normal sd e^301 (s x in the normaliser)"},
        {5, {1e200, 0.1, 0.0}, "generalised Pareto scale 1e200"},
    };
    for (const Case& c : cases) {
        std::vector<double> theta = c.theta;
        useModel(c.model);
        bool infeasible = false;
        double penalty = 0.0;
        SETPAR(static_cast<int>(theta.size()), theta.data(), infeasible, penalty);
        EXPECT_TRUE(infeasible) << c.why;
        EXPECT_EQ(penalty, 0.0) << c.why;
    }
    // beta = 2/(s g) at or below sqrt(tiny) after the penalties.
    std::vector<double> theta = {3.0, 300.0, 0.5};
    useModel(2);
    bool infeasible = false;
    double penalty = 0.0;
    SETPAR(3, theta.data(), infeasible, penalty);
    EXPECT_TRUE(infeasible);
    EXPECT_LT(penalty, 0.0);
}

TEST_F(ProbabilityModels, GeneralisedParetoFromMoments) {
    struct Row {
        double a, k, tau, mean, sd, skew;
    };
    // (a, k, tau) and the mean, standard deviation and skew of
    // scipy.stats.genpareto(c = -k, loc = tau, scale = a).
    // clang-format off
    const Row rows[] = {
        {30.0, 0.3, 10.0, 33.07692307692307, 18.243909577894495, 0.9320397314180486},
        {30.0, -0.2, 10.0, 47.5, 48.41229182759271, 4.647580015448901},
        {5.0, 0.0, 1.0, 6.0, 5.0, 2.0},
        {1.0, 2.0, 0.0, 0.3333333333333333, 0.14907119849998596, -0.6388765649999399},
        {10.0, -0.3, 50.0, 64.28571428571429, 22.58769757263128, 16.443843832875558},
    };
    // clang-format on
    // The shape is found to 1e-6; a and tau follow it.
    for (const Row& r : rows) {
        double par[3] = {};
        GETGPPAR(r.mean, r.sd, r.skew, par);
        EXPECT_NEAR(par[1], r.k, 1e-6) << kScipy;
        EXPECT_NEAR(par[0], r.a, 2e-6 * r.a) << kScipy;
        EXPECT_NEAR(par[2], r.tau, 2e-6 * (r.a + std::fabs(r.tau))) << kScipy;
    }
}

TEST_F(ProbabilityModels, AdjustSkew) {
    struct Case {
        double skew, after;
    };
    const Case cases[] = {
        {0.0, -0.002}, {0.001, -0.002}, {-0.001, 0.002}, {0.002, 0.002}, {-0.5, -0.5}};
    for (const Case& c : cases) {
        double theta[3] = {1.0, 0.0, c.skew};
        useModel(2);
        ADJPAR(3, theta);
        EXPECT_EQ(theta[2], c.after) << c.skew;
        useModel(4);
        theta[2] = c.skew;
        ADJPAR(3, theta);
        EXPECT_EQ(theta[2], c.skew) << "other models untouched";
    }
}

TEST_F(ProbabilityModels, UnknownModel) {
    ScopedEngineSeam seam;
    const double theta[3] = {1, 1, 1};
    double value = 0;
    bool ok = true;
    EXPECT_FATAL(PDF_Q(6, 1.0, theta, 3, value, ok), "f-pdf_q/Unexpected flood model");
    EXPECT_FATAL(CDFQ(0, 1.0, theta, 3, value, ok), "f-cdfQ/Unexpected flood model");
    // The set-up and the quantile leave their results untouched.
    useModel(7);
    double theta2[3] = {1, 1, 1};
    bool infeasible = false;
    double penalty = 0.5, q = -5.0;
    SETPAR(3, theta2, infeasible, penalty);
    GET_QUANTILE(3, theta2, 0.5, q);
    EXPECT_FALSE(infeasible);
    EXPECT_EQ(penalty, 0.5);
    EXPECT_EQ(q, -5.0);
}

TEST_F(ProbabilityModels, GeneralisedParetoFaults) {
    ScopedEngineSeam seam;
    double par[3];
    EXPECT_FATAL(GETGPPAR(1.0, 1.0, 40.0, par),
                 "f-getRoot/Root must be bracketed for false position");
    EXPECT_FATAL(GETGPPAR(1.0, 1.0, -3.0, par),
                 "f-getRoot/Root must be bracketed for false position");
    const double skew = 1.0;
    EXPECT_FATAL(GETSKEWRES(-0.33, &skew), "f-getSkewRes/GP k cannot be less than -1/3");
    // Skew 2 is the exponential: k = 0, a = sd, tau = mean - sd (closed form).
    GETGPPAR(10.0, 3.0, 2.0, par);
    EXPECT_NEAR(par[1], 0.0, 1e-6);
    EXPECT_NEAR(par[0], 3.0, 1e-5);
    EXPECT_NEAR(par[2], 7.0, 1e-5);
}

}  // namespace

namespace {

// GET_QUANTILES is GET_QUANTILE with shared terms: bit for bit the same, for
// every model, both signs of the shape, a shape so small that the limiting
// form is taken, and the zero-flow model.
TEST_F(ProbabilityModels, QuantileTableGivesGetQuantilesValues) {
    std::vector<double> p;
    for (double T : CONSTANTSMOD::returnPeriods) p.push_back(1.0 - 1.0 / T);
    const QuantileTable table = makeQuantileTable(p);
    struct Case {
        int model;
        std::vector<double> theta;
        int zeroCount;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {1, {4.8, std::log(0.5)}, 0},
        {2, {4.8, std::log(0.5), 0.4}, 0},
        {2, {4.8, std::log(0.5), -0.3}, 0},
        {3, {100.0, std::log(30.0)}, 0},
        {4, {100.0, std::log(30.0), 0.12}, 0},
        {4, {100.0, std::log(30.0), -0.2}, 0},
        {4, {100.0, std::log(30.0), 1e-12}, 0},  // the Gumbel form
        {5, {30.0, 0.15, 50.0}, 0},
        {5, {30.0, -1e-12, 50.0}, 0},             // the exponential form
        {4, {100.0, std::log(30.0), 0.12, -1.5}, 3},  // zero flows below 20
    };
    // clang-format on
    for (const Case& c : cases) {
        useModel(c.model, c.zeroCount, 20.0);
        std::vector<double> theta = c.theta;
        std::vector<double> batch(p.size(), -1.0);
        GET_QUANTILES(static_cast<int>(theta.size()), theta.data(), table, batch.data());
        for (std::size_t i = 0; i < p.size(); ++i) {
            const double single = quantile(c.theta, p[i]);
            EXPECT_EQ(batch[i], single) << "model " << c.model << ", p " << p[i];
        }
    }
}

}  // namespace
