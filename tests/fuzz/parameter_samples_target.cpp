// The parameter plots on any text as the sample file of a Bayesian GEV fit
// with its prior: the sample file read (detail::readParameterSamples) at
// weight cut-offs of 0 and 50 %, then the window of PLOTPOSTERIOR drawn from
// it once, with nobody to answer.
#include <filesystem>
#include <fstream>

#include "app/data_file.h"
#include "app/parameter_plots.h"
#include "engine/constants.h"
#include "fuzz/fuzz_screen.h"

NIVRA_FUZZ_TARGET(parameter_samples) {
    return fuzzing::onHeadlessScreen([input] {
        GETCONSTANTS();
        std::filesystem::create_directory("Tools");
        const char* const file = "Tools/nivra_Bayes_Pars.txt";
        std::ofstream(file, std::ios::binary) << input;
        auto& data = NIVRAGUIMOD::floodDataSet;
        data = NIVRAGUIMOD::FloodDataSet{};
        NIVRAGUIMOD::detail::setDefaultPrior(data);
        data.model = data.priorModel = 4;
        data.inferenceMethod = 1;

        fuzzing::Outcome outcome;
        for (const double cutOff : {50.0, 0.0}) {
            NIVRAGUIMOD::detail::ParameterSamples samples;
            outcome.status =
                NIVRAGUIMOD::detail::readParameterSamples(file, cutOff, samples, outcome.text) ? 0
                                                                                               : 1;
        }
        if (outcome.status == 0) {
            int editRequested = 0;
            NIVRAGUIMOD::PLOTPOSTERIOR(0.0, 50, editRequested);
        }
        return outcome;
    });
}
