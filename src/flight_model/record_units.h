#pragma once
// The values of the data records in the units flights use: an airport's
// elevation in feet and a cruise speed in feet per second.
#include <cstdint>

#include "data/traffic_records.h"
#include "flight_model/flight_constants.h"

namespace velmor {

// Taken off every airport's elevation in metres converted to feet.
constexpr double kElevationCorrectionFeet = 16.5;

// An airport's elevation as the flights use it: feet, less 16.5.
inline double elevationFeet(const AirportRecord& airport) {
  return static_cast<double>(airport.elevation) * kFeetPerMetre - kElevationCorrectionFeet;
}

// A cruise speed as flights hold it: feet per second, the 32-bit float the
// host is given.
inline float knotsToFeetPerSecond(std::uint16_t knots) {
  return static_cast<float>(static_cast<double>(knots) * kFeetPerNauticalMile / kSecondsPerHour);
}

}  // namespace velmor
