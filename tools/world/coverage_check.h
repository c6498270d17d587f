#pragma once
// The checker's coverage rule: every second a plan's aircraft is in a tile of
// the grid, a window of that tile holds it, but near a tile crossing or on
// the ground, where another tile's window may show it instead.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "flight_track.h"
#include "tile_index.h"
#include "world_source.h"

namespace velmor::world {

// What the rules across windows keep of one: its entry number in the tile
// and the seconds it holds (WindowFacts' start, end and flags).
struct HeldWindow {
  std::uint32_t entry = 0;
  std::int32_t start = 0;
  std::int32_t end = 0;
  bool wraps = false;
  bool empty = false;
};

HeldWindow heldWindowOf(std::size_t entry, const WindowFacts& facts);

// A plan's windows, tile by tile in the order of the tiles' key values
// (column << 16 | row), each tile's in entry order.
struct PlanWindowsByTile {
  struct Tile {
    std::uint32_t keyValue = 0;
    std::uint32_t first = 0;  // index into windows
    std::uint32_t count = 0;
  };
  std::vector<Tile> tiles;
  std::vector<HeldWindow> windows;
};

// One error per stretch of seconds in one tile that no window covers, named
// `planName`. `tileRuns`, when given, are the track's tileRuns(), already
// found.
std::vector<Diagnostic> coverageFindings(const PlanTrack& track, const PlanWindowsByTile& windows,
                                         const std::string& planName,
                                         TrackFollowing following = TrackFollowing::kCrossings,
                                         const std::vector<TileRun>* tileRuns = nullptr);

}  // namespace velmor::world
