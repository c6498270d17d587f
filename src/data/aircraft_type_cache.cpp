#include "data/aircraft_type_cache.h"

namespace velmor {

const AircraftTypeRecord* AircraftTypeCache::find(std::uint32_t typeId, const ScheduleLookup& lookup) {
  if (&lookup != lookup_) {
    for (Slot& slot : slots_) slot = Slot{};
    lookup_ = &lookup;
  }
  // Type identifiers are small numbers, given one after another.
  Slot& slot = slots_[typeId % kSlots];
  if (slot.filled == 0 || slot.typeId != typeId) slot = Slot{typeId, 1, lookup.firstAircraftType(typeId)};
  return slot.type;
}

}  // namespace velmor
