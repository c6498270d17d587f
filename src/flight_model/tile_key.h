#pragma once
// The world grid of the tile index: 384 columns of 0.9375 degrees of
// longitude from 180 W and 256 rows of 0.703125 degrees of latitude from the
// North Pole. Exactly 180 E gives column 384 and exactly 90 S row 256; both
// are outside the grid and find no tile.
#include <cstdint>

#include "data/angles.h"
#include "data/traffic_records.h"
#include "flight_model/flight_constants.h"
#include "host_interface/host_types.h"

namespace velmor {

namespace tile_detail {

// Truncated toward zero and cut to 16 bits. A value no integer can hold (not
// a number, or a position far outside the earth) gives 65535, a key no tile
// has, instead of an undefined conversion.
inline std::uint16_t cutTileIndex(double value) {
  if (!(value > -2147483648.0 && value < 2147483648.0)) return 65535;
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

}  // namespace tile_detail

// Whether the key names a tile of the grid (a position exactly at 180 E or
// 90 S, or far outside the earth, gives one that does not).
inline bool onTileGrid(TileKey key) { return key.column < kTileColumns && key.row < kTileRows; }

// The tile of a host position. Latitude in arcseconds; longitude in
// arcseconds either from -648000 to 648000 or from 0 to 1296000 (values above
// 648000 are taken as west).
inline TileKey tileOfHostPosition(const HostPosition& position) {
  using namespace tile_detail;
  const double latitudeDegrees = position.latitude * 180.0 / 648000.0;
  const double longitudeDegrees = position.longitude > 648000.0
                                      ? (position.longitude - 1296000.0) * 360.0 / 1296000.0
                                      : position.longitude * 360.0 / 1296000.0;
  const double phi = latitudeDegrees * kRadiansPerDegree;
  const double lambda = longitudeDegrees * kRadiansPerDegree;
  TileKey key;
  key.row = cutTileIndex((kHalfPi - phi) * kTileRows / kPi);
  key.column = cutTileIndex((kPi + lambda) * kTileColumns / kTwoPi);
  return key;
}

}  // namespace velmor
