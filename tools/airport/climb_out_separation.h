#pragma once
// Two take-offs from one airport keep apart on their climb-outs, whatever
// runways they leave from and wherever they turn: from lift-off until the
// departure phase ends, never closer than the separation horizontally and
// vertically at once. Two departures from parallel runways that turn toward
// each other's side are what this keeps apart in practice; take-offs that
// turn away from each other, or follow each other off one runway, never
// come close and need nothing.
//
// The climb-outs are the flight model's (flight_model/flown_route.h,
// ground_walk.h), laid on the ground by the caller's offset, sampled every
// kClimbOutSampleSeconds and compared on a flat frame around the airport;
// the altitudes are the flight model's own at every second.
#include <cstdint>
#include <vector>

#include "data/geo_point.h"
#include "flight_model/ground_offset.h"
#include "host_interface/host_types.h"

namespace velmor::airport {

constexpr double kClimbOutSampleSeconds = 2.0;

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

// A climb-out in feet east and north of a reference point of its airport
// (every track compared with it must share that point). It is laid out on
// the ground the first time a position is asked for: most pairs are told
// apart by their heights alone. Not for use from two threads at once.
class ClimbOutTrack {
 public:
  ClimbOutTrack(const ClimbOutStart& start, GeoPoint reference, GroundOffset offset)
      : start_(start), reference_(reference), offset_(offset) {}

  double seconds() const { return start_.seconds; }
  double altitudeAt(double tau) const;  // feet, `tau` seconds after lift-off
  // The second after lift-off at which it levels off (infinite: it never does).
  double levelOffSeconds() const;
  // Feet east and north of the reference at `tau`, between samples on the
  // straight line joining them.
  void at(double tau, double* east, double* north) const;

 private:
  void layOut() const;

  ClimbOutStart start_;
  GeoPoint reference_;
  GroundOffset offset_;
  mutable std::vector<float> east_, north_;  // every kClimbOutSampleSeconds from lift-off
};

// Whether two climb-outs lifting off at `liftOffA` and `liftOffB` (seconds
// on one time line) are at some moment in the air together closer than
// `horizontalFeet` and `verticalFeet` at once; `*when` gets the first such
// second.
bool climbOutsMeet(const ClimbOutTrack& a, double liftOffA, const ClimbOutTrack& b, double liftOffB,
                   double horizontalFeet, double verticalFeet, double* when);

}  // namespace velmor::airport
