#pragma once
// The ranges the values handed on to the host must lie in. A record holding
// a value outside them is treated as a broken record by its reader (and
// reported by the world checker): finite but impossible numbers would
// otherwise reach the host as positions beyond a pole or offsets no
// arithmetic survives.
#include <cstdint>

namespace velmor {

// Airports: packed latitude units (90/10001750 degree) up to either pole.
constexpr std::int32_t kMaxPackedLatitude = 10001750;
// Airport elevation in metres: the Dead Sea shore to above any mountain.
constexpr std::int32_t kMinElevationMetres = -1000;
constexpr std::int32_t kMaxElevationMetres = 10000;

// Taxi paths, in host units: latitudes in arcseconds up to either pole;
// longitudes in arcseconds within two turns either way (the host takes them
// signed, from 0 to 1296000, and as 1296000 plus east).
constexpr double kMaxLatitudeArcseconds = 324000.0;
constexpr double kMaxLongitudeArcseconds = 2592000.0;
// Node headings in radians: two turns either way.
constexpr double kMaxHeadingRadians = 4.0 * 3.141592653589793;
// Node lengths in feet: none negative, none beyond 1,000,000 ft (164 nm).
constexpr double kMaxNodeLengthFeet = 1000000.0;

inline bool latitudeInRange(double arcseconds) {
  return arcseconds >= -kMaxLatitudeArcseconds && arcseconds <= kMaxLatitudeArcseconds;
}
inline bool longitudeInRange(double arcseconds) {
  return arcseconds >= -kMaxLongitudeArcseconds && arcseconds <= kMaxLongitudeArcseconds;
}
inline bool headingInRange(double radians) {
  return radians >= -kMaxHeadingRadians && radians <= kMaxHeadingRadians;
}
inline bool nodeLengthInRange(double feet) { return feet >= 0.0 && feet <= kMaxNodeLengthFeet; }
inline bool packedLatitudeInRange(std::int32_t packed) {
  return packed >= -kMaxPackedLatitude && packed <= kMaxPackedLatitude;
}
inline bool elevationInRange(std::int32_t metres) {
  return metres >= kMinElevationMetres && metres <= kMaxElevationMetres;
}

}  // namespace velmor
