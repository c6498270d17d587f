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

// What the clock test reads of an entry: 8 bytes, so that the test of every
// entry of a busy region streams as little memory as it can.
struct EntryWindow {
  std::uint32_t windowStart;     // the entry's startTime + 1
  std::uint32_t windowEnd : 28;  // the entry's endTime (at most 604726)
  std::uint32_t periodCode : 4;  // of the entry's plan; kNeverShown when it has no plan or no period
};

// What resolution reads of an entry whose window holds the clock: its plan,
// and the plan's leg in flight at the entry's start once a rebuild has asked
// (it depends on nothing else, so it is searched once per entry).
struct EntryPlan {
  const FlightPlanRecord* plan;  // first plan of the entry's identifier; null when none
  std::uint32_t leg : 31;        // LegInFlight::leg, when legKnown
  std::uint32_t departsFromLast : 1;
  std::uint32_t legKnown;  // 0 until the leg was searched
};

// A tile's two arrays, one element per entry (tile.entriesRead), in entry
// order; both null when the heap cannot give them.
struct TileWindowArrays {
  const EntryWindow* windows;
  EntryPlan* plans;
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

  // The windows and plans of `tile`'s entries.
  TileWindowArrays windowsOf(const TileSchedule& tile, const ScheduleLookup& lookup);

  // Drops every tile.
  void clear();

  // Tiles a region needs at once, and one rebuild's worth more.
  static constexpr int kSlots = 18;

 private:
  struct Slot {
    const TileSchedule* tile = nullptr;
    EntryWindow* windows = nullptr;  // one block: the windows, then the plans
    EntryPlan* plans = nullptr;
    std::uint64_t usedIn = 0;  // generation of the last rebuild that asked
  };
  Slot slots_[kSlots];
  std::uint64_t generation_ = 1;
};

}  // namespace velmor
