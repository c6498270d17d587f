// The soak in its short form: two simulated days on a generated world in
// frames of 30 simulated seconds, the user circling across tiles, the clock
// set back and forward every day.
#include "soak.h"

#include <gtest/gtest.h>

namespace velmor::reliability {
namespace {

TEST(Soak, TwoDaysKeepObjectsHeapAndHostClean) {
  SoakOptions options;
  options.trafficPath = VELMOR_SOAK_WORLD "/database/traffic.bgl";
  options.taxiPathPath = VELMOR_SOAK_WORLD "/database/taxipark.bgl";
  options.days = 2;
  options.frameSeconds = 30.0;
  const SoakResult result =
      runSoak(options, [](const SoakDay& day) { std::printf("%s\n", describeDay(day).c_str()); });
  ASSERT_EQ(result.days.size(), 2u);
  EXPECT_GT(result.days.front().created, 100) << "the soak world should keep hundreds of objects busy";
  EXPECT_GT(result.days.front().rebuilds, 96) << "at least one rebuild every 900 s";
  for (const std::string& failure : soakFailures(result)) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace velmor::reliability
