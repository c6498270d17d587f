// The pictures' map view: points either side of 180 degrees are drawn side
// by side, and a view away from it draws every longitude as before.
#include "map_view.h"

#include <gtest/gtest.h>

namespace velmor::sim {
namespace {

TEST(MapView, DrawsAcross180DegreesWherePointsLie) {
  Bounds region;
  region.add(-16.0, 178.1);
  region.add(-17.0, 180.9);  // the columns east of 180 E, drawn on from it
  const View view(region, 0, 0, 1000, 1000);
  // 200 m either side of the line, a few pixels apart, not a picture apart.
  EXPECT_NEAR(view.px(-179.999), view.px(180.001), 1e-6);
  EXPECT_LT(view.px(179.998), view.px(-179.999));
  EXPECT_GT(view.px(-179.999) - view.px(179.998), 0.0);
  EXPECT_LT(view.px(-179.999) - view.px(179.998), 5.0);

  Bounds europe;
  europe.add(46.0, 7.0);
  europe.add(48.0, 9.0);
  const View plain(europe, 0, 0, 1000, 1000);
  EXPECT_DOUBLE_EQ(plain.px(8.0), 500.0);
  EXPECT_LT(plain.px(7.0), plain.px(9.0));
  EXPECT_NEAR(plain.lonAt(plain.px(8.5)), 8.5, 1e-9);
}

}  // namespace
}  // namespace velmor::sim
