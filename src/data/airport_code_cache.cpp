/*
 * Answers airport code lookups from a table of slots, going to findAirport only when the code's
 * slot is empty or holds another code. Codes that were not found are remembered too.
 */
#include "data/airport_code_cache.h"

#include <cstring>

namespace velmor {

void AirportCodeCache::clearFor(const AirportIndex& index) {
  for (Slot& slot : slots_) slot = Slot{};
  records_ = index.records;
  count_ = index.count;
}

AirportLookup AirportCodeCache::find(const char* key, const AirportIndex& index) {
  if (index.records != records_ || index.count != count_) clearFor(index);
  std::uint32_t code = 0;
  std::memcpy(&code, key, sizeof(code));
  // The product's top 12 bits pick the slot, so the index stays below 4096.
  Slot& slot = slots_[(code * 0x9E3779B1u) >> (32 - kSlotBits)];
  if (slot.filled == 0 || slot.code != code) {
    const AirportLookup found = findAirport(key, index.records, index.count);
    slot = Slot{code, 1, found.airport};
    return found;
  }
  return slot.airport != nullptr ? AirportLookup{kAirportFound, slot.airport}
                                 : AirportLookup{kAirportNotFound, nullptr};
}

}  // namespace velmor
