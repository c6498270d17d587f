#pragma once
// The numbers of the flight model: where and how fast an aircraft moves in
// each phase. The plug-in flies by them and the world tools predict it by
// them, so each is written here once.
#include <cstdint>

#include "data/angles.h"

namespace velmor {

constexpr double kArcsecondsPerRadian = 180.0 / kPi * 3600.0;
constexpr double kArcsecondsHalfCircle = 648000.0;
constexpr double kArcsecondsFullCircle = 1296000.0;
constexpr double kSecondsPerHour = 3600.0;

constexpr double kFeetPerNauticalMile = 6077.0;
constexpr double kFeetPerMetre = 3.280839895;

// The departure phase: the aircraft taxis out and climbs out for this long
// after its departure time, then the leg advance puts it en route, where it
// is placed this long after the departure along the great circle.
constexpr std::uint32_t kEnRouteDelaySeconds = 900;
constexpr std::uint32_t kDeparturePhaseSeconds = kEnRouteDelaySeconds;

// 100 knots at 6077 ft per nautical mile: the double for distances, the
// nearest 32-bit float for the host. The pattern and the climb-out fly it.
constexpr double kHundredKnotsFeetPerSecond = 168.805556;
constexpr float kHundredKnotsHostFeetPerSecond = 168.80556f;

// The climb-out's rate by the departure path's letter.
constexpr double kClimbRateUpperFeetPerSecond = 33.33333;  // 'D' paths
constexpr double kClimbRateLowerFeetPerSecond = 25.0;      // any other letter

// The visual pattern from the arrival time on: downwind abeam the touchdown
// point on the right, base leg, final; touchdown at 450 s.
constexpr double kPatternHalfLegFeet = 15192.5;  // 2.5 nm: abeam offset, base leg
constexpr double kPatternFullLegFeet = 30385.0;  // 5 nm: downwind and final
constexpr std::uint32_t kTurnOntoBaseSeconds = 180;
constexpr std::uint32_t kTurnOntoFinalSeconds = 270;
constexpr std::uint32_t kTouchdownSeconds = 450;
constexpr double kTouchdownTime = 450.0;  // the same instant in the time sums

// Arrival taxi path: roll-out on the first node, taxi-in on every later one.
constexpr float kRollOutSpeedFeetPerSecond = 40.0f;
constexpr float kTaxiInSpeedFeetPerSecond = 20.0f;

// Added to every taxi segment's duration, arrivals and departures alike:
// the host carries the aircraft on at the segment's speed meanwhile.
constexpr double kSegmentMarginSeconds = 0.5;

// Departure taxi path: node kinds with speeds of their own; every other kind
// taxis at 15 ft/s.
constexpr std::uint16_t kFastTaxiNodeKind = 22;     // 40 ft/s
constexpr std::uint16_t kTakeOffRollNodeKind = 30;  // 100 knots
constexpr float kDepartureTaxiSpeedFeetPerSecond = 15.0f;
constexpr float kFastTaxiSpeedFeetPerSecond = 40.0f;

// Where either sequence parks a flight whose airport has no taxi path for
// it: out of sight above where it was, standing.
constexpr double kOutOfSightAltitudeFeet = 50050.0;

// The tile grid: 384 columns of 0.9375 degrees of longitude from 180 W and
// 256 rows of 0.703125 degrees of latitude from the North Pole.
constexpr std::uint16_t kTileColumns = 384;
constexpr std::uint16_t kTileRows = 256;

}  // namespace velmor
