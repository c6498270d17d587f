#include "flight_model/approach_pattern.h"

#include <cmath>
#include <initializer_list>

#include "data/angles.h"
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

bool onPatternCorner(std::uint32_t e) {
  for (const std::uint32_t corner : {kTurnOntoBaseSeconds, kTurnOntoFinalSeconds}) {
    if (e + kCornerHalfSeconds >= corner && e < corner + kCornerHalfSeconds) return true;
  }
  return false;
}

namespace {

// atan(16.66666 / 168.805556) and atan(13.88888 / 168.805556): the pitches
// that give the pattern's descent rates at 100 knots.
constexpr double kDownwindPitch = 0.09841397;
constexpr double kFinalLegPitch = 0.08209253;

}  // namespace

double patternAltitudeAt(std::uint32_t e, float baseAltitude) {
  if (e >= kTurnOntoFinalSeconds) {
    return (baseAltitude + kFinalStartHeightFeet) - kFinalDescentFeetPerSecond * (e - kTurnOntoFinalSeconds);
  }
  return (baseAltitude + kDownwindStartHeightFeet) - kPatternDescentFeetPerSecond * e;
}

FlownPatternPoint flownPatternPointAt(const HostPosition& touchdown, double landingHeading, std::uint32_t e,
                                      float baseAltitude, GroundOffset offset) {
  const ApproachLeg leg = approachLegAt(e);
  if (!onPatternCorner(e)) {
    return FlownPatternPoint{patternPointAt(touchdown, landingHeading, leg, e, baseAltitude, offset),
                             leg == ApproachLeg::kFinal ? kFinalLegPitch : kDownwindPitch,
                             kHundredKnotsHostFeetPerSecond};
  }
  // The corner: where the next leg begins, and the heading before it.
  const std::uint32_t corner =
      e < kTurnOntoFinalSeconds - kCornerHalfSeconds ? kTurnOntoBaseSeconds : kTurnOntoFinalSeconds;
  const ApproachLeg next = corner == kTurnOntoBaseSeconds ? ApproachLeg::kBase : ApproachLeg::kFinal;
  const PatternPoint k = patternPointAt(touchdown, landingHeading, next, corner, baseAltitude, offset);
  const double before = k.heading - kHalfPi;  // both corners turn right by 90 degrees
  // Tangent points half a turn's flight either side of the corner; the arc
  // between them has that as its radius.
  const double radius = kHundredKnotsFeetPerSecond * kCornerHalfSeconds;
  const double turned = kHalfPi * (static_cast<double>(e) + kCornerHalfSeconds - corner) / kCornerTurnSeconds;
  const double heading = before + turned;
  // Centre: back along the incoming leg by the radius, then right of it.
  const double centreEast = -radius * std::sin(before) + radius * std::cos(before);
  const double centreNorth = -radius * std::cos(before) - radius * std::sin(before);
  const double east = centreEast - radius * std::cos(heading);
  const double north = centreNorth + radius * std::sin(heading);
  FlownPatternPoint at{};
  at.point.position = offset(k.position, east, north);
  at.point.position.altitude = patternAltitudeAt(e, baseAltitude);
  at.point.heading = heading;
  at.pitch = e >= kTurnOntoFinalSeconds ? kFinalLegPitch : kDownwindPitch;
  at.speed = kCornerTurnFeetPerSecond;
  return at;
}

}  // namespace velmor
