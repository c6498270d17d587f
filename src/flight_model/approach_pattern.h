#pragma once
// The arrival's visual pattern, right-hand: downwind abeam the touchdown
// point, base leg, final, flown at 100 knots from the arrival time (e = 0)
// to touchdown (e = 450).
#include <cstdint>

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

}  // namespace velmor
