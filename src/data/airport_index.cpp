#include "data/airport_index.h"

#include <cstdlib>

#include "data/angles.h"
#include "data/ascii_case.h"
#include "os/heap.h"

namespace velmor {
namespace {

// Codes are compared as exactly 4 bytes: the records' codes are NUL padded
// to 4 characters, and a key must be padded the same way.
constexpr int kCodeBytes = 4;

int compareIndexSlots(const void* a, const void* b) {
  const AirportRecord* left = *static_cast<AirportRecord* const*>(a);
  const AirportRecord* right = *static_cast<AirportRecord* const*>(b);
  return compareIcaoReversed(left->icao, right->icao);
}

// Case-insensitive equality of two codes up to their terminating NUL, never
// looking past the fourth byte.
bool sameCodeIgnoringCase(const char* a, const char* b) {
  return compareIgnoringAsciiCase(reinterpret_cast<const unsigned char*>(a),
                                  reinterpret_cast<const unsigned char*>(b), kCodeBytes) == 0;
}

}  // namespace

AirportIndex buildAirportIndex(AirportRecord* airports) {
  std::int32_t count = 0;
  for (const AirportRecord* airport = airports; airport != nullptr; airport = airport->next) ++count;
  auto** records = static_cast<AirportRecord**>(tryAllocateUninitialised(sizeof(AirportRecord*) * count));
  if (records == nullptr) return AirportIndex{nullptr, 0};
  std::int32_t slot = 0;
  for (AirportRecord* airport = airports; airport != nullptr; airport = airport->next) {
    // Whatever follows the code's end is cleared, so codes compare as 4 bytes.
    bool ended = false;
    for (int i = 0; i < kCodeBytes; ++i) {
      if (airport->icao[i] == '\0') ended = true;
      if (ended) airport->icao[i] = '\0';
    }
    airport->icao[kCodeBytes] = '\0';
    records[slot++] = airport;
  }
  std::qsort(records, static_cast<std::size_t>(count), sizeof(AirportRecord*), compareIndexSlots);
  return AirportIndex{records, count};
}

void releaseAirportIndex(AirportIndex* index) {
  releaseBlock(index->records);
  index->records = nullptr;
  index->count = 0;
}

int compareIcaoReversed(const char* a, const char* b) {
  for (int i = kCodeBytes - 1; i >= 0; --i) {
    const int l = static_cast<signed char>(a[i]);
    const int r = static_cast<signed char>(b[i]);
    if (l != r) return l - r;
  }
  return 0;
}

AirportLookup findAirport(const char* key, AirportRecord* const* records, std::int32_t count) {
  if (records == nullptr || count <= 0) return AirportLookup{kAirportNotFound, nullptr};
  std::int32_t lo = 0;
  std::int32_t hi = count - 1;
  std::int32_t mid = 0;
  while (lo <= hi) {
    mid = lo + (hi - lo) / 2;
    const int c = compareIcaoReversed(key, records[mid]->icao);
    if (c < 0) {
      hi = mid - 1;
    } else if (c > 0) {
      lo = mid + 1;
    } else {
      break;
    }
  }
  // The last record probed is accepted when it differs from the key in letter
  // case only, so a lower-case key can still be found.
  AirportRecord* candidate = records[mid];
  if (sameCodeIgnoringCase(key, candidate->icao)) return AirportLookup{kAirportFound, candidate};
  return AirportLookup{kAirportNotFound, nullptr};
}

GeoPoint degreesMinutesToRadians(std::int32_t latitudeDegrees, float latitudeMinutes,
                                 std::int32_t longitudeDegrees, float longitudeMinutes) {
  const double latitude = static_cast<double>(latitudeDegrees) + static_cast<double>(latitudeMinutes) / 60.0;
  const double longitude =
      static_cast<double>(longitudeDegrees) + static_cast<double>(longitudeMinutes) / 60.0;
  return GeoPoint{latitude * kRadiansPerDegree, longitude * kRadiansPerDegree};
}

GeoPoint airportPoint(const AirportRecord& airport) {
  return degreesMinutesToRadians(airport.latitudeDegrees, airport.latitudeMinutes, airport.longitudeDegrees,
                                 airport.longitudeMinutes);
}

}  // namespace velmor
