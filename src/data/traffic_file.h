#pragma once
// Reader of the traffic file: airports, aircraft types, flight plans and the
// time-and-tile index.
#include <cstdint>
#include <cstdio>

#include "data/file_header.h"
#include "data/read_report.h"
#include "data/record_arena.h"
#include "data/schedule_lookup.h"
#include "data/traffic_records.h"

namespace velmor {

// The four list heads a read appends to, and where it notes the plans' order
// (null: nowhere).
struct TrafficLists {
  AirportRecord** airports;
  AircraftTypeRecord** aircraftTypes;
  FlightPlanRecord** flightPlans;
  TileSchedule** tileSchedules;
  PlanOrder* planOrder = nullptr;
  // Where the read notes the flight profile the file asks for (null: nowhere).
  FlightProfile* profile = nullptr;
};

// Reads the whole traffic file at `path`, appending to the four lists; the
// records are taken from `storage`. Returns kReadOk, kReadShort or
// kReadNotOpened (also in `report`). Every failure adds
// "ERR_UNABLE_TO_OPEN_FILE : traffic.bgl" to the report (twice when the
// file cannot be opened; a path that is not a regular file, such as a FIFO,
// is not opened: it is refused at once, with a message saying what it is);
// running out of memory ends the read as a short one, with a message saying
// so and what was kept before it. An airport
// whose latitude or elevation is out of range is dropped and reported; the
// read goes on. Whatever was read whole before a failure is kept.
int readTrafficFile(const char* path, RecordArena& storage, TrafficLists lists, ReadReport* report);
// The same from a stream open for reading at its start (the fuzz targets read
// from memory); a failure is reported once. The stream stays open; `path`
// names it in messages.
int readTrafficStream(std::FILE* file, RecordArena& storage, TrafficLists lists, ReadReport* report,
                      const char* path = "traffic.bgl");

struct DecodedCoordinates {
  std::int32_t latitudeDegrees;
  float latitudeMinutes;
  std::int32_t longitudeDegrees;
  float longitudeMinutes;
};

// Whole degrees (toward zero) and the minutes left over, as a 32-bit float
// of the same sign. Within a float's rounding of a whole degree the minutes
// come out as +-60: they then carry into the degrees.
struct DegreesAndMinutes {
  std::int32_t degrees;
  float minutes;
};
DegreesAndMinutes splitDegrees(double degrees);

// Packed latitude (90/10001750 degree units) and longitude (360/2^32 degree
// units) to the degree and minute fields of an AirportRecord.
DecodedCoordinates decodeCoordinates(std::int32_t rawLatitude, std::int32_t rawLongitude);

}  // namespace velmor
