#pragma once
// The plug-in's tile grid in the decimal degrees the run's outputs are drawn
// in: the tile a sampled position lies in, as the plug-in finds it, and the
// size of a tile.
#include <cmath>

#include "flight_model/flight_constants.h"
#include "flight_model/tile_key.h"

namespace velmor::sim {

constexpr double kTileWidthDegrees = 360.0 / kTileColumns;  // 0.9375
constexpr double kTileHeightDegrees = 180.0 / kTileRows;    // 0.703125

inline TileKey tileOfDegrees(double latitudeDegrees, double longitudeDegrees) {
  return tileOfHostPosition(HostPosition{latitudeDegrees * 3600.0, longitudeDegrees * 3600.0, 0.0});
}
// The grid's column and row numbers of any longitude and latitude, the
// ones beyond the grid's edges too, for drawing grid lines.
inline int tileColumn(double lon) { return static_cast<int>(std::floor((lon + 180.0) / kTileWidthDegrees)); }
inline int tileRow(double lat) { return static_cast<int>(std::floor((90.0 - lat) / kTileHeightDegrees)); }

}  // namespace velmor::sim
