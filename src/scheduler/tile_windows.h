#pragma once
// The presence windows of the tiles around the user, laid out for the
// rebuild's first question: which entries' windows hold the clock. Built the
// first time a tile is activated (one plan lookup per entry) and kept while
// the tile stays in the region, so a rebuild passes over the entries outside
// their windows without resolving a leg or touching a plan record.
#include <cstdint>

#include "data/schedule_lookup.h"
#include "data/traffic_records.h"

namespace velmor {

struct EntryWindow {
  std::uint32_t windowStart;     // the entry's startTime + 1
  std::uint32_t windowEnd;       // the entry's endTime
  std::uint32_t periodSeconds;   // of the entry's plan; 0 when the plan is missing or has no period
  const FlightPlanRecord* plan;  // first plan of the entry's identifier; null when none
};

class TileWindows {
 public:
  TileWindows() = default;
  ~TileWindows();
  TileWindows(const TileWindows&) = delete;
  TileWindows& operator=(const TileWindows&) = delete;

  // Starts a rebuild: tiles not asked for since the last one may be dropped.
  void beginRebuild() { ++generation_; }

  // One window per entry of `tile` (tile.entriesRead of them), in entry
  // order; null when the heap cannot give the storage.
  const EntryWindow* windowsOf(const TileSchedule& tile, const ScheduleLookup& lookup);

  // Drops every tile.
  void clear();

  // Tiles a region needs at once, and one rebuild's worth more.
  static constexpr int kSlots = 18;

 private:
  struct Slot {
    const TileSchedule* tile = nullptr;
    EntryWindow* windows = nullptr;
    std::uint64_t usedIn = 0;  // generation of the last rebuild that asked
  };
  Slot slots_[kSlots];
  std::uint64_t generation_ = 1;
};

}  // namespace velmor
