/*
 * Caches, per tile, each entry's window with its plan, so that a rebuild can test windows against
 * the clock without repeating plan lookups. A request either finds the tile's slot and stamps it
 * with the current generation, or builds the arrays and replaces the slot with the oldest stamp.
 */
#include "scheduler/tile_windows.h"

#include "flight_model/schedule_line.h"
#include "os/heap.h"

namespace velmor {

ClockInPeriods::ClockInPeriods(std::uint32_t daySeconds) {
  // Codes 0 to 7 only: windowHoldsClock turns kNeverShown away before it indexes byCode.
  for (std::uint32_t code = 0; code < kNeverShown; ++code) {
    byCode[code] = reduceIntoPeriod(daySeconds, periodSecondsOfCode(static_cast<std::uint8_t>(code)));
  }
}

TileWindows::~TileWindows() { clear(); }

void TileWindows::clear() {
  for (Slot& slot : slots_) {
    // Frees the plans too, which lie in the same block.
    releaseBlock(slot.windows);
    slot = Slot{};
  }
}

TileWindowArrays TileWindows::windowsOf(const TileSchedule& tile, const ScheduleLookup& lookup) {
  Slot* oldest = &slots_[0];
  for (Slot& slot : slots_) {
    if (slot.tile == &tile && slot.windows != nullptr) {
      slot.usedIn = generation_;
      return TileWindowArrays{slot.windows, slot.plans};
    }
    // An unfilled slot carries 0 and generations start at 1, so empty slots go first.
    if (slot.usedIn < oldest->usedIn) oldest = &slot;
  }
  if (tile.entriesRead == 0) return TileWindowArrays{nullptr, nullptr};
  const std::size_t count = tile.entriesRead;
  // The windows' 8 bytes each keep the plans that follow them aligned.
  static_assert(sizeof(EntryWindow) % alignof(EntryPlan) == 0, "the plans follow the windows in one block");
  if (count > static_cast<std::size_t>(-1) / (sizeof(EntryWindow) + sizeof(EntryPlan))) {
    return TileWindowArrays{nullptr, nullptr};
  }
  void* block = tryAllocateZeroed(count * (sizeof(EntryWindow) + sizeof(EntryPlan)));
  if (block == nullptr) return TileWindowArrays{nullptr, nullptr};
  auto* windows = static_cast<EntryWindow*>(block);
  auto* plans = reinterpret_cast<EntryPlan*>(windows + count);
  for (std::uint32_t i = 0; i < tile.entriesRead; ++i) {
    const TileScheduleEntry& entry = tile.entries[i];
    const FlightPlanRecord* plan = lookup.firstPlan(entry.flightPlanId);
    const bool periodic = plan != nullptr && plan->periodCode < 8;
    windows[i] =
        EntryWindow{entry.startTime() + 1u, entry.endTime(), periodic ? plan->periodCode : kNeverShown};
    // The leg stays unsearched until activateTile needs it and writes the result back here.
    plans[i] = EntryPlan{plan, 0, 0, 0};
  }
  // Released only now, so a refused allocation leaves the old tile cached.
  releaseBlock(oldest->windows);
  *oldest = Slot{&tile, windows, plans, generation_};
  return TileWindowArrays{windows, plans};
}

}  // namespace velmor
