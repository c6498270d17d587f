#pragma once
// Common aircraft type designators with what the importers need of a type
// when the type table gives nothing: its size class, wingspan and a
// typical cruise speed. Found by the four-character ICAO designator
// ("B738") or the three-character IATA code timetables and the FlightGear
// schedules often use ("738"), in any letter case.
#include <cstdint>
#include <string_view>

#include "world/aircraft_size.h"

namespace velmor::import {

struct TypeDesignator {
  const char* icao;  // "B738"
  const char* iata;  // "738"; "" when none is common
  world::SizeClass size;
  double spanFeet;
  std::uint16_t cruiseKnots;  // true airspeed in typical cruise
};

// The entry of `code`, or null.
const TypeDesignator* findTypeDesignator(std::string_view code);

}  // namespace velmor::import
