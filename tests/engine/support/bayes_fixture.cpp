#include "engine/support/bayes_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/golden.h"
#include "engine/constants.h"
#include "engine/read_nivra_data.h"
#include "engine/search_setup.h"

namespace testing_support {

std::string fixturePath(const std::string& name) {
    return testSourcePath("engine/data/" + name);
}

bool loadBayesFixture(const std::string& name) {
    GETCONSTANTS();
    std::ifstream in(fixturePath(name));
    if (!in) {
        ADD_FAILURE() << "cannot open " << name;
        return false;
    }
    int status = 0;
    std::string message;
    READNIVRADATA(in, status, message);
    if (status == 0) SCANZEROFLOWS(status, message);
    // The starting values set (or clear) the zero-flow switch.
    int npar = 0;
    double first[CONSTANTSMOD::npx], second[CONSTANTSMOD::npx];
    if (status == 0) GETINITIALESTIMATES(npar, first, second, status, message);
    if (status != 0) {
        ADD_FAILURE() << name << ": " << message;
        return false;
    }
    return true;
}

}  // namespace testing_support
