// The import of an ARR RFFE report on any text, as the prior editor imports
// it without its dialogs: the report read (readRegionalReport), then stored as
// the log-Pearson III prior and, through the conversion at a small size (8
// parameter draws of 50 flows), as the GEV prior, each shown on its prior
// page as the editor shows it.
#include <sstream>

#include "app/data_file.h"
#include "app/prior_editor.h"
#include "app/regional_prior.h"
#include "engine/constants.h"
#include "engine/random_numbers.h"
#include "engine/shared_work.h"
#include "fuzz/fuzz_screen.h"

NIVRA_FUZZ_TARGET(regional_report) {
    return fuzzing::onHeadlessScreen([input] {
        GETCONSTANTS();
        std::istringstream in{std::string(input)};
        NIVRAGUIMOD::RegionalPrior regional;
        fuzzing::Outcome outcome;
        const auto read = NIVRAGUIMOD::readRegionalReport(in, regional, outcome.text);
        if (read != NIVRAGUIMOD::RegionalReportStatus::Read) {
            outcome.status = read == NIVRAGUIMOD::RegionalReportStatus::NoTable ? 0 : 1;
            return outcome;
        }
        engine::detail::samplingThreads = 1;
        NIVRAGUIMOD::detail::conversionSize = {.draws = 8, .seriesLength = 50};
        engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
        for (const int model : {2, 4}) {
            auto& data = NIVRAGUIMOD::floodDataSet;
            data = NIVRAGUIMOD::FloodDataSet{};
            NIVRAGUIMOD::detail::setDefaultPrior(data);
            data.priorModel = model;
            bool ok = true;
            if (NIVRAGUIMOD::detail::storeRegionalPrior(regional, data, model, ok, outcome.text)) {
                NIVRAGUIMOD::detail::priorEditorForm(data);
            } else {
                // A failed conversion has shown its own alert.
                outcome.status = 1;
                const auto& shown = platform::headless::modalTexts();
                if (outcome.text.empty() && !shown.empty()) outcome.text = shown.back();
            }
        }
        return outcome;
    });
}
