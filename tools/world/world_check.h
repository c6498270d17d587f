#pragma once
// The checker: everything in a world, as the plug-in will read it, that
// would make traffic misbehave. Used on files by `velmor-bgl check` and on
// the compiler's own result before it writes anything.
#include <vector>

#include "data/traffic_records.h"
#include "resolved_world.h"
#include "tile_index.h"
#include "world_source.h"

namespace velmor::world {

// No airport's taxi paths reach farther than this from its position, in
// nautical miles: the runway ends of the largest airports lie within 4 nm
// (7 km) of it.
constexpr double kTaxiPathReachNm = 10.0;

struct CheckedTile {
  TileKey key;
  std::uint32_t announcedEntries = 0;  // as the record size announces
  std::vector<TileWindow> entries;
};

struct CheckInput {
  ResolvedWorld world;
  std::vector<CheckedTile> tiles;  // file order
  // The compiler reports duplicates itself, with the source's own paths.
  bool reportDuplicates = true;
  // How the coverage rule follows each plan (the same findings either way).
  TrackFollowing following = TrackFollowing::kCrossings;
  // Each plan's PlanTrack::tileRuns(), by index into world.plans, when the
  // compiler has found them already (they are then not followed again); a
  // plan that cannot be followed has none.
  const std::vector<std::vector<TileRun>>* tileRuns = nullptr;
};

// Findings, one per line of output, each naming its record, the same on any
// number of threads. `progress` is told of the plans whose coverage has been
// checked, the longest part of a large world's check.
std::vector<Diagnostic> checkWorld(const CheckInput& input, const ProgressCallback& progress = {});

}  // namespace velmor::world
