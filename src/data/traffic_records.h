#pragma once
// Records of the traffic file as held in memory. The records live in the
// database's RecordArena; every list is singly linked through `next`, kept in
// the order its records were read, and never changed after loading. A plan's
// legs and a tile's entries are also arrays, one piece each.
#include <cstdint>

namespace velmor {

// Repeat periods in hours, indexed by a 3-bit period code: code 6 is one day,
// code 7 one week.
constexpr std::uint32_t RepeatPeriodHours[8] = {1, 2, 4, 6, 8, 12, 24, 168};

// Seconds from the start of the period for a 16-bit packed time (period code
// in bits 13-15, fraction of the period in 1/8192 in bits 0-12).
inline std::uint32_t decodePackedTime(std::uint16_t packed) {
  const std::uint32_t code = (packed >> 13) & 7u;
  const std::uint64_t fraction = packed & 0x1FFFu;
  return static_cast<std::uint32_t>((std::uint64_t{RepeatPeriodHours[code]} * 3600u * fraction + 4096u) /
                                    8192u);
}

struct AirportRecord {
  AirportRecord* next;
  std::int32_t latitudeDegrees;   // whole degrees, north positive, truncated toward zero
  float latitudeMinutes;          // same sign as the degrees, strictly inside ±60
  std::int32_t longitudeDegrees;  // whole degrees, east positive, truncated toward zero
  float longitudeMinutes;         // same sign as the degrees, strictly inside ±60
  std::int32_t elevation;         // metres
  char icao[5];                   // at most 4 characters, NUL padded
};

struct AircraftTypeRecord {
  AircraftTypeRecord* next;
  std::uint16_t typeId;       // the file's identifier plus 1 (65535 becomes 0)
  std::uint16_t cruiseKnots;  // knots
  char title[104];            // model title, at most 103 characters and a NUL
};

// 16 bytes: a plan may hold millions of legs, which must not cost more than
// the file's 12 bytes each by much. The legs of a plan are one array
// (FlightPlanRecord::legs), in file order.
struct FlightLeg {
  std::uint32_t departureTime;  // seconds from the start of the repeat period
  std::uint32_t arrivalTime;    // seconds; below departureTime when the leg crosses the period's end
  std::uint16_t altitude;       // hundreds of feet, 0-1023
  std::uint16_t number;         // taxi path number, 0-16383
  char destinationIcao[4];      // up to 4 characters, NUL padded; 4 characters have no terminator
};
static_assert(sizeof(FlightLeg) == 16, "a leg holds its 12 bytes of the file in 16");

struct LegTimeSegment;  // flight_model/leg_time_index.h: built after load by the manager

struct FlightPlanRecord {
  FlightPlanRecord* next;
  std::uint32_t aircraftTypeId;  // the file's identifier plus 1
  std::uint8_t periodCode;       // bits 8-11 of the flags word; 0-7 index RepeatPeriodHours
  // 1 when the legs lie on the time line as the file gives them (each
  // departs after the one before arrives, only the last may cross the
  // period's end): they are searched themselves and legTimes stays null.
  std::uint8_t legsInOrder;
  std::uint32_t flightPlanId;
  char registration[8];  // up to 8 characters, NUL padded; 8 characters have no terminator
  FlightLeg* legs;       // array of legCount legs, in file order
  std::uint32_t legCount;
  std::uint32_t legTimeCount;  // entries of legTimes
  // The legs in flight at each second of the plan's time line; null until
  // the manager has built it (right after load).
  const LegTimeSegment* legTimes;
};

struct TileKey {
  std::uint16_t column;  // 0-383, 0.9375 degrees each from 180 W
  std::uint16_t row;     // 0-255, 0.703125 degrees each from the North Pole
};

// Held as the file holds it (8 bytes, the times packed), since the entries
// are most of a world's bytes; the times are decoded where they are read.
struct TileScheduleEntry {
  std::uint32_t flightPlanId;
  std::uint16_t packedStart;
  std::uint16_t packedEnd;

  // Seconds from the start of the period.
  std::uint32_t startTime() const { return decodePackedTime(packedStart); }
  // Seconds; below startTime when the window crosses the period's end.
  std::uint32_t endTime() const { return decodePackedTime(packedEnd); }
};
static_assert(sizeof(TileScheduleEntry) == 8, "entries are held as the file holds them");

struct TileSchedule {
  TileSchedule* next;
  TileKey key;
  std::uint32_t entryCount;    // as announced by the record size, even if fewer were read
  std::uint32_t entriesRead;   // entries in the array, never more than entryCount
  TileScheduleEntry* entries;  // array of entriesRead entries; null when none
};

}  // namespace velmor
