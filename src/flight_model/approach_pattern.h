#pragma once
// The arrival's visual pattern, right-hand: downwind abeam the touchdown
// point, base leg, final, flown at 100 knots from the arrival time (e = 0)
// to touchdown (e = 450).
#include <cstdint>

#include "data/angles.h"
#include "flight_model/flight_constants.h"
#include "flight_model/ground_offset.h"
#include "host_interface/host_types.h"

namespace velmor {

constexpr float kDownwindStartHeightFeet = 7000.0f;        // above the ground reference at e = 0
constexpr float kFinalStartHeightFeet = 2500.0f;           // above it at e = 270
constexpr double kPatternDescentFeetPerSecond = 16.66666;  // downwind and base
constexpr double kFinalDescentFeetPerSecond = 13.88888;

enum class ApproachLeg { kDownwind, kBase, kFinal };

// The leg flown at e (< 450).
ApproachLeg approachLegAt(std::uint32_t e);

struct PatternPoint {
  HostPosition position;  // altitude above sea level, feet
  double heading;         // radians clockwise from true north
};

// Where the pattern has the aircraft at e (< 450) on `leg`, for a touchdown
// point `touchdown` (arcseconds; its altitude is not used), landing
// direction `landingHeading` and ground reference `baseAltitude`.
PatternPoint patternPointAt(const HostPosition& touchdown, double landingHeading, ApproachLeg leg,
                            std::uint32_t e, float baseAltitude, GroundOffset offset);

// The pattern's altitude at e (< 450) over ground reference `baseAltitude`,
// in either profile: down at one rate on downwind and base, at another on
// final.
double patternAltitudeAt(std::uint32_t e, float baseAltitude);

// The flown profile turns the pattern's two corners at standard rate: each
// 90 degree turn takes kCornerTurnSeconds, centred on the second the
// written pattern turns, on an arc that leaves one leg and joins the next
// where the written pattern has the aircraft then, flown a little slower
// than 100 knots so that it keeps the pattern's time.
constexpr std::uint32_t kCornerTurnSeconds = 30;
constexpr std::uint32_t kCornerHalfSeconds = kCornerTurnSeconds / 2;
// The speed on the arc: a quarter circle of radius 15 s at 100 knots in 30 s.
constexpr float kCornerTurnFeetPerSecond = static_cast<float>(kHundredKnotsFeetPerSecond * kPi / 4.0);

// Whether e lies on one of the corner arcs (turning onto base or final).
bool onPatternCorner(std::uint32_t e);

struct FlownPatternPoint {
  PatternPoint point;
  double pitch;  // radians, positive nose-down
  float speed;   // feet per second
};

// Where the flown pattern has the aircraft at e (< 450): on a corner arc,
// or where the written pattern has it.
FlownPatternPoint flownPatternPointAt(const HostPosition& touchdown, double landingHeading, std::uint32_t e,
                                      float baseAltitude, GroundOffset offset);

}  // namespace velmor
