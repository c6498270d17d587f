#pragma once
// An index built once at load over the taxi path list: for each airport code,
// path number and kind (arrival or departure), the first path in file order,
// found by a binary search instead of a walk of every path of the world at
// each sequence start. It gives the same answer as the walk.
#include <cstdint>

#include "data/taxi_path_records.h"

namespace velmor {

// The letters a ground sequence takes: "A" or "a" for an arrival, "D" or "d"
// for a departure. Paths with another letter are never taken.
enum class GroundPathKind : std::uint8_t { kArrival, kDeparture };

class TaxiPathLookup {
 public:
  TaxiPathLookup() = default;
  ~TaxiPathLookup();
  TaxiPathLookup(const TaxiPathLookup&) = delete;
  TaxiPathLookup& operator=(const TaxiPathLookup&) = delete;

  // Builds the index over the list from `paths` (replacing any built
  // before); O(n log n) in the number of paths. When the heap cannot give it,
  // the answers come from a walk of the list instead (false).
  bool build(const TaxiPath* paths);
  void release();

  // The first path of the list whose code equals `icao` in at most 4
  // characters (up to a terminating zero), whose number is `number` and
  // whose letter is of `kind`; null when none is.
  const TaxiPath* first(const char* icao, std::uint16_t number, GroundPathKind kind) const;

  // Bytes the index holds (0 when it walks).
  std::uint64_t bytes() const;

 private:
  struct Slot {
    std::uint64_t key;  // code, number and kind (keyOf)
    const TaxiPath* path;
  };
  Slot* slots_ = nullptr;
  std::uint32_t count_ = 0;
  const TaxiPath* list_ = nullptr;  // walked when the index could not be built
  bool built_ = false;
};

}  // namespace velmor
