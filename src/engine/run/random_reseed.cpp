#include "engine/random_numbers.h"
#include "engine/run_paths.h"

namespace engine_run {

constinit std::uint64_t replicate = 0;

// The stream's seed pair for every engine call: (15315353, 15315353).
void reseedRandomStream() {
    engine::reseedUniformStream(engine::kRunSeed1, engine::kRunSeed2);
    if (replicate != 0)
        engine::setUniformStreamState(
            engine::uniformStreamAhead(engine::uniformStreamState(), replicate << 40));
}

}  // namespace engine_run
