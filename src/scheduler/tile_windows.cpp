#include "scheduler/tile_windows.h"

#include "flight_model/schedule_line.h"
#include "os/heap.h"

namespace velmor {

ClockInPeriods::ClockInPeriods(std::uint32_t daySeconds) {
  for (std::uint32_t code = 0; code < kNeverShown; ++code) {
    byCode[code] = reduceIntoPeriod(daySeconds, periodSecondsOfCode(static_cast<std::uint8_t>(code)));
  }
}

TileWindows::~TileWindows() { clear(); }

void TileWindows::clear() {
  for (Slot& slot : slots_) {
    releaseBlock(slot.windows);
    slot = Slot{};
  }
}

const EntryWindow* TileWindows::windowsOf(const TileSchedule& tile, const ScheduleLookup& lookup) {
  Slot* oldest = &slots_[0];
  for (Slot& slot : slots_) {
    if (slot.tile == &tile && slot.windows != nullptr) {
      slot.usedIn = generation_;
      return slot.windows;
    }
    if (slot.usedIn < oldest->usedIn) oldest = &slot;
  }
  if (tile.entriesRead == 0) return nullptr;
  auto* windows =
      static_cast<EntryWindow*>(tryAllocateZeroed(std::size_t{tile.entriesRead} * sizeof(EntryWindow)));
  if (windows == nullptr) return nullptr;
  for (std::uint32_t i = 0; i < tile.entriesRead; ++i) {
    const TileScheduleEntry& entry = tile.entries[i];
    const FlightPlanRecord* plan = lookup.firstPlan(entry.flightPlanId);
    const bool periodic = plan != nullptr && plan->periodCode < 8;
    windows[i] =
        EntryWindow{entry.startTime() + 1u, entry.endTime(), periodic ? plan->periodCode : kNeverShown, plan};
  }
  releaseBlock(oldest->windows);
  *oldest = Slot{&tile, windows, generation_};
  return windows;
}

}  // namespace velmor
