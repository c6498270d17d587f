#pragma once

namespace velmor {

// A point on the earth: radians, north and east positive.
struct GeoPoint {
  double latitude;
  double longitude;
};

}  // namespace velmor
