// The application entry with one argument, in process on the headless twin:
// the data file named is read; one that cannot be read is reported and the
// program goes on.
#include "app/my_application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data_file.h"
#include "platform/headless.h"
#include "toolkit/support/headless_screen.h"

namespace {

using NIVRAGUIMOD::floodDataSet;

class OneArgument : public testing_support::HeadlessScreen {
  protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        floodDataSet = NIVRAGUIMOD::FloodDataSet{};
    }
    void TearDown() override {
        setCommandLine(0, nullptr);
        floodDataSet = NIVRAGUIMOD::FloodDataSet{};
    }
    static void start(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        setCommandLine(static_cast<int>(argv.size()), argv.data());
        MYAPPLICATION();
    }
};

TEST_F(OneArgument, ReadsTheDataFile) {
    start({"VombraNivra", NIVRA_SOURCE_DIR "/data/Examples/backcreek.nvd"});
    EXPECT_TRUE(platform::headless::modalTexts().empty());
    EXPECT_EQ(floodDataSet.nGauged, 56);
    EXPECT_EQ(floodDataSet.nCensored, 4);
}

TEST_F(OneArgument, AFileThatCannotBeReadIsReportedAndTheProgramGoesOn) {
    floodDataSet.title1 = "kept";
    start({"VombraNivra", "no_such_site.nvd"});  // returns: no stop
    ASSERT_EQ(platform::headless::modalTexts().size(), 1u);
    EXPECT_EQ(platform::headless::modalTexts()[0],
              "Unable to open NIVRA data file: \"no_such_site.nvd\"");
    EXPECT_EQ(floodDataSet.title1, "kept");
}

}  // namespace
