// The departure sequence driven directly: start on the path and on the
// climb-out, speeds by node kind, stepping to the end, and path choice.
#include "behaviour/departure_sequence.h"

#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/sequence_fixture.h"
#include "flight_model/flown_route.h"

namespace velmor::test {
namespace {

// Feet per second at 6077 ft per nautical mile: 100 * 6077 / 3600 = 168.80556. It is a float so
// that it compares exactly with the float speeds kept in the state.
constexpr float kHundredKnots = 168.80556f;

// Relies on the recorded argument order of a HostSetPosition call: latitude, longitude, altitude.
HostPosition positionOf(const host::HostCall& call) {
  return HostPosition{call.values[0], call.values[1], call.values[2]};
}

// Drives startDeparture and stepDeparture without the per-frame update, so the fixture keeps
// flight.departureRunning itself: set from the start's return value, cleared when a step reports
// kDone.
class DepartureTest : public SequenceTest {
 protected:
  // Matches the number given to the paths below; a test that replaces the state with a fresh one
  // has to set it again.
  DepartureTest() { state.pathNumber = 4; }

  // Fills in the start time and sequence kind before the call, and drops earlier calls so that
  // checks see only what the start itself did.
  std::uint8_t start(const TaxiPathList& list, std::uint32_t secondsAtStart, const char* icao = "KDDD") {
    state.secondsAtStart = secondsAtStart;
    state.sequenceKind = kDepartureSequence;
    // Deliberately away from the path origin, so a flight placed on the path can be told from one
    // left at its own latitude.
    HostPosition current{3600.0, kFullCircleArcseconds + 36000.0, 1000.0};
    host.clearCalls();
    const std::uint8_t running = startDeparture(state, object, list.head(), icao, &current, kBaseAltitude);
    flight.departureRunning = running;
    return running;
  }

