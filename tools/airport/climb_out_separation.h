#pragma once
// A climb-out keeps apart from the other climb-outs of its airport and from
// the patterns of the arrivals there, whatever runways they use and
// wherever they turn: from lift-off until the departure phase ends, never
// closer than the separation horizontally and vertically at once. Two
// departures from parallel runways that turn toward each other's side are
// what this keeps apart in practice, and now and then a climb-out turning
// back through the downwind; take-offs that turn away from each other, or
// follow each other off one runway, never come close and need nothing.
//
// The tracks are the flight model's (flight_model/flown_route.h,
// ground_walk.h, approach_pattern.h), laid on the ground by the caller's
// offset, sampled every kAirTrackSampleSeconds where needed and compared
// second by second on a flat frame around the airport; the altitudes are
// the flight model's own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/geo_point.h"
#include "flight_model/ground_offset.h"
#include "host_interface/host_types.h"

namespace velmor::airport {

constexpr double kAirTrackSampleSeconds = 2.0;

// Where and how one climb-out begins.
struct ClimbOutStart {
  HostPosition liftOff;         // the departure path's end, arcseconds (the altitude is not used)
  double headingRadians = 0.0;  // the take-off runway's
  // The flown profile turns toward `target` once clear of the airport;
  // the written one climbs straight ahead.
  bool turns = false;
  GeoPoint target{};      // radians: the next arrival airport
  double baseFeet = 0.0;  // the ground's altitude the climb starts from
  double rateFeetPerSecond = 0.0;
  double ceilingFeet = 0.0;  // where the climb levels off; infinite for none
  double seconds = 0.0;      // from lift-off until the departure phase ends
};

// The climb-out of a departure path ending at `liftOff` with letter
// `letter`, from an airport at `baseFeet`, toward `target` in the flown
// profile (levelling off at `ceilingFeet`), lasting the rest of the
// departure phase after `liftOffSeconds` from the departure time.
ClimbOutStart climbOutOf(const HostPosition& liftOff, double headingRadians, char letter, double baseFeet,
                         bool flown, GeoPoint target, double ceilingFeet, double liftOffSeconds);

// Where and how one arrival's pattern is flown, from its start to
// touchdown.
struct PatternStart {
  HostPosition touchdown;  // arcseconds (the altitude is not used)
  double landingHeadingRadians = 0.0;
  float baseFeet = 0.0f;  // the ground reference the pattern's heights are above
  bool flown = false;     // the flown profile's corners are arcs
};

// A path through the air near an airport, a climb-out or a pattern, in feet
// east and north of a reference point of the airport (every track compared
// with it must share that point). It is laid out on the ground the first
// time a position there is asked for, a sample at a time: most pairs
// are told apart by their heights alone, and only where they come that
// close are the tracks laid out. Not for use from two threads at once.
class AirTrack {
 public:
  AirTrack(const ClimbOutStart& start, GeoPoint reference, GroundOffset offset);
  AirTrack(const PatternStart& start, GeoPoint reference, GroundOffset offset);

  double seconds() const { return seconds_; }
  double altitudeAt(double tau) const;  // feet, `tau` seconds after its start
  // The second at which the altitude changes its rate (a climb-out's
  // level-off, a pattern's turn onto final; infinite: none): it is linear
  // before and after.
  double cornerSeconds() const;
  // Feet east and north of the reference at `tau`, between samples on the
  // straight line joining them.
  void at(double tau, double* east, double* north) const;
  // The same at the nearest multiple of kCoarseSeconds: within half of it
  // at 100 knots, and fewer samples to lay out.
  static constexpr double kCoarseSeconds = 8.0;
  void near(double tau, double* east, double* north) const;

 private:
  // Sample `i` (every kAirTrackSampleSeconds from the start), laid out the
  // first time it is asked for, in chunks of kSamplesPerChunk.
  void sample(std::size_t i, double* east, double* north) const;
  HostPosition positionAt(double tau) const;

  static constexpr std::size_t kSamplesPerChunk = 16;
  using Chunk = std::array<float, 2 * kSamplesPerChunk>;  // feet east, north of each sample

  bool pattern_;
  ClimbOutStart climbOut_{};
  PatternStart patternStart_{};
  double seconds_;
  GeoPoint reference_;
  GroundOffset offset_;
  mutable std::vector<std::unique_ptr<Chunk>> chunks_;
};

// Whether two tracks starting at `startA` and `startB` (seconds on one time
// line) are at some moment in the air together closer than
// `horizontalFeet` and `verticalFeet` at once; `*when` gets the first such
// second.
bool tracksMeet(const AirTrack& a, double startA, const AirTrack& b, double startB, double horizontalFeet,
                double verticalFeet, double* when);

}  // namespace velmor::airport
