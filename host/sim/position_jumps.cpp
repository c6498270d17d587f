/*
 * Finds where a flight's position was set to somewhere its own motion does not account for, and
 * gives each such jump a cause. findPositionJumps() walks the neighbouring samples of each track,
 * takes the frame's motion back out with beforeMotion() and keeps the gaps above the limits.
 * causeOf() then judges by the objects and phases on both sides, so the samples must already carry
 * their phases. The remaining functions turn a cause into its name, label and colour.
 */
#include "position_jumps.h"

#include <cmath>
#include <set>

namespace velmor::sim {
namespace {

constexpr double kFeetPerDegreeLatitude = 364567.2;  // mean, for distances only
constexpr double kDegreesPerRadian = 57.29577951308232;

// Where the sample stood before the host moved it through its frame.
struct Before {
  double latitude, longitude, altitude;
};

Before beforeMotion(const TrackSample& s, double seconds) {
  const double travelled = static_cast<double>(s.speedFeetPerSecond) * seconds;
  // Heading runs clockwise from north, so the cosine gives the northward part and the sine the
  // eastward part.
  const double north = travelled * std::cos(s.headingRadians);
  const double east = travelled * std::sin(s.headingRadians);
  const double cosLatitude = std::cos(s.latitudeDegrees / kDegreesPerRadian);
  // Pitch is positive nose-down, hence the minus. At 168.80556 ft/s and pitch 0.0984, one second
  // gives a climb of about -16.7 ft, so the flight stood 16.7 ft higher before it.
  const double climb = -static_cast<double>(s.speedFeetPerSecond) * std::tan(s.pitchRadians) * seconds;
  // A degree of longitude shrinks with the cosine of the latitude. The longitude may come out
  // beyond 180 degrees; findPositionJumps() allows for that when it takes the difference.
  return Before{s.latitudeDegrees - north / kFeetPerDegreeLatitude,
                s.longitudeDegrees - east / (kFeetPerDegreeLatitude * cosLatitude), s.altitudeFeet - climb};
}

bool enRouteLike(ObservedPhase phase) {
  // A flight stopped at the end of a window, or standing over its arrival
  // airport, is an en-route flight the host no longer moves.
  return phase == ObservedPhase::EnRoute || phase == ObservedPhase::Stopped ||
         phase == ObservedPhase::Standing;
}

JumpCause causeOf(const TrackSample& a, const TrackSample& b) {
  // Comes first because phases say nothing about a jump between two different objects.
  if (a.object != b.object) return JumpCause::NewObject;
  // Must stay ahead of the next test, which would also match, as standing counts as en-route-like
  // there.
  if (a.phase == ObservedPhase::EnRoute && b.phase == ObservedPhase::Standing) return JumpCause::ArrivalStop;
  if (enRouteLike(a.phase) && enRouteLike(b.phase)) return JumpCause::EnRouteReplacement;
  if (a.phase == ObservedPhase::ClimbOut && b.phase == ObservedPhase::EnRoute) return JumpCause::LegAdvance;
  if (enRouteLike(a.phase) && isPattern(b.phase)) return JumpCause::PatternStart;
  return JumpCause::Other;
}

}  // namespace

const char* jumpCauseName(JumpCause cause) {
  switch (cause) {
    case JumpCause::NewObject:
      return "new-object";
    case JumpCause::EnRouteReplacement:
      return "en-route-replacement";
    case JumpCause::LegAdvance:
      return "leg-advance";
    case JumpCause::PatternStart:
      return "pattern-start";
    case JumpCause::ArrivalStop:
      return "arrival-stop";
    // Leaves the switch for the common return, which also serves a value outside the enumeration.
    case JumpCause::Other:
      break;
  }
  return "other";
}

const char* jumpLabel(JumpCause cause) {
  switch (cause) {
    case JumpCause::NewObject:
      return "new object, flight shown";
    case JumpCause::EnRouteReplacement:
      return "en-route re-placement";
    case JumpCause::LegAdvance:
      return "leg advance";
    case JumpCause::PatternStart:
      return "pattern start";
    case JumpCause::ArrivalStop:
      return "arrival stop";
    case JumpCause::Other:
      break;
  }
  return "anything else";
}

PhaseColour jumpColour(JumpCause cause) {
  switch (cause) {
    case JumpCause::NewObject:
      return {0.45, 0.00, 0.00};
    case JumpCause::EnRouteReplacement:
      return {0.55, 0.30, 0.05};
    case JumpCause::LegAdvance:
      return {0.00, 0.50, 0.50};
    case JumpCause::PatternStart:
      return {0.50, 0.50, 0.00};
    case JumpCause::ArrivalStop:
      return {0.15, 0.15, 0.55};
    case JumpCause::Other:
      break;
  }
  return {1.00, 0.00, 1.00};
}

std::vector<PositionJump> findPositionJumps(const RunRecord& record) {
  // Flights are placed afresh at a clock jump, so a change of position in these frames is not a
  // jump of the flight's own.
  std::set<std::int64_t> clockJumpFrames;
  for (const JumpRecord& jump : record.jumps) clockJumpFrames.insert(jump.frame);

  std::vector<PositionJump> jumps;
  for (const FlightTrack& flight : record.flights) {
    const auto& samples = flight.samples;
    double flown = 0.0;  // feet since the plug-in last set the position
    // Each step needs a pair, so a track of one sample or none yields nothing.
    for (std::size_t i = 1; i < samples.size(); ++i) {
      const TrackSample& a = samples[i - 1];
      const TrackSample& b = samples[i];
      const double seconds = b.elapsedSeconds - a.elapsedSeconds;
      const double motion = std::fabs(static_cast<double>(b.speedFeetPerSecond)) * seconds;
      const bool contiguous = b.frame == a.frame + 1 && clockJumpFrames.count(b.frame) == 0;
      // Across a gap in the frames or a clock jump the two positions cannot be compared, and the
      // distance flown before it no longer counts.
      if (!contiguous) {
        flown = motion;
        continue;
      }
      // Here the host alone moved the flight, so there is nothing to compare and the distance just
      // grows.
      if (!b.positionSet) {
        flown += motion;
        continue;
      }
      const Before placed = beforeMotion(b, seconds);
      const double north = (placed.latitude - a.latitudeDegrees) * kFeetPerDegreeLatitude;
      // Brings the difference into -180 to 180 degrees: from 179.99 to -179.99 is 0.02 degrees,
      // not -359.98.
      const double east = std::remainder(placed.longitude - a.longitudeDegrees, 360.0) *
                          kFeetPerDegreeLatitude *
                          std::cos((a.latitudeDegrees + placed.latitude) / 2.0 / kDegreesPerRadian);
      const double horizontal = std::hypot(north, east);
      const double vertical = std::fabs(placed.altitude - a.altitudeFeet);
      // Either limit is enough. A position set within both is no jump, yet it still restarts the
      // distance flown below.
      if (horizontal > kJumpHorizontalFeet || vertical > kJumpVerticalFeet) {
        // `flown` must be read before its reset: it holds the distance up to sample a, and this
        // frame's flight at a's speed is stored beside it.
        jumps.push_back(PositionJump{flight.registration, b.object, b.frame, b.elapsedSeconds, b.clockSeconds,
                                     causeOf(a, b), a.phase, b.phase, horizontal, vertical, flown,
                                     std::fabs(static_cast<double>(a.speedFeetPerSecond)) * seconds,
                                     a.latitudeDegrees, a.longitudeDegrees, placed.latitude,
                                     placed.longitude});
      }
      // Not zero, because the host has already flown the flight on through this frame from the
      // position that was set.
      flown = motion;
    }
  }
  return jumps;
}

}  // namespace velmor::sim
