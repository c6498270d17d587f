#pragma once
// The aircraft type answers as walks of the list from its head: the oracles
// the load-time lookup is checked against, and the reference the rebuild
// benchmark times.
#include <cstdint>

#include "data/traffic_records.h"

namespace velmor::test {

struct CruiseSpeedLookup {
  int status;           // 0 found, 1 not found
  std::uint16_t knots;  // 0 when not found
};

// The first aircraft type of the list whose typeId equals `typeId`.
CruiseSpeedLookup findCruiseSpeed(std::uint32_t typeId, const AircraftTypeRecord* aircraftTypes);
// Copies the first matching type's title (cut to 100 characters), or "NULL"
// with status 1, into `destination` (101 bytes).
int findModelTitle(std::uint32_t typeId, const AircraftTypeRecord* aircraftTypes, char* destination);

}  // namespace velmor::test
