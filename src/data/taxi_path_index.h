#pragma once
// The taxi paths by airport code and number, so that finding a flight's path
// costs a search, not a walk of every path of the file: placement looks two
// up for every flight of the flown profile at every rebuild.
#include <cstddef>
#include <cstdint>

#include "data/taxi_path_records.h"

namespace velmor {

class TaxiPathIndex {
 public:
  TaxiPathIndex() = default;
  ~TaxiPathIndex();
  TaxiPathIndex(const TaxiPathIndex&) = delete;
  TaxiPathIndex& operator=(const TaxiPathIndex&) = delete;

  // Indexes the list as it now is. Without the memory for it the finds walk
  // the list instead.
  void build(const TaxiPath* list);
  // The first path in file order whose code matches `icao` in its first 4
  // characters (a comparison that stops at a terminator), whose number is
  // `number` and whose letter is one of the two; null when none.
  const TaxiPath* find(const char* icao, std::uint16_t number, char upperLetter, char lowerLetter) const;

 private:
  struct Entry;
  const TaxiPath* list_ = nullptr;
  Entry* entries_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace velmor
