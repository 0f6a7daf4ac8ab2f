#include "engine/run_paths.h"

namespace engine_run {

void runBayesianPath(const RunRequest&, bool&, bool&, int& errorStatus, std::string& message) {
    errorStatus = 1;
    message = "Inference method not yet available";
}

}  // namespace engine_run
