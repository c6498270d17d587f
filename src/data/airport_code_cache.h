#pragma once
// What findAirport answers for each code asked, remembered. The airport index
// is fixed for the database's life, and a rebuild asks for the same few
// hundred codes thousands of times: a binary search over thousands of
// airports, probing a record at each step, became one slot read. The cache is
// direct-mapped, so a code whose slot another code holds is searched again;
// the answer is always findAirport's.
#include <cstdint>

#include "data/airport_index.h"

namespace velmor {

class AirportCodeCache {
 public:
  // findAirport(key, index.records, index.count); `key` is read as 4 bytes.
  AirportLookup find(const char* key, const AirportIndex& index);

 private:
  struct Slot {
    std::uint32_t code;      // the key's 4 bytes
    std::uint32_t filled;    // 0: the slot holds no answer
    AirportRecord* airport;  // null when not found
  };
  static constexpr std::uint32_t kSlotBits = 12;
  static constexpr std::uint32_t kSlots = 1u << kSlotBits;
  void clearFor(const AirportIndex& index);

  Slot slots_[kSlots] = {};
  // The index the answers were found in; another one empties the cache.
  AirportRecord* const* records_ = nullptr;
  std::int32_t count_ = 0;
};

}  // namespace velmor
