#pragma once
// The growable array of active flights. Elements are plain memory: growing
// moves them by reallocation without constructing or destroying anything.
#include <cstdint>

#include "flights/active_flight.h"

namespace velmor {

struct ActiveFlightTable {
  ActiveFlight* storage = nullptr;  // absent when empty
  std::int32_t count = 0;
  std::int32_t capacity = 0;

  ActiveFlight& operator[](std::int32_t index) { return storage[index]; }
  const ActiveFlight& operator[](std::int32_t index) const { return storage[index]; }
};

// Makes room for `extra` more flights, keeping those there. False, with the
// table unchanged, when the heap cannot give the storage.
bool growActiveFlightTable(ActiveFlightTable& table, std::int32_t extra);

// Releases the storage; count 0. Host objects must already be destroyed.
void releaseActiveFlightTable(ActiveFlightTable& table);

}  // namespace velmor
