#pragma once
// The world grid of the tile index: 384 columns of 0.9375 degrees of
// longitude from 180 W and 256 rows of 0.703125 degrees of latitude from the
// North Pole. Exactly 180 E gives column 384 and exactly 90 S row 256; both
// are outside the grid and find no tile, though a region around them does.
#include <cmath>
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

// The tile `columnOffset` columns east and `rowOffset` rows south of the
// user's tile `centre`, for the 3 x 3 region around it. The columns go round
// the earth: east of column 383 lies column 0 again, and a centre exactly at
// 180 E (column 384) is column 0's meridian. The rows do not: false beyond a
// pole, and for a centre off the grid (a position far outside the earth).
inline bool tileBeside(TileKey centre, int columnOffset, int rowOffset, TileKey* beside) {
  if (centre.column > kTileColumns || centre.row > kTileRows) return false;
  const int row = centre.row + rowOffset;
  if (row < 0 || row >= kTileRows) return false;
  const int column = ((centre.column + columnOffset) % kTileColumns + kTileColumns) % kTileColumns;
  *beside = TileKey{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row)};
  return true;
}

// Whether one user's 3 x 3 region can hold both tiles of the grid: at most
// two columns apart round the earth and two rows apart. Tiles off the grid
// are in no region.
inline bool inOneRegion(TileKey a, TileKey b) {
  if (!onTileGrid(a) || !onTileGrid(b)) return false;
  const int columns = a.column > b.column ? a.column - b.column : b.column - a.column;
  const int rows = a.row > b.row ? a.row - b.row : b.row - a.row;
  return (columns <= 2 || columns >= kTileColumns - 2) && rows <= 2;
}

namespace tile_detail {

// A host position on the grid: rows and columns as fractions, and the
// latitude in radians.
struct GridPoint {
  double row;
  double column;
  double phi;
};

inline GridPoint gridPointOf(const HostPosition& position) {
  const double latitudeDegrees = position.latitude * 180.0 / 648000.0;
  const double longitudeDegrees = position.longitude > 648000.0
                                      ? (position.longitude - 1296000.0) * 360.0 / 1296000.0
                                      : position.longitude * 360.0 / 1296000.0;
  const double phi = latitudeDegrees * kRadiansPerDegree;
  const double lambda = longitudeDegrees * kRadiansPerDegree;
  return GridPoint{(kHalfPi - phi) * kTileRows / kPi, (kPi + lambda) * kTileColumns / kTwoPi, phi};
}

inline double toNearestWhole(double value) {
  const double fraction = value - std::floor(value);
  return fraction < 0.5 ? fraction : 1.0 - fraction;
}

}  // namespace tile_detail

// The tile of a host position. Latitude in arcseconds; longitude in
// arcseconds either from -648000 to 648000 or from 0 to 1296000 (values above
// 648000 are taken as west).
inline TileKey tileOfHostPosition(const HostPosition& position) {
  using namespace tile_detail;
  const GridPoint point = gridPointOf(position);
  TileKey key;
  key.row = cutTileIndex(point.row);
  key.column = cutTileIndex(point.column);
  return key;
}

// The lines a tile of the grid lies between, radians.
struct TileBounds {
  double north;
  double south;
  double west;
  double east;
};

inline TileBounds tileBounds(TileKey key) {
  return TileBounds{kHalfPi - key.row * kPi / kTileRows, kHalfPi - (key.row + 1) * kPi / kTileRows,
                    -kPi + key.column * kTwoPi / kTileColumns,
                    -kPi + (key.column + 1) * kTwoPi / kTileColumns};
}

// The angle (radians of arc on the sphere) from the position to the nearest
// edge of its tile: an aircraft that moves less than this stays in the tile.
// 0 for a position that is not a number.
inline double arcToTileEdge(const HostPosition& position) {
  using namespace tile_detail;
  const GridPoint point = gridPointOf(position);
  if (!(std::fabs(point.row) < 1e6 && std::fabs(point.column) < 1e6)) return 0.0;
  const double toRowEdge = toNearestWhole(point.row) * kPi / kTileRows;
  // The great circle distance to a meridian Δλ away.
  const double toColumnEdge = std::asin(std::sin(toNearestWhole(point.column) * kTwoPi / kTileColumns) *
                                        std::fabs(std::cos(point.phi)));
  return toRowEdge < toColumnEdge ? toRowEdge : toColumnEdge;
}

}  // namespace velmor
