#pragma once
// The sorted airport index: references to the airport records ordered by
// code, last character first, searched by binary search.
#include <cstdint>

#include "data/geo_point.h"
#include "data/traffic_records.h"

namespace velmor {

struct AirportIndex {
  AirportRecord** records;  // null before the index is built
  std::int32_t count;
};

// Lookup statuses.
constexpr int kAirportFound = 3;
constexpr int kAirportNotFound = 1;

// Builds the index over `airports` (an empty list gives an empty, non-null
// array); a null array when the heap cannot give it.
AirportIndex buildAirportIndex(AirportRecord* airports);

// Releases the array (not the records) and leaves the index empty.
void releaseAirportIndex(AirportIndex* index);

// Negative, zero or positive as `a` sorts before, with or after `b`: the
// fourth characters first, then the third, second and first, as signed bytes.
int compareIcaoReversed(const char* a, const char* b);

struct AirportLookup {
  int status;              // kAirportFound or kAirportNotFound
  AirportRecord* airport;  // null exactly when not found
};

// `key` is read as 4 bytes, NUL padded like the records' codes.
AirportLookup findAirport(const char* key, AirportRecord* const* records, std::int32_t count);

GeoPoint degreesMinutesToRadians(std::int32_t latitudeDegrees, float latitudeMinutes,
                                 std::int32_t longitudeDegrees, float longitudeMinutes);

GeoPoint airportPoint(const AirportRecord& airport);

}  // namespace velmor
