// The tile of a user position, for both longitude forms the host may give.
#include "flight_model/tile_key.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmor {
namespace {

struct TileCase {
  // Becomes the suffix of the generated test's name, so it must be unique and hold only letters,
  // digits or underscores.
  const char* name;
  double latitudeArcseconds;
  // Either signed (west negative) or counted up to a full circle of 1296000; 1287000 and -9000 are
  // the same meridian.
  double longitudeArcseconds;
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

// The expected values fit 384 columns of 3375 arcseconds, with column 192 starting at Greenwich,
// and 256 rows of 2531.25 counted south from the north pole. Paris: 192 + 9000 / 3375 = 194.67,
// column 194; (324000 - 174600) / 2531.25 = 59.02, row 59. The closed ends give one index more:
// column 384 at exactly 180 E, row 256 at the south pole.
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

// The region's tiles beside a centre: columns go round the earth, rows stop
// at the poles.
TEST(TileBeside, WrapsTheColumnsAndStopsAtThePoles) {
  struct Case {
    const char* what;
    TileKey centre;
    int columnOffset;
    int rowOffset;
    bool onGrid;
    // Compared only when onGrid is true; the off-grid cases leave it empty.
    TileKey beside;
  };
  // Column 384 counts as column 0 before the offset is applied, so one step west of it is 383. Row
  // 256 is not folded that way: a step north gives 255, a step south leaves the grid.
  const Case cases[] = {
      {"east of the last column", {383, 100}, 1, 0, true, {0, 100}},
      {"west of the first column", {0, 100}, -1, 1, true, {383, 101}},
      {"inside the grid", {194, 59}, -1, -1, true, {193, 58}},
      {"a centre exactly at 180 E is column 0's", {384, 128}, 0, 0, true, {0, 128}},
      {"west of a centre exactly at 180 E", {384, 128}, -1, 0, true, {383, 128}},
      {"north of row 0", {10, 0}, 0, -1, false, {}},
      {"south of a centre exactly at 90 S", {10, 256}, 0, 1, false, {}},
      {"north of a centre exactly at 90 S", {10, 256}, 1, -1, true, {11, 255}},
      {"a centre off the grid", {65535, 100}, 1, 0, false, {}},
      {"a centre far south", {10, 65535}, 0, 1, false, {}},
  };
  for (const Case& c : cases) {
    TileKey key{7, 7};
    EXPECT_EQ(tileBeside(c.centre, c.columnOffset, c.rowOffset, &key), c.onGrid) << c.what;
    if (!c.onGrid) continue;
    EXPECT_EQ(key.column, c.beside.column) << c.what;
    EXPECT_EQ(key.row, c.beside.row) << c.what;
  }
}

TEST(InOneRegion, TilesTwoApartRoundTheEarth) {
  struct Case {
    TileKey a;
    TileKey b;
    bool near;
  };
  // Near means at most two columns and two rows apart, the span of a 3 x 3 region. Columns 382 and
  // 0 are two apart across the seam, 0 and 381 three. Column 384 and row 256 are near nothing,
  // even right beside their neighbours.
  const Case cases[] = {{{383, 10}, {0, 10}, true},    {{382, 10}, {0, 12}, true},
                        {{0, 10}, {381, 10}, false},   {{190, 10}, {192, 8}, true},
                        {{190, 10}, {193, 10}, false}, {{5, 10}, {5, 13}, false},
                        {{384, 10}, {383, 10}, false}, {{0, 256}, {0, 255}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(inOneRegion(c.a, c.b), c.near)
        << c.a.column << "," << c.a.row << " and " << c.b.column << "," << c.b.row;
    // The answer must not depend on the order of the two tiles.
    EXPECT_EQ(inOneRegion(c.b, c.a), c.near);
  }
}

}  // namespace
}  // namespace velmor
