// Reading a flight's phase from what the host sees: speed, pitch, altitude
// and heading, frame by frame, with the context deciding what one frame
// cannot.
#include "observed_phase.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/angles.h"

namespace velmor::sim {
namespace {

using P = ObservedPhase;
// In radians, 3π/2 or 270 degrees. The other pattern legs derive from it: minus π gives π/2, the
// opposite way, for downwind, and minus π/2 gives π, south, for base.
constexpr double kLanding = 4.71238898;  // heading of the runway, west
// Feet per second, about 100 knots. The pattern legs, take-off roll and climb-out share it, so
// speed alone cannot tell them apart.
constexpr float kPattern = 168.80556f;
constexpr float kCruise = 422.01389f;  // 250 knots

// One stretch of frames that look alike.
struct Stretch {
  int frames;
  float speed;
  // Radians, positive nose down: the final carries about +0.08, the climb-out about -0.19.
  double pitch;
  double heading;
  double altitude;
  // The phase expected for each frame of the stretch, not just for its first.
  P expected;
  bool remade = false;       // its first frame is an object made anew at a rebuild
  bool overAirport = false;  // right over an airport's point
};

const Stretch kCruising{3, kCruise, 0.0, 1.0, 6000.0, P::EnRoute};
const Stretch kDownwind{4, kPattern, 0.09841397, kLanding - kPi, 7000.0, P::Downwind};
const Stretch kBase{3, kPattern, 0.09841397, kLanding - kPi / 2, 4000.0, P::Base};
const Stretch kFinal{4, kPattern, 0.08209253, kLanding, 2000.0, P::Final};
const Stretch kRollOut{3, 40.0f, 0.0, kLanding, 1300.0, P::RollOut};
const Stretch kTaxiIn{3, 20.0f, 0.0, 0.0, 1300.0, P::TaxiIn};
const Stretch kParked{3, 0.0f, 0.0, 0.0, 1300.0, P::Parked};
const Stretch kTaxiOut{3, 15.0f, 0.0, 3.1, 1300.0, P::TaxiOut};
// As fast as kRollOut and as low. Only the heading, and the stretches around it, make this a taxi
// out.
const Stretch kFastTaxiOut{2, 40.0f, 0.0, 3.1, 1300.0, P::TaxiOut};
const Stretch kTakeOff{3, kPattern, 0.0, kLanding, 1300.0, P::TakeOffRoll};
// A single motionless frame between roll and climb must stay part of the take-off roll, not read
// as parked or stopped.
const Stretch kLiftOffPause{1, 0.0f, 0.0, kLanding, 1300.0, P::TakeOffRoll};
const Stretch kClimb{3, kPattern, -0.1949577, kLanding, 2000.0, P::ClimbOut};
// Motionless like a parked aircraft; the altitude, 50050 against 1300 on the ground, sets it
// apart.
const Stretch kOutOfSight{3, 0.0f, 0.0, 1.0, 50050.0, P::OutOfSight};
const Stretch kWindowOver{2, 0.0f, 0.0, 1.0, 6000.0, P::Stopped};
// Same speed, pitch, heading and altitude as kWindowOver. Only overAirport differs, and it turns
// Stopped, which brings a WindowEnded milestone, into Standing, which brings none.
const Stretch kStandingOverArrival{3, 0.0f, 0.0, 1.0, 6000.0, P::Standing, false, true};

// One flight's history as consecutive stretches, with the milestones it must yield in exactly this
// order, repeats included.
struct TrackCase {
  const char* what;
  std::vector<Stretch> stretches;
  std::vector<Milestone> milestones;
};

// A track may begin midway. First seen on base or roll-out it still owes ArrivalStart, and first
// seen on the take-off roll it owes both DepartureStart and TaxiOutFinished; first seen parked it
// owes nothing. A touchdown before the first frame is not reported.
const TrackCase kCases[] = {
    {"a whole stay: arrival, stand, departure, next leg",
     {kCruising, kDownwind, kBase, kFinal, kRollOut, kTaxiIn, kParked, kTaxiOut, kFastTaxiOut, kTakeOff,
      kLiftOffPause, kClimb, kCruising},
     {Milestone::ArrivalStart, Milestone::Touchdown, Milestone::TaxiInFinished, Milestone::DepartureStart,
      Milestone::TaxiOutFinished, Milestone::LegAdvance}},
    {"first seen on base: the final's heading tells base from downwind",
     {{3, kPattern, 0.09841397, kLanding - kPi / 2, 4000.0, P::Base}, kFinal, kRollOut},
     {Milestone::ArrivalStart, Milestone::Touchdown}},
    {"restarted on the first arrival node",
     {{2, 40.0f, 0.0, kLanding, 1300.0, P::RollOut}, kTaxiIn, kParked},
     {Milestone::ArrivalStart, Milestone::TaxiInFinished}},
    {"restarted on a fast taxi-out node",
     {{2, 40.0f, 0.0, 3.1, 1300.0, P::TaxiOut}, kTaxiOut, kTakeOff, kClimb},
     {Milestone::DepartureStart, Milestone::TaxiOutFinished}},
    {"first seen on the take-off roll",
     {kTakeOff, kClimb},
     {Milestone::DepartureStart, Milestone::TaxiOutFinished}},
    {"a 100-knot aircraft en route is not taking off",
     {{3, kPattern, 0.0, 1.0, 5000.0, P::EnRoute}, kDownwind},
     {Milestone::ArrivalStart}},
    {"arrival without a taxi path",
     {kCruising, kOutOfSight},
     {Milestone::ArrivalStart, Milestone::OutOfSight}},
    {"departure without a taxi path",
     {kParked, kOutOfSight},
     {Milestone::DepartureStart, Milestone::OutOfSight}},
    {"a parked flight remade at a rebuild is given 20 ft/s for one frame",
     {kParked, {1, 20.0f, 0.0, 0.0, 1300.0, P::Parked, true}, kParked},
     {}},
    {"first seen so", {{1, 20.0f, 0.0, 0.0, 1300.0, P::Parked, true}, kParked}, {}},
    {"a window ends on the climb-out; the rebuild places the flight en route again",
     {kTakeOff, kClimb, kWindowOver, {3, kCruise, 0.0, 1.0, 3500.0, P::EnRoute, true}},
     {Milestone::DepartureStart, Milestone::TaxiOutFinished, Milestone::WindowEnded}},
    {"a window ends on final; the flight lands after the rebuild",
     {kFinal,
      {1, 0.0f, 0.0, kLanding, 1500.0, P::Stopped},
      {2, kPattern, 0.08209253, kLanding, 1400.0, P::Final, true},
      kRollOut},
     {Milestone::ArrivalStart, Milestone::WindowEnded, Milestone::Touchdown}},
    {"parked after landing, then put back on the pattern by a rebuild",
     {kFinal,
      kRollOut,
      kParked,
      {4, kPattern, 0.09841397, kLanding - kPi, 7000.0, P::Downwind, true},
      kBase,
      kFinal,
      kRollOut},
     {Milestone::ArrivalStart, Milestone::Touchdown, Milestone::TaxiInFinished, Milestone::ArrivalStart,
      Milestone::Touchdown}},
    {"fly-through whose window ends", {kCruising, kWindowOver}, {Milestone::WindowEnded}},
    {"the route flown before the pattern: standing over the airport, no window ended",
     {kCruising, kStandingOverArrival, kDownwind, kBase, kFinal},
     {Milestone::ArrivalStart}},
    {"created standing over the arrival airport at a rebuild, then the pattern",
     {{2, 0.0f, 0.0, 1.0, 33000.0, P::Standing, true, true}, kDownwind, kBase, kFinal},
     {Milestone::ArrivalStart}},
};

// Flattens each case into one frame list and checks it twice: the phase of every frame, then the
// milestones. The whole stay, for example, becomes 38 frames, with its lift-off pause at frame 31.
TEST(ObservedPhase, ReadsEachStretchAndTheMilestonesBetween) {
  for (const TrackCase& track : kCases) {
    SCOPED_TRACE(track.what);
    std::vector<PhaseInput> inputs;
    std::vector<P> expected;
    for (const Stretch& s : track.stretches) {
      for (int i = 0; i < s.frames; ++i) {
        // PhaseInput takes altitude, heading, pitch, speed, which is not the order of Stretch;
        // swapping two of the doubles would still compile. The remade mark goes on the first frame
        // only, while overAirport holds for the whole stretch.
        inputs.push_back({s.altitude, s.heading, s.pitch, s.speed, s.remade && i == 0, s.overAirport});
        expected.push_back(s.expected);
      }
    }
    const std::vector<P> phases = classifyTrack(inputs);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(phases.size(), expected.size());
    for (std::size_t i = 0; i < phases.size(); ++i) {
      // The std::string on one side makes this a comparison of text, and a failure prints phase
      // names instead of numbers.
      EXPECT_EQ(phaseName(phases[i]), std::string(phaseName(expected[i]))) << "frame " << i;
    }
    std::vector<Milestone> milestones;
    // Works on the phases just classified, not the expected ones, so a misread phase can also show
    // up as a wrong milestone.
    for (const TrackMilestone& found : trackMilestones(inputs, phases)) milestones.push_back(found.milestone);
    std::vector<std::string> names, expectedNames;
    for (Milestone m : milestones) names.push_back(milestoneName(m));
    for (Milestone m : track.milestones) expectedNames.push_back(milestoneName(m));
    EXPECT_EQ(names, expectedNames);
  }
}

// Casting every number below kPhaseCount relies on the phases being numbered from 0 without gaps.
TEST(ObservedPhase, NamesGoBothWays) {
  for (int i = 0; i < kPhaseCount; ++i) {
    P phase = P::EnRoute;
    ASSERT_TRUE(phaseFromName(phaseName(static_cast<P>(i)), &phase));
    EXPECT_EQ(static_cast<int>(phase), i);
  }
  // Left unset, as only the refusal of an unknown name is checked; its value must not be read
  // afterwards.
  P phase;
  EXPECT_FALSE(phaseFromName("hovering", &phase));
}

}  // namespace
}  // namespace velmor::sim
