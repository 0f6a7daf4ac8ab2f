#include <gtest/gtest.h>
#include <xmmintrin.h>
#include <pmmintrin.h>

#include "common/fp_mode.h"

namespace testing_support {

void setApplicationFloatingPointMode() {
    std::fesetround(FE_TONEAREST);
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_OFF);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_OFF);
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(kTrappedExceptions);
}

}  // namespace testing_support

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing_support::setApplicationFloatingPointMode();
    return RUN_ALL_TESTS();
}
