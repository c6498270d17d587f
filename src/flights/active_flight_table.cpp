/*
 * Grows and frees the block behind a table of active flights. Growth raises only the capacity and
 * zero-fills the added bytes; count stays as it was until the caller raises it.
 */
#include "flights/active_flight_table.h"

#include "os/heap.h"

namespace velmor {

bool growActiveFlightTable(ActiveFlightTable& table, std::int32_t extra) {
  if (extra <= 0) return true;
  const std::int64_t wanted = static_cast<std::int64_t>(table.count) + extra;
  if (wanted <= table.capacity) return true;
  // Bounds the size in bytes, not just the element count, by INT32_MAX, so wanted also fits the
  // 32-bit capacity.
  if (wanted > INT32_MAX / static_cast<std::int64_t>(sizeof(ActiveFlight))) return false;
  void* grown = tryReallocateZeroed(table.storage, static_cast<std::size_t>(wanted) * sizeof(ActiveFlight));
  if (grown == nullptr) return false;
  table.storage = static_cast<ActiveFlight*>(grown);
  table.capacity = static_cast<std::int32_t>(wanted);
  return true;
}

void releaseActiveFlightTable(ActiveFlightTable& table) {
  releaseBlock(table.storage);
  table.storage = nullptr;
  table.count = 0;
  table.capacity = 0;
}

}  // namespace velmor
