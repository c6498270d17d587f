#pragma once
// The presence windows of the tiles around the user, laid out for the
// rebuild's first question: which entries' windows hold the clock. Built the
// first time a tile is activated (one plan lookup per entry) and kept while
// the tile stays in the region, so a rebuild passes over the entries outside
// their windows without resolving a leg or touching a plan record.
#include <cstdint>

#include "data/schedule_lookup.h"
#include "data/traffic_records.h"
#include "flights/presence_window.h"

namespace velmor {

struct EntryWindow {
  std::uint32_t windowStart;     // the entry's startTime + 1
  std::uint32_t windowEnd : 28;  // the entry's endTime (at most 604726)
  std::uint32_t periodCode : 4;  // of the entry's plan; kNeverShown when it has no plan or no period
  const FlightPlanRecord* plan;  // first plan of the entry's identifier; null when none
};

constexpr std::uint32_t kNeverShown = 8;

// The clock reduced into each period, by period code, for one rebuild.
struct ClockInPeriods {
  explicit ClockInPeriods(std::uint32_t daySeconds);
  std::uint32_t byCode[kNeverShown];
};

// Whether the window holds the clock, so that placement would place the
// entry's flight (when its plan has a leg in flight at the entry's start).
inline bool windowHoldsClock(const EntryWindow& window, const ClockInPeriods& clock) {
  if (window.periodCode == kNeverShown) return false;
  return insideWindow(clock.byCode[window.periodCode], window.windowStart, window.windowEnd);
}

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
