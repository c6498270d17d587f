#pragma once
// Records of the traffic file as held in memory. Each record is a separate
// zero-filled heap block; every list is singly linked through `next`, kept in
// the order its records were read, and never changed after loading.
#include <cstdint>

namespace velmor {

// Repeat periods in hours, indexed by a 3-bit period code: code 6 is one day,
// code 7 one week.
constexpr std::uint32_t RepeatPeriodHours[8] = {1, 2, 4, 6, 8, 12, 24, 168};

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

struct FlightLeg {
  FlightLeg* next;
  std::uint32_t departureTime;  // seconds from the start of the repeat period
  std::uint32_t arrivalTime;    // seconds; below departureTime when the leg crosses the period's end
  std::uint16_t altitude;       // hundreds of feet, 0-1023
  std::uint16_t number;         // taxi path number, 0-16383
  char destinationIcao[5];      // at most 4 characters, NUL padded
};

struct FlightPlanRecord {
  FlightPlanRecord* next;
  std::uint32_t aircraftTypeId;  // the file's identifier plus 1
  std::uint8_t periodCode;       // bits 8-11 of the flags word; 0-7 index RepeatPeriodHours
  std::uint32_t flightPlanId;
  char registration[8];  // up to 8 characters, NUL padded; 8 characters have no terminator
  FlightLeg* legs;
};

struct TileKey {
  std::uint16_t column;  // 0-383, 0.9375 degrees each from 180 W
  std::uint16_t row;     // 0-255, 0.703125 degrees each from the North Pole
};

struct TileScheduleEntry {
  TileScheduleEntry* next;
  std::uint32_t flightPlanId;
  std::uint32_t startTime;  // seconds from the start of the period
  std::uint32_t endTime;    // seconds; below startTime when the window crosses the period's end
};

struct TileSchedule {
  TileSchedule* next;
  TileKey key;
  std::uint32_t entryCount;  // as announced by the record size, even if fewer were read
  TileScheduleEntry* entries;
};

}  // namespace velmor
