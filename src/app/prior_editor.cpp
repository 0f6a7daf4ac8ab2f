// The prior editor (EDITPRIOR) on form pages 8 to 12, one per model.
//
// Fields, in display order: 1 mean and 2 standard deviation of parameter 1;
// 3 mean, 4 standard deviation of parameter 2 and 5 its correlation with
// parameter 1; for three parameters 6 mean, 7 standard deviation of
// parameter 3, 8 and 9 its correlations with parameters 1 and 2. Means and
// standard deviations F15.3, correlations F6.3.
// Stored form of parameter 2 of models 1, 2 and 4, with s its mean in
// natural units: the mean as ln s, its standard deviation and its
// correlations with parameters 1 and 3 divided by s.
#include "app/prior_editor.h"

#include <cmath>
#include <fstream>

#include "app/application_setup.h"
#include "app/form_pages.h"
#include "app/window_behind.h"
#include "engine/constants.h"
#include "engine/matrix_routines.h"
#include "engine/safe_arithmetic.h"
#include "forms/form_manager.h"
#include "forms/input_validation.h"
#include "textio/fixed_format.h"
#include "textio/host_path.h"
#include "textio/replacing_file.h"
#include "toolkit/alerts.h"
#include "toolkit/dialog.h"
#include "toolkit/graphics_state.h"
#include "toolkit/modal_loop.h"
#include "toolkit/system_services.h"

