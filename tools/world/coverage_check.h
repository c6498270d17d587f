#pragma once
// The checker's coverage rule: every second a plan's aircraft is in a tile of
// the grid, a window of that tile holds it, but near a tile crossing or on
// the ground, where another tile's window may show it instead.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "flight_track.h"
#include "tile_index.h"
#include "world_source.h"

namespace velmor::world {

// A plan's windows by tile key value (column << 16 | row), each with its
// entry number in the tile.
using PlanWindowsByTile = std::map<std::uint32_t, std::vector<std::pair<std::size_t, WindowFacts>>>;

// One error per stretch of seconds in one tile that no window covers, named
// `planName`. `tileRuns`, when given, are the track's tileRuns(), already
// found.
std::vector<Diagnostic> coverageFindings(const PlanTrack& track, const PlanWindowsByTile& windows,
                                         const std::string& planName,
                                         TrackFollowing following = TrackFollowing::kCrossings,
                                         const std::vector<TileRun>* tileRuns = nullptr);

}  // namespace velmor::world
