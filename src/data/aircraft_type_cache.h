#pragma once
// What ScheduleLookup::firstAircraftType answers for each type identifier
// asked, remembered: placement asks for the same few dozen types thousands
// of times a rebuild, each a binary search. Direct-mapped, like the airport
// code cache; the answer is always the lookup's.
#include <cstdint>

#include "data/schedule_lookup.h"
#include "data/traffic_records.h"

namespace velmor {

class AircraftTypeCache {
 public:
  // lookup.firstAircraftType(typeId). The answers are for the lookup first
  // given (a database's lookup is built once, at load); another one empties
  // the cache.
  const AircraftTypeRecord* find(std::uint32_t typeId, const ScheduleLookup& lookup);

 private:
  struct Slot {
    std::uint32_t typeId;
    std::uint32_t filled;  // 0: the slot holds no answer
    const AircraftTypeRecord* type;
  };
  static constexpr std::uint32_t kSlots = 256;

  Slot slots_[kSlots] = {};
  const ScheduleLookup* lookup_ = nullptr;
};

}  // namespace velmor