namespace NIVRAGUIMOD {

namespace {

using IOTOOLSLIB::CheckOptions;
using IOTOOLSLIB::FormRecord;

// The prior page of each model (from 1): its form page and push controls,
// import 0 where the page offers none.
struct PriorPage {
    int number, controls, import, ok, cancel;
};
namespace logNormal = form_pages::PriorInformationLogNormalModelPage;
namespace logPearson = form_pages::PriorInformationLogPearsonIiiModelPage;
namespace gumbel = form_pages::PriorInformationGumbelModelPage;
namespace gev = form_pages::PriorInformationGevModelPage;
namespace pareto = form_pages::PriorInformationGeneralisedParetoModelPage;
// Room for each of them.
namespace priorForm = form_pages::PriorEditorForm;
constexpr std::array<PriorPage, 5> kPriorPages = {{
    {logNormal::number, logNormal::controls, 0, logNormal::control::ok, logNormal::control::cancel},
    {logPearson::number, logPearson::controls, logPearson::control::importFromArrRffe,
     logPearson::control::ok, logPearson::control::cancel},
    {gumbel::number, gumbel::controls, 0, gumbel::control::ok, gumbel::control::cancel},
    {gev::number, gev::controls, gev::control::importFromArrRffe, gev::control::ok,
     gev::control::cancel},
    {pareto::number, pareto::controls, 0, pareto::control::ok, pareto::control::cancel},
}};

const PriorPage& priorPage(int model) {
    return kPriorPages.at(static_cast<std::size_t>(model - 1));
}

// Each prior page lays parameter k (from 0) out on one line: its mean, its
// standard deviation, then its correlations with parameters 0 to k - 1.
constexpr int meanField(int k) {
    return k * (k + 3) / 2 + 1;
}
constexpr int spreadField(int k) {
    return meanField(k) + 1;
}
constexpr int correlationField(int k, int j) {
    return meanField(k) + 2 + j;
}
static_assert(meanField(1) == logNormal::field::stdDevOfLnFlow &&
              correlationField(1, 0) == logNormal::field::stdDevOfLnFlow3 &&
              logNormal::textFields == meanField(2) - 1);
static_assert(spreadField(2) == gev::field::shapeK2 &&
              correlationField(2, 0) == gev::field::shapeK3 &&
              correlationField(2, 1) == gev::field::shapeK4 && gev::textFields == meanField(3) - 1);
static_assert(meanField(2) == pareto::field::locationThreshold &&
              correlationField(2, 1) == pareto::field::locationThreshold4 &&
              meanField(2) == logPearson::field::skewOfLnFlow &&
              correlationField(1, 0) == gumbel::field::lnScaleA3);

// Models whose parameter 2 is stored as the logarithm of its mean.
bool logStored(int model) {
    return isLogModel(model) || model == ProbabilityModel::Gev;
}

bool importable(int model) {
    return priorPage(model).import != 0;
}

void setText(FormRecord& form, int k, const std::string& text) {
    form.text[k] = textio::padTo(text, IOTOOLSLIB::FieldTextWidth);
}

// Step 3 of OK, and the last step of an import: parameter 2 into stored form.
void storeParameter2(FloodDataSet& data, int model) {
    auto& mean = data.priorMean[static_cast<std::size_t>(model - 1)];
    auto& matrix = data.priorMatrix[static_cast<std::size_t>(model - 1)];
    const double s = mean[1];
    mean[1] = std::log(s);
    matrix[1][0] /= s;
    matrix[1][1] /= s;
    if (parameterCount(model) == 3) matrix[2][1] /= s;
}

}  // namespace

namespace detail {

FormRecord priorEditorForm(const FloodDataSet& data) {
    const auto& m = MYGRAPHDATA::graphicsState.current;
    FormRecord form;
    IOTOOLSLIB::INITFORM(form, kFormFile, priorPage(1).number,
                         {.formType = 1,
                          .nText = priorForm::textFields,
                          .nButtons = priorForm::buttons,
                          .nControls = priorForm::controls,
                          .nLists = priorForm::lists,
                          .nTabs = 0,
                          .title = "",
                          .top = 5 * m.charh,
                          .left = 20 * m.charw,
                          .n3DBoxes = priorForm::boxes3D});
    form.display = 0;
    form.firstField = 1;
    setUpPriorPage(form, data, data.priorModel);
    return form;
}

void setUpPriorPage(FormRecord& form, const FloodDataSet& data, int model) {
    const int n = parameterCount(model);
    form.page = priorPage(model).number;
    form.nText = meanField(n) - 1;
    form.nControls = priorPage(model).controls;
    for (int& status : form.textStatus) status = IOTOOLSLIB::FieldStatus::Editable;
    const auto& mean = data.priorMean[static_cast<std::size_t>(model - 1)];
    const auto& matrix = data.priorMatrix[static_cast<std::size_t>(model - 1)];
    // Natural units: EXPO keeps a mean that no flood has from overflowing.
    const double e = logStored(model) ? EXPO(mean[1]) : 1.0;
    const auto natural = [&](int k, double value) { return k == 1 ? value * e : value; };
    for (int k = 0; k < n; ++k) {
        setText(form, meanField(k),
                textio::fieldF(k == 1 && logStored(model) ? e : mean[k], 15, 3));
        setText(form, spreadField(k), textio::fieldF(natural(k, matrix[k][k]), 15, 3));
        for (int j = 0; j < k; ++j)
            setText(
                form, correlationField(k, j),
                textio::fieldF(k == 1 || j == 1 ? natural(1, matrix[k][j]) : matrix[k][j], 6, 3));
    }
}

bool storePriorFields(FormRecord& form, FloodDataSet& data, int model) {
    using IOTOOLSLIB::STRINGCHECKFAILEDREAL8;
    auto text = [&form](int field) { return IOTOOLSLIB::fieldText(form, field); };
    auto& mean = data.priorMean[static_cast<std::size_t>(model - 1)];
    auto& matrix = data.priorMatrix[static_cast<std::size_t>(model - 1)];
    form.firstField = 1;
    int* counter = &form.firstField;
    const CheckOptions any{.counter = counter};
    const CheckOptions spread{.lowerExclusive = "0", .counter = counter};
    const CheckOptions correlation{
        .lowerExclusive = "-1", .upperExclusive = "1", .counter = counter};
    // A mean stored as a logarithm must have one.
    const CheckOptions secondMean = logStored(model) ? spread : any;
    if (STRINGCHECKFAILEDREAL8(text(meanField(0)), "Prior mean", mean[0], any) ||
        STRINGCHECKFAILEDREAL8(text(spreadField(0)), "Prior std dev", matrix[0][0], spread) ||
        STRINGCHECKFAILEDREAL8(text(meanField(1)), "Prior mean", mean[1], secondMean) ||
        STRINGCHECKFAILEDREAL8(text(spreadField(1)), "Prior std dev", matrix[1][1], spread) ||
        STRINGCHECKFAILEDREAL8(text(correlationField(1, 0)), "Prior correlation", matrix[1][0],
                               correlation))
        return false;
    if (parameterCount(model) == 3) {
        if (STRINGCHECKFAILEDREAL8(text(meanField(2)), "Prior mean", mean[2], any)) return false;
        // A third parameter of 0 would be a special case of the model.
        if (std::fabs(mean[2]) < 0.001) mean[2] = -0.001;
        if (STRINGCHECKFAILEDREAL8(text(spreadField(2)), "Prior std dev", matrix[2][2], spread) ||
            STRINGCHECKFAILEDREAL8(text(correlationField(2, 0)), "Prior correlation", matrix[2][0],
                                   correlation) ||
            STRINGCHECKFAILEDREAL8(text(correlationField(2, 1)), "Prior correlation", matrix[2][1],
                                   correlation))
            return false;
    }
    if (logStored(model)) storeParameter2(data, model);
    return true;
}

CorrelationCheck checkPriorCorrelations(const FloodDataSet& data, int model) {
    constexpr int ld = 3;
    const int n = parameterCount(model);
    const auto& matrix = data.priorMatrix[static_cast<std::size_t>(model - 1)];
    double a[ld * ld] = {}, inverse[ld * ld] = {};
    for (int i = 0; i < n; ++i) {
        a[i * ld + i] = 1.0;
        for (int j = 0; j < i; ++j) a[j * ld + i] = a[i * ld + j] = matrix[i][j];
    }
    int status = 0, flags[ld] = {};
    double det = 0.0;
    INVRT(a, n, 'n', 0.0, 'n', inverse, status, flags, ld, det);
    if (det <= 0.0) return CorrelationCheck::NotPositiveDefinite;
    if (status != 0) return CorrelationCheck::NotInvertible;
    return CorrelationCheck::Passed;
}

bool storeRegionalPrior(const RegionalPrior& regional, FloodDataSet& data, int model, bool& ok,
                        std::string& message) {
    if (!(regional.mean[1] > 0.0)) {
        message =
            "The regional standard deviation of ln flow must be above 0: the prior is not "
            "imported.";
        return false;
    }
    std::array<double, 3> mean = regional.mean;
    Matrix3 matrix{};
    for (int k = 0; k < 3; ++k) matrix[k][k] = regional.sd[k];
    matrix[1][0] = regional.correlation21;
    matrix[2][0] = regional.correlation31;
    matrix[2][1] = regional.correlation32;
    if (model == ProbabilityModel::Gev) {
        GETGEVPARFROMARRRFFE(mean, matrix, ok);
        if (!ok) return false;  // its alert has been shown
    }
    auto& priorMean = data.priorMean[static_cast<std::size_t>(model - 1)];
    auto& priorMatrix = data.priorMatrix[static_cast<std::size_t>(model - 1)];
    for (int k = 0; k < 3; ++k) {
        priorMean[k] = mean[k];
        priorMatrix[k][k] = matrix[k][k];
    }
    priorMatrix[1][0] = matrix[1][0];
    priorMatrix[2][0] = matrix[2][0];
    priorMatrix[2][1] = matrix[2][1];
    storeParameter2(data, model);
    return true;
}

}  // namespace detail

namespace {

// The import of control 1: true when the page is to be set up again (the
// prior imported, or a GEV conversion that failed), false when the form is
// shown again as it was.
bool importRegionalPrior(int model, bool& ok) {
    if (model == ProbabilityModel::Gev) {
        int choice = 0;
        GETDIALOG("Importing GEV parameters may take 10 or more minutes. Continue?", "Yes;No;",
                  0.2f, 0.2f, choice);
        if (choice != 1) return true;
    }
    std::string file(IOTOOLSLIB::FileNameWidth, ' '), folder(IOTOOLSLIB::FileNameWidth, ' ');
    MYOPENFILEDIALOG("ARR regional frequency report files", "*.*", file, folder, "Old");
    const std::string path =
        std::string(textio::trimRight(folder)) + std::string(textio::trimRight(file));
    if (textio::trimRight(file).empty()) return false;
    std::ifstream in;
    if (const int error = textio::openToRead(in, textio::hostPath(path)); error != 0) {
        ALERTDIALOG("The file \"" + path + "\" cannot be read: " + textio::systemReason(error) +
                    ".");
        return false;
    }
    RegionalPrior regional;
    std::string message;
    const RegionalReportStatus status = readRegionalReport(in, regional, message);
    if (status == RegionalReportStatus::NoTable) return false;
    if (status != RegionalReportStatus::Read) {
        ALERTDIALOG(message);
        return false;
    }
    if (!detail::storeRegionalPrior(regional, floodDataSet, model, ok, message)) {
        if (message.empty()) return true;  // the conversion failed and has said why
        ALERTDIALOG(message);
        return false;
    }
    return true;
}

}  // namespace

void EDITPRIOR(bool& ok) {
    using Check = detail::CorrelationCheck;
    ok = true;
    dataSetBackup = floodDataSet;
    const int model = floodDataSet.priorModel;
    FormRecord form = detail::priorEditorForm(floodDataSet);
    const PriorPage& page = priorPage(model);
    for (;;) {
        IOTOOLSLIB::FORMMANAGER(form);
        if (form.redraw) {
            detail::drawWindowBehind();
            continue;
        }
        if (form.exitCode == page.cancel) {
            floodDataSet = dataSetBackup;
            return;
        }
        if (importable(model) && form.exitCode == page.import) {
            if (importRegionalPrior(model, ok)) detail::setUpPriorPage(form, floodDataSet, model);
            continue;
        }
        bool refused = !detail::storePriorFields(form, floodDataSet, model);
        if (!refused) {
            switch (detail::checkPriorCorrelations(floodDataSet, model)) {
                case Check::NotPositiveDefinite:
                    ALERTDIALOG(
                        "Correlation matrix is not positive definite. Try setting correlations to "
                        "zero or import from ARR.");
                    break;
                case Check::NotInvertible:
                    ALERTDIALOG(
                        "Correlation matrix is not invertible. Try setting correlations to zero "
                        "or import from ARR.");
                    break;
                case Check::Passed:
                    ok = true;
                    return;
            }
            ok = false;
            refused = true;
        }
        // Without a user the form would be refused for ever: it is left as Cancel leaves it.
        if (refused && toolkit::nobodyCanAnswer()) {
            floodDataSet = dataSetBackup;
            return;
        }
    }
}

}  // namespace NIVRAGUIMOD
