#include "engine/random_numbers.h"
#include "engine/run_paths.h"

namespace engine_run {

// The stream's seed pair for every engine call: (15315353, 15315353).
void reseedRandomStream() {
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
}

}  // namespace engine_run