  // Passes the same time through the state and as an argument. It does not look at
  // departureRunning, so a test can also step a sequence that never started.
  void step(std::uint32_t e) {
    host.clearCalls();
    state.secondsElapsed = e;
    if (stepDeparture(state, object, e) == SequenceStep::kDone) flight.departureRunning = 0;
  }
};

TEST_F(DepartureTest, StartAtTheStandThenSegmentByKindSpeed) {
  paths.add({"KDDD", 'D', 4, {{0, 45.0, 150.0}, {22, 135.0, 400.0}}}, testOrigin(), host);
  ASSERT_EQ(start(paths, 0), 1);
  EXPECT_EQ(callNames(), (std::vector<std::string>{"HostSetPosition", "HostSetOrientation", "HostSetSpeed"}));
  const HostPosition placed = positionOf(lastCall("HostSetPosition"));
  EXPECT_DOUBLE_EQ(placed.latitude, testOrigin().latitude);
  EXPECT_DOUBLE_EQ(placed.longitude, testOrigin().longitude);
  EXPECT_DOUBLE_EQ(placed.altitude, kBaseAltitude + 10.0);
  EXPECT_NEAR(lastCall("HostSetOrientation").values[1], 45.0 * kRadiansPerDegree, 1e-12);
  // The start only places the flight; the taxi speed comes with the first step.
  EXPECT_EQ(lastCall("HostSetSpeed").values[0], 0.0);

  step(0);  // the first step follows the start in the same frame
  EXPECT_EQ(lastCall("HostSetSpeed").values[0], 15.0);
  // Each segment lasts half a second longer than length over speed: 10 + 0.5 = 10.5 s here.
  EXPECT_DOUBLE_EQ(state.segmentDuration, 150.0 / 15.0 + 0.5);
  step(10);
  // Within a segment the host moves the object by its speed, so a step issues no calls.
  EXPECT_TRUE(host.calls().empty());
  step(11);  // strictly past 10.5
  EXPECT_EQ(state.segmentIndex, 1);
  EXPECT_EQ(lastCall("HostSetSpeed").values[0], 40.0);
  EXPECT_NEAR(lastCall("HostSetOrientation").values[1], 135.0 * kRadiansPerDegree, 1e-12);
  // The position comes back from the host, at model height.
  EXPECT_DOUBLE_EQ(positionOf(lastCall("HostSetPosition")).altitude, kBaseAltitude + 10.0);
  EXPECT_EQ(countCalls("HostGetPosition"), 1);
}

// Only kinds 22 and 30 have their own speed and are kept in the state; the others tried here taxi
// at 15 ft/s and are stored as 0, even 1, which holds an arriving flight.
TEST_F(DepartureTest, NodeKindSetsSpeedAndNodeKind) {
  const struct {
    std::uint16_t kind;
    float speed;
    std::int32_t nodeKind;
  } cases[] = {{22, 40.0f, 22}, {30, kHundredKnots, 30}, {0, 15.0f, 0}, {1, 15.0f, 0}, {7, 15.0f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // A new list for each case, because the first matching path wins and an earlier case's path
    // would be chosen again.
    TaxiPathList own;
    own.add({"KDDD", 'D', 4, {{c.kind, 90.0, 1200.0}}}, testOrigin(), host);
    state = freshSequenceState();
    state.pathNumber = 4;
    ASSERT_EQ(start(own, 0), 1);
    step(0);
    EXPECT_EQ(static_cast<float>(lastCall("HostSetSpeed").values[0]), c.speed);
    EXPECT_EQ(state.groundSpeed, c.speed);
    EXPECT_EQ(state.nodeKind, c.nodeKind);
    EXPECT_DOUBLE_EQ(state.segmentDuration, 1200.0 / static_cast<double>(c.speed) + 0.5);
  }
}

TEST_F(DepartureTest, RestartMidNodeIsPlacedAtTheNodesOwnSpeed) {
  // 150 ft at 15 ft/s (0-10 s), then 400 ft at 40 ft/s (10-20 s).
  paths.add({"KDDD", 'D', 4, {{0, 45.0, 150.0}, {22, 135.0, 400.0}}}, testOrigin(), host);
  ASSERT_EQ(start(paths, 15), 1);
  const HostPosition placed = positionOf(lastCall("HostSetPosition"));
  // The first node takes 150 / 15 = 10 s, leaving 5 s at 40 ft/s: 200 ft into the second node. The
  // half second added to stepped segments plays no part in this placement.
  EXPECT_NEAR(distanceFeet(endOfNode(paths.path(0), 0), placed), 5 * 40.0, 0.01);
  EXPECT_DOUBLE_EQ(placed.altitude, kBaseAltitude + 10.0);
  EXPECT_NEAR(lastCall("HostSetOrientation").values[1], 135.0 * kRadiansPerDegree, 1e-12);
  EXPECT_EQ(state.segmentIndex, 1);
  EXPECT_EQ(state.nodeKind, 22);
  step(15);
  // Time used by the nodes before the current one, not the 15 s since the start.
  EXPECT_DOUBLE_EQ(state.accumulatedTime, 10.0);
  EXPECT_EQ(lastCall("HostSetSpeed").values[0], 40.0);
}

// A start at or after the end of the path (T = 100 s here) is placed on the
// climb-out and does not run.
struct ClimbCase {
  char letter;
  std::uint32_t e;
  double feetBeyondEnd;
  // Climb rate times seconds past the end: 33.33333 ft/s for 'D' and 25 ft/s for 'd', so 60 s
  // gives about 2000 ft and 1500 ft.
  double heightAboveBase;
  // Radians, negative while climbing: minus the arc tangent of climb rate over ground speed, for
  // 'd' -atan(25 / 168.805556) = -0.14703.
  double pitch;
};

TEST_F(DepartureTest, StartAfterThePathIsPlacedOnTheClimbOut) {
  const ClimbCase cases[] = {
      {'D', 160, 60 * 168.805556, 60 * 33.33333, -0.1949577},  // 10128.33 ft, 1999.9998 ft
      {'d', 160, 60 * 168.805556, 1500.0, -0.14703065},
      {'D', 100, 0.0, 0.0, -0.1949577},  // at the end exactly, without the model height
  };
  for (const ClimbCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.letter << " e = " << c.e);
    TaxiPathList own;
    // 900 ft at 15 ft/s and 1600 ft at 40 ft/s: 60 s + 40 s.
    own.add({"KDDD", c.letter, 4, {{0, 60.0, 900.0}, {22, 80.0, 1600.0}}}, testOrigin(), host);
    state = freshSequenceState();
    state.pathNumber = 4;
    ASSERT_EQ(start(own, c.e), 0);
    ASSERT_EQ(state.accumulatedTime, 100.0);
    const HostPosition placed = positionOf(lastCall("HostSetPosition"));
    const HostPosition pathEnd = endOfNode(own.path(0), 1);
    // The host offsets at the path end's altitude (1010 ft), which shortens ground
    // distances by h / R = 5e-5: half a foot here.
    EXPECT_NEAR(distanceFeet(pathEnd, placed), c.feetBeyondEnd, 1.0);
    // With no distance flown the bearing from the path end is undefined, so only the cases that
    // moved are checked against the last heading of 80 degrees.
    if (c.feetBeyondEnd > 0.0) {
      const LocalFeet local = localFeet(pathEnd, placed);
      EXPECT_NEAR(std::atan2(local.east, local.north), 80.0 * kRadiansPerDegree, 1e-4);
    }
    EXPECT_NEAR(placed.altitude, kBaseAltitude + c.heightAboveBase, 1e-3);
    const host::HostCall orientation = lastCall("HostSetOrientation");
    EXPECT_DOUBLE_EQ(orientation.values[0], c.pitch);
    EXPECT_NEAR(orientation.values[1], 80.0 * kRadiansPerDegree, 1e-12);
    EXPECT_EQ(static_cast<float>(lastCall("HostSetSpeed").values[0]), kHundredKnots);
  }
}

TEST_F(DepartureTest, SteppedToTheEndClimbsOutWithoutStopping) {
  paths.add({"KDDD", 'd', 4, {{0, 45.0, 150.0}, {0, 100.0, 150.0}}}, testOrigin(), host);
  ASSERT_EQ(start(paths, 0), 1);
  step(0);
  step(11);
  EXPECT_EQ(state.segmentIndex, 1);
  step(21);  // the last segment ends at 10.5 + 10.5 = 21: not yet over
  EXPECT_TRUE(host.calls().empty());
  // The step past the last segment gives the climb-out at once: the
  // aircraft never stands still between the take-off roll and the climb.
  step(22);
  EXPECT_EQ(callNames(), (std::vector<std::string>{"HostGetPosition", "HostSetOrientation", "HostSetSpeed"}));
  const host::HostCall climb = lastCall("HostSetOrientation");
  EXPECT_DOUBLE_EQ(climb.values[0], -0.14703065);
  EXPECT_NEAR(climb.values[1], 100.0 * kRadiansPerDegree, 1e-12);  // the last node's heading
  EXPECT_EQ(static_cast<float>(lastCall("HostSetSpeed").values[0]), kHundredKnots);
  EXPECT_EQ(flight.departureRunning, 0);
  EXPECT_EQ(state.departureFinished, 0);
  // The last node walked keeps its kind.
  EXPECT_EQ(state.nodeKind, 0);

  step(23);
  EXPECT_TRUE(host.calls().empty());
}

TEST_F(DepartureTest, PathChoiceFirstDeparturePathOfAirportAndNumber) {
  const std::vector<NodeShape> nodes = {{0, 10.0, 150.0}};
  const struct {
    const char* name;
    std::vector<PathShape> paths;
    // Index into the case's paths, or -1 when the start must fail. A first match without nodes
    // fails even though a usable path follows it.
    int chosen;
    // 10 ft for a 'D' path and 5 ft for a 'd' path; a failed start also leaves 5, even when the
    // match was a 'D' path without nodes.
    std::uint32_t heightAboveBase;
  } cases[] = {
      {"arrival paths passed over",
       {{"KDDD", 'A', 4, nodes}, {"KDDD", 'a', 4, nodes}, {"KDDD", 'D', 4, nodes}},
       2,
       10},
      {"first in file order", {{"KDDD", 'd', 4, nodes}, {"KDDD", 'D', 4, nodes}}, 0, 5},
      {"other number passed over", {{"KDDD", 'D', 5, nodes}, {"KDDD", 'd', 4, nodes}}, 1, 5},
      {"none", {{"KDDE", 'D', 4, nodes}}, -1, 5},
      {"match without nodes", {{"KDDD", 'D', 4, {}}, {"KDDD", 'D', 4, nodes}}, -1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TaxiPathList own;
    for (const PathShape& shape : c.paths) own.add(shape, testOrigin(), host);
    state = freshSequenceState();
    state.pathNumber = 4;
    const std::uint8_t running = start(own, 0);
    EXPECT_EQ(state.heightAboveBase, c.heightAboveBase);
    if (c.chosen < 0) {
      EXPECT_EQ(running, 0);
      // Without a usable path the flight keeps its latitude but is put far up at speed 0, and
      // later steps leave it alone.
      const HostPosition parked = positionOf(lastCall("HostSetPosition"));
      EXPECT_EQ(parked.latitude, 3600.0);
      EXPECT_EQ(parked.altitude, 50050.0);
      EXPECT_EQ(lastCall("HostSetSpeed").values[0], 0.0);
      step(0);
      EXPECT_TRUE(host.calls().empty());
    } else {
      EXPECT_EQ(running, 1);
      // The state points into the list rather than holding a copy, so the list must outlive the
      // stepping.
      EXPECT_EQ(state.taxiPath, &own.path(static_cast<std::size_t>(c.chosen)));
    }
  }
}

// The host carries a climb-out's pitch through the whole of a second: told
// at each whole second, it is at the climb-out's altitude at every one of
// them and levels off at the ceiling, not above it, wherever in a second the
// level-off lies.
TEST(ClimbOutPitch, TheHostLevelsOffAtTheCeilingNotAbove) {
  constexpr double kBase = 300.2;
  constexpr double kRate = 25.0;
  for (const double ceiling : {3500.0, 3512.5, 3524.9, 4000.0}) {
    SCOPED_TRACE(ceiling);
    double host = kBase;
    for (int tau = 0; tau < 200; ++tau) {
      ASSERT_NEAR(host, climbOutAltitude(kBase, tau, kRate, ceiling), 0.01) << "at " << tau << " s";
      const double pitch = climbOutPitch(kBase, tau, kRate, ceiling, kClimbPitchLower);
      host -= kHundredKnotsFeetPerSecond * std::tan(pitch);
    }
    EXPECT_NEAR(host, ceiling, 0.01);
  }
}

}  // namespace
}  // namespace velmor::test
