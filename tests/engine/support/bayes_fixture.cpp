#include "engine/support/bayes_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/golden.h"
#include "engine/constants.h"
#include "engine/echo_input.h"
#include "engine/read_nivra_data.h"
#include "engine/run_paths.h"
#include "engine/search_setup.h"

namespace testing_support {

std::string fixturePath(const std::string& name) {
    return testSourcePath("engine/data/" + name);
}

bool loadBayesFixture(const std::string& name, bool echoPrior) {
    // A fixture starts where a run starts: nothing an earlier test left.
    engine_run::resetRunState();
    GETCONSTANTS();
    std::ifstream in(fixturePath(name));
    if (!in) {
        ADD_FAILURE() << "cannot open " << name;
        return false;
    }
    int status = 0;
    std::string message;
    READNIVRADATA(in, status, message);
    // As the run sequence does: the echo leaves the inverse prior covariance
    // that the log-posterior reads, so no earlier test's prior is left behind.
    std::ostringstream echo;
    if (status == 0 && echoPrior) ECHOINPUT(name, echo, status, message);
    if (status == 0) GETERRORMODEL(status, message);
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
