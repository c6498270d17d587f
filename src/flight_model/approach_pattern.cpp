/*
 * Turns seconds since arrival into a position, altitude and heading on a right-hand pattern.
 * Corners are chained outward from the touchdown point, and the distance flown since the last turn
 * is laid off from the current leg's corner. No state is kept between calls, but the leg passed in
 * must be the one approachLegAt gives for the same e.
 */
#include "flight_model/approach_pattern.h"

#include <cmath>

#include "flight_model/flight_constants.h"

namespace velmor {

ApproachLeg approachLegAt(std::uint32_t e) {
  // Latest turn first, so a turn's own second belongs to the new leg: 180 is base, 270 final.
  if (e >= kTurnOntoFinalSeconds) return ApproachLeg::kFinal;
  if (e >= kTurnOntoBaseSeconds) return ApproachLeg::kBase;
  return ApproachLeg::kDownwind;
}

PatternPoint patternPointAt(const HostPosition& touchdown, double landingHeading, ApproachLeg leg,
                            std::uint32_t e, float baseAltitude, GroundOffset offset) {
  const double h = landingHeading;
  const double sinH = std::sin(h);
  const double cosH = std::cos(h);
  const HostPosition origin{touchdown.latitude, touchdown.longitude, 0.0};

  // Abeam the touchdown point, 2.5 nm to the right of the landing direction.
  const HostPosition abeam = offset(origin, kPatternHalfLegFeet * cosH, -kPatternHalfLegFeet * sinH);
  PatternPoint point{abeam, 0.0};
  if (leg == ApproachLeg::kDownwind) {
    const double d = e * kHundredKnotsFeetPerSecond;
    point.position = offset(abeam, -d * sinH, -d * cosH);
    point.position.altitude = (baseAltitude + kDownwindStartHeightFeet) - kPatternDescentFeetPerSecond * e;
    // Not wrapped: a landing heading of 0 gives -pi.
    point.heading = h - kPi;
    return point;
  }
  // End of the downwind, 5 nm further back against the landing direction.
  const HostPosition downwindEnd = offset(abeam, -kPatternFullLegFeet * sinH, -kPatternFullLegFeet * cosH);
  if (leg == ApproachLeg::kBase) {
    // The difference is unsigned: an e below 180 would wrap to a huge distance.
    const double d = (e - kTurnOntoBaseSeconds) * kHundredKnotsFeetPerSecond;
    point.position = offset(downwindEnd, -d * cosH, d * sinH);
    // Descent still counts from e = 0: by 270 it has lost 4500 ft, meeting the final's 2500 ft
    // start.
    point.position.altitude = (baseAltitude + kDownwindStartHeightFeet) - kPatternDescentFeetPerSecond * e;
    point.heading = h - kHalfPi;
    return point;
  }
  // On the landing line, 5 nm before the touchdown point.
  const HostPosition finalStart =
      offset(downwindEnd, -kPatternHalfLegFeet * cosH, kPatternHalfLegFeet * sinH);
  // The 180 s to touchdown cover 30385 ft, the whole final.
  const double d = (e - kTurnOntoFinalSeconds) * kHundredKnotsFeetPerSecond;
  point.position = offset(finalStart, d * sinH, d * cosH);
  point.position.altitude =
      (baseAltitude + kFinalStartHeightFeet) - kFinalDescentFeetPerSecond * (e - kTurnOntoFinalSeconds);
  point.heading = h;
  return point;
}

}  // namespace velmor
