#pragma once
// One scheduled flight of the 3 x 3 tiles around the user, with its current
// and following leg, its route and its host object. Times are unsigned
// seconds from the start of the flight's repeat period.
#include <cstdint>

#include "data/flight_profile.h"
#include "data/geo_point.h"
#include "flight_model/flown_route.h"
#include "host_interface/host_types.h"

namespace velmor {

struct ActiveFlight {
  std::uint32_t windowStart;     // the tile index entry's startTime + 1
  std::uint32_t windowEnd;       // the entry's endTime; below windowStart when the window wraps
  std::uint32_t aircraftTypeId;  // matched against AircraftTypeRecord typeId
  std::uint8_t periodHours;      // 1, 2, 4, 6, 8, 12, 24 or 168
  char registration[9];          // up to 8 characters and a terminator
  char modelTitle[101];          // up to 100 characters; "NULL" when the type is unknown
  std::uint32_t legDeparture;
  std::uint32_t legArrival;   // may be below legDeparture, or raised by one period after placement
  std::uint16_t legAltitude;  // hundreds of feet
  std::uint16_t legNumber;    // selects the taxi paths of the ground sequences
  char departureIcao[5];
  char arrivalIcao[5];
  char nextArrivalIcao[5];
  std::uint32_t nextDeparture;
  std::uint16_t nextAltitude;  // hundreds of feet
  std::uint32_t nextArrival;
  std::uint32_t nextLegNumber;
  double departureElevation;  // feet, less 16.5
  double arrivalElevation;    // feet, less 16.5
  std::uint8_t needsPush;
  std::uint8_t arrivalArmed;
  std::uint8_t advanceArmed;
  std::uint8_t departureArmed;
  std::uint8_t arrivalRunning;
  std::uint8_t departureRunning;
  std::uint8_t gearUp;  // 1: the gear parts are hidden
  // 1 while the flight stands over its arrival airport before its pattern:
  // the host is given speed 0 instead of the cruise speed.
  std::uint8_t standing;
  float cruiseSpeed;  // feet per second; its address is handed to HostSetSpeed
  HostPosition position;
  HostOrientation orientation;
  GeoPoint departurePoint;
  GeoPoint currentPoint;
  double routeCourse;      // radians, 0 to 2 pi
  double routeDistance;    // nautical miles
  void* hostHandle;        // block from HostCreateObject; null without a host object
  HostObjectRef* hostRef;  // 8 bytes into hostHandle
  // 1 when the schedule gave the flight a current leg (its plan exists and a
  // leg holds the entry's start); a flight without one is never placed.
  std::uint8_t hasCurrentLeg;
  // The flight plan the tile index entry names: a rebuild hands the host
  // object of a flight plan shown before to the new record of that plan.
  std::uint32_t flightPlanId;
  // How the flight flies en route: the file's profile. The rest is the flown
  // profile's alone.
  FlightProfile profile;
  std::uint16_t previousLegNumber;  // the leg before the current one: its departure path
  // The en-route leg being flown, for the leg that departs at flownDeparture
  // (seconds in period): the current leg, or the next one after the advance.
  FlownRoute flown;
  std::uint32_t flownDeparture;
  // What the flown route was worked out from, so that a rebuild can take it
  // over from the record that showed the flight instead of working it out
  // again (flownPlanned 0: nothing worked out).
  std::uint8_t flownPlanned;
  std::uint32_t flownArrival;
  std::uint16_t flownAltitude;
  std::uint16_t flownDepartureNumber;
  std::uint16_t flownArrivalNumber;
  char flownFrom[5];
  char flownTo[5];
  std::int64_t flownNextChange;  // seconds on that leg's line: when the host is told next
  float flownSpeed;              // feet per second; its address is handed to HostSetSpeed
  // On the join's arc the host's drift from the great circle is taken out
  // bit by bit: where the host had it against the profile when the arc
  // began (arcseconds, arcseconds, feet).
  std::uint8_t flownJoining;
  double flownDrift[3];
};

}  // namespace velmor
