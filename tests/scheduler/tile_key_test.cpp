// The tile of a user position, for both longitude forms the host may give.
#include "flight_model/tile_key.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmor {
namespace {

struct TileCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters and digits.
  const char* name;
  double latitudeArcseconds;
  double longitudeArcseconds;
  // Columns run east from 180 west in steps of 3375 arcseconds, rows south from the north pole in
  // steps of 2531.25. Paris: 192 + 9000 / 3375 = 194.67 gives column 194, (324000 - 174600) /
  // 2531.25 = 59.02 gives row 59.
  std::uint16_t column;
  std::uint16_t row;
};

class TileOfPosition : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileOfPosition, GivesColumnAndRow) {
  const TileCase& c = GetParam();
  const TileKey key = tileOfHostPosition(HostPosition{c.latitudeArcseconds, c.longitudeArcseconds, 0.0});
  EXPECT_EQ(key.column, c.column);
  EXPECT_EQ(key.row, c.row);
}

// A longitude above 648000 counts as west: 1287000 - 1296000 = -9000, the same tile as WestSigned.
// Exactly 648000 stays east and lands on 384, while one arcsecond more wraps to column 0.
INSTANTIATE_TEST_SUITE_P(
    Positions, TileOfPosition,
    ::testing::Values(
        TileCase{"Paris", 174600, 9000, 194, 59}, TileCase{"WestSigned", 174600, -9000, 189, 59},
        TileCase{"WestAsFullCircle", 174600, 1287000, 189, 59}, TileCase{"Origin", 0, 0, 192, 128},
        TileCase{"NorthPole", 324000, 0, 192, 0}, TileCase{"SouthPoleIsRow256", -324000, 0, 192, 256},
        TileCase{"Exactly180EastIsColumn384", 0, 648000, 384, 128},
        TileCase{"JustPast180IsColumn0", 0, 648001, 0, 128}, TileCase{"Exactly180West", 0, -648000, 0, 128},
        TileCase{"FullCircleIsGreenwich", 0, 1296000, 192, 128},
        // Not an earth position: a key no tile has, no undefined conversion.
        TileCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0, 192, 65535},
        TileCase{"FarOutside", 0, -1e30, 65535, 128}),
    [](const ::testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmor
