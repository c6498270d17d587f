#pragma once
// Reader of the traffic file: airports, aircraft types, flight plans and the
// time-and-tile index.
#include <cstdint>
#include <cstdio>

#include "data/file_header.h"
#include "data/traffic_records.h"

namespace velmor {

// Reads the whole traffic file at `path`, appending to the four lists.
// Returns kReadOk, kReadShort or kReadNotOpened; failures are reported with
// "ERR_UNABLE_TO_OPEN_FILE : traffic.bgl" (twice when the file cannot be
// opened). Whatever was read whole before a failure is kept.
int readTrafficFile(const char* path, AirportRecord** airports, AircraftTypeRecord** aircraftTypes,
                    FlightPlanRecord** flightPlans, TileSchedule** tileSchedules);
// The same from a stream open for reading at its start (the fuzz targets read
// from memory); a failure is reported once. The stream stays open.
int readTrafficStream(std::FILE* file, AirportRecord** airports, AircraftTypeRecord** aircraftTypes,
                      FlightPlanRecord** flightPlans, TileSchedule** tileSchedules);

int readAirports(std::FILE* file, const SectionDirectory& directory, AirportRecord** airports);
int readAircraftTypes(std::FILE* file, const SectionDirectory& directory, AircraftTypeRecord** aircraftTypes);
int readFlightPlans(std::FILE* file, const SectionDirectory& directory, FlightPlanRecord** flightPlans);
int readTileSchedules(std::FILE* file, const SectionDirectory& directory, TileSchedule** tileSchedules);

// Seconds from the start of the period for a 16-bit packed time (period code
// in bits 13-15, fraction of the period in 1/8192 in bits 0-12).
std::uint32_t decodePackedTime(std::uint16_t packed);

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

// Releases every record of the four lists (the database owns them).
void releaseTrafficLists(AirportRecord* airports, AircraftTypeRecord* aircraftTypes,
                         FlightPlanRecord* flightPlans, TileSchedule* tileSchedules);

}  // namespace velmor
