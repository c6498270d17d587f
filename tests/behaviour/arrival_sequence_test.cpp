// The arrival sequence driven directly: start placements for every phase,
// the pattern turns, touchdown, segment switching, holding and path choice.
#include "behaviour/arrival_sequence.h"

#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/sequence_fixture.h"

namespace velmor::test {
namespace {

constexpr double kSpeed = 168.805556;     // feet per second on the pattern
constexpr double kHeadingDegrees = 30.0;  // landing direction h
constexpr float kPatternHostSpeed = 168.80556f;

HostPosition positionOf(const host::HostCall& call) {
  return HostPosition{call.values[0], call.values[1], call.values[2]};
}

class ArrivalTest : public SequenceTest {
 protected:
  // An 'A' path for KAAA number 7: a 400 ft roll-out (10 s at 40 ft/s), then
  // 200 ft and 300 ft of taxi (10 s and 15 s at 20 ft/s).
  ArrivalTest() {
    paths.add({"KAAA", 'A', 7, {{0, kHeadingDegrees, 400.0}, {0, 120.0, 200.0}, {0, 210.0, 300.0}}},
              testOrigin(), host);
    state.pathNumber = 7;
  }

  std::uint8_t start(std::uint32_t secondsAtStart, const char* icao = "KAAA") {
    state.secondsAtStart = secondsAtStart;
    state.sequenceKind = kArrivalSequence;
    HostPosition current{3600.0, kFullCircleArcseconds + 36000.0, 33000.0};
    host.clearCalls();
    const std::uint8_t running = startArrival(state, object, paths.head(), icao, &current, kBaseAltitude);
    flight.arrivalRunning = running;
    return running;
  }

  void step(std::uint32_t e) {
    host.clearCalls();
    state.secondsElapsed = e;
    if (stepArrival(state, object, e) == SequenceStep::kDone) flight.arrivalRunning = 0;
  }
};

// Where the start puts the flight, for each leg of the pattern and the
// touchdown, in feet east and north of the touchdown point. With f the
// landing direction and r the direction to its right: the downwind runs from
// 2.5 nm right of the touchdown point against f, the base from 5 nm back
// toward the landing line, the final along it.
struct PatternCase {
  std::uint32_t e;
  double forwardFeet;  // along f
  double rightFeet;    // along r
  double heightFeet;   // above the base altitude
  double headingDegrees;
  double pitch;
  float speed;
};

TEST_F(ArrivalTest, StartPlacesTheFlightOnThePatternLegOfItsSecond) {
  const double v = kSpeed;
  const PatternCase cases[] = {
      {0, 0.0, 15192.5, 7000.0, kHeadingDegrees - 180.0, 0.09841397, kPatternHostSpeed},
      {179, -179 * v, 15192.5, 7000.0 - 179 * 16.66666, kHeadingDegrees - 180.0, 0.09841397,
       kPatternHostSpeed},
      {180, -30385.0, 15192.5, 7000.0 - 180 * 16.66666, kHeadingDegrees - 90.0, 0.09841397,
       kPatternHostSpeed},
      {269, -30385.0, 15192.5 - 89 * v, 7000.0 - 269 * 16.66666, kHeadingDegrees - 90.0, 0.09841397,
       kPatternHostSpeed},
      {270, -30385.0, 0.0, 2500.0, kHeadingDegrees, 0.08209253, kPatternHostSpeed},
      {449, -30385.0 + 179 * v, 0.0, 2500.0 - 179 * 13.88888, kHeadingDegrees, 0.08209253, kPatternHostSpeed},
      // Touchdown: the path's origin at model height; the speed stays the reset 0
      // until the first step of the same frame.
      {450, 0.0, 0.0, 10.0, kHeadingDegrees, 0.0, 0.0f},
  };
  const double h = kHeadingDegrees * kRadiansPerDegree;
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.e);
    state = freshSequenceState();
    state.pathNumber = 7;
    ASSERT_EQ(start(c.e), 1);
    EXPECT_EQ(callNames(),
              (std::vector<std::string>{"HostSetPosition", "HostSetOrientation", "HostSetSpeed"}));
    const HostPosition placed = positionOf(lastCall("HostSetPosition"));
    const LocalFeet local = localFeet(testOrigin(), placed);
    EXPECT_NEAR(local.east, c.forwardFeet * std::sin(h) + c.rightFeet * std::cos(h), 3.0);
    EXPECT_NEAR(local.north, c.forwardFeet * std::cos(h) - c.rightFeet * std::sin(h), 3.0);
    EXPECT_NEAR(placed.altitude, kBaseAltitude + c.heightFeet, 1e-3);
    const host::HostCall orientation = lastCall("HostSetOrientation");
    EXPECT_DOUBLE_EQ(orientation.values[0], c.pitch);
    // Headings are given as computed, h - pi and h - pi/2 not brought into range.
    EXPECT_NEAR(orientation.values[1], c.headingDegrees * kRadiansPerDegree, 1e-12);
    EXPECT_EQ(orientation.values[2], 0.0);
    EXPECT_EQ(static_cast<float>(lastCall("HostSetSpeed").values[0]), c.speed);
  }
}

TEST_F(ArrivalTest, FlownPatternPlacedOnACornerGivesTheNextLegOnceTheArcEnds) {
  // On either half of either corner's arc: every frame of the arc is
  // placed, then the leg after it gets its own heading and speed once.
  const struct {
    std::uint32_t e;
    std::uint32_t arcEnds;
    double headingDegrees;
  } cases[] = {{170, 195, kHeadingDegrees - 90.0},
               {185, 195, kHeadingDegrees - 90.0},
               {260, 285, kHeadingDegrees},
               {274, 285, kHeadingDegrees}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.e);
    state = freshSequenceState();
    state.pathNumber = 7;
    state.flownPattern = 1;
    ASSERT_EQ(start(c.e), 1);
    for (std::uint32_t e = c.e + 1; e < c.arcEnds; ++e) {
      step(e);
      EXPECT_EQ(countCalls("HostSetPosition"), 1) << "e = " << e;
    }
    step(c.arcEnds);
    EXPECT_EQ(callNames(), (std::vector<std::string>{"HostSetOrientation", "HostSetSpeed"}));
    EXPECT_NEAR(lastCall("HostSetOrientation").values[1], c.headingDegrees * kRadiansPerDegree, 1e-12);
    EXPECT_EQ(static_cast<float>(lastCall("HostSetSpeed").values[0]), kPatternHostSpeed);
    step(c.arcEnds + 1);
    EXPECT_TRUE(host.calls().empty());
  }
}

TEST_F(ArrivalTest, TurnsActOnTheirExactSecondOnly) {
  ASSERT_EQ(start(0), 1);
  const HostPosition origin = testOrigin();
  for (std::uint32_t e : {179u, 181u, 269u, 271u, 449u}) {
    step(e);
    EXPECT_TRUE(host.calls().empty()) << "e = " << e;
  }

  step(180);
  EXPECT_EQ(callNames(), (std::vector<std::string>{"HostSetOrientation", "HostSetSpeed"}));
  const host::HostCall base = lastCall("HostSetOrientation");
  EXPECT_DOUBLE_EQ(base.values[0], 0.09841397);
  EXPECT_NEAR(base.values[1], (kHeadingDegrees - 90.0) * kRadiansPerDegree, 1e-12);
  EXPECT_EQ(static_cast<float>(lastCall("HostSetSpeed").values[0]), kPatternHostSpeed);

  // A second frame within the same second repeats the turn.
  step(180);
  EXPECT_EQ(countCalls("HostSetOrientation"), 1);

  step(270);
  EXPECT_EQ(callNames(), (std::vector<std::string>{"HostGetPosition", "HostOrientationToward",
                                                   "HostSetOrientation", "HostSetSpeed"}));
  // Aimed at the touchdown point at model height, bank zeroed.
  const host::HostCall toward = lastCall("HostOrientationToward");
  EXPECT_DOUBLE_EQ(toward.second[0], origin.latitude);
  EXPECT_DOUBLE_EQ(toward.second[1], origin.longitude);
  EXPECT_DOUBLE_EQ(toward.second[2], kBaseAltitude + 10.0);
  const host::HostCall onFinal = lastCall("HostSetOrientation");
  EXPECT_DOUBLE_EQ(onFinal.values[0], toward.result[0]);
  EXPECT_DOUBLE_EQ(onFinal.values[1], toward.result[1]);
  EXPECT_EQ(onFinal.values[2], 0.0);
  EXPECT_EQ(static_cast<float>(lastCall("HostSetSpeed").values[0]), kPatternHostSpeed);
}

TEST_F(ArrivalTest, TouchdownInItsOwnSecondIsOnTheOriginLaterWhereTheHostHasTheFlight) {
  for (std::uint32_t e : {450u, 451u}) {
    SCOPED_TRACE(e);
    state = freshSequenceState();
    state.pathNumber = 7;
    ASSERT_EQ(start(0), 1);
    host.advance(5.0);  // the host carries the object away from where it was put
    const HostPosition carried = hostObject().position;
    step(e);
    const HostPosition landed = positionOf(lastCall("HostSetPosition"));
    const HostPosition expected = e == 450 ? testOrigin() : carried;
    EXPECT_DOUBLE_EQ(landed.latitude, expected.latitude);
    EXPECT_DOUBLE_EQ(landed.longitude, expected.longitude);
    EXPECT_DOUBLE_EQ(landed.altitude, kBaseAltitude + 10.0);
    EXPECT_EQ(countCalls("HostGetPosition"), e == 450 ? 0 : 1);
    EXPECT_EQ(lastCall("HostSetSpeed").values[0], 40.0);
    EXPECT_NEAR(lastCall("HostSetOrientation").values[1], kHeadingDegrees * kRadiansPerDegree, 1e-12);
    EXPECT_DOUBLE_EQ(state.segmentDuration, 400.0 / 40.0 + 0.5);
    EXPECT_EQ(state.arrivalFirstStep, 0);
  }
}

// A segment is left at the first whole second strictly past its end.
struct SwitchCase {
  double rollOutFeet;
  std::uint32_t e;
  bool switches;
};

TEST_F(ArrivalTest, SegmentSwitchesStrictlyAfterItsSwitchTime) {
  const SwitchCase cases[] = {
      {2000.0, 500, false},  // switch time 450 + 2000 / 40 + 0.5 = 500.5
      {2000.0, 501, true},
      {2020.0, 501, false},  // switch time 501
      {2020.0, 502, true},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rollOutFeet << " ft, e = " << c.e);
    TaxiPathList own;
    own.add({"KAAA", 'A', 7, {{0, kHeadingDegrees, c.rollOutFeet}, {0, 90.0, 300.0}}}, testOrigin(), host);
    state = freshSequenceState();
    state.pathNumber = 7;
    state.secondsAtStart = 0;
    HostPosition current{};
    flight.arrivalRunning = startArrival(state, object, own.head(), "KAAA", &current, kBaseAltitude);
    step(450);
    step(c.e);
    EXPECT_EQ(countCalls("HostSetPosition"), c.switches ? 1 : 0);
    if (c.switches) {
      EXPECT_EQ(state.segmentIndex, 1);
      EXPECT_EQ(lastCall("HostSetSpeed").values[0], 20.0);
      EXPECT_NEAR(lastCall("HostSetOrientation").values[1], 90.0 * kRadiansPerDegree, 1e-12);
      EXPECT_DOUBLE_EQ(state.segmentDuration, 300.0 / 20.0 + 0.5);
      EXPECT_DOUBLE_EQ(state.accumulatedTime, c.rollOutFeet / 40.0 + 0.5);
    }
  }
}

TEST_F(ArrivalTest, OneNodePathRollsOutThenStops) {
  TaxiPathList own;
  own.add({"KAAA", 'A', 7, {{0, kHeadingDegrees, 800.0}}}, testOrigin(), host);
  state.secondsAtStart = 0;
  HostPosition current{};
  flight.arrivalRunning = startArrival(state, object, own.head(), "KAAA", &current, kBaseAltitude);
  step(450);
  EXPECT_EQ(lastCall("HostSetSpeed").values[0], 40.0);
  EXPECT_DOUBLE_EQ(state.segmentDuration, 800.0 / 40.0 + 0.5);  // ends at 470.5
  step(470);
  EXPECT_TRUE(host.calls().empty());
  EXPECT_EQ(flight.arrivalRunning, 1);
  step(471);
  EXPECT_EQ(callNames(), (std::vector<std::string>{"HostGetPosition", "HostSetSpeed"}));
  EXPECT_EQ(lastCall("HostSetSpeed").values[0], 0.0);
  EXPECT_EQ(flight.arrivalRunning, 0);
  // The state keeps the taxi speed, so the model parts stay hidden.
  EXPECT_EQ(state.groundSpeed, 20.0f);
}

// Restarts on the taxi path: the node the flight is on, where on it, and its
// heading. Node times from touchdown: 450-460, 460-470, 470-485.
struct RestartCase {
  std::uint32_t e;
  std::int32_t segmentIndex;
  std::size_t fromNode;  // the flight is `feetAlong` beyond the end of this node (0: origin)
  double feetAlong;
  double headingDegrees;
};

TEST_F(ArrivalTest, RestartOnTheTaxiPathResumesTheNodeOfItsSecond) {
  const RestartCase cases[] = {
      {455, 0, 0, 200.0, kHeadingDegrees},  // halfway down the roll-out at 40 ft/s
      {460, 1, 1, 0.0, 120.0},              // a node's end time: the start of the next node
      {465, 1, 1, 100.0, 120.0},            // taxi at 20 ft/s
      {484, 2, 2, 280.0, 210.0},
  };
  const TaxiPath& path = paths.path(0);
  for (const RestartCase& c : cases) {
    SCOPED_TRACE(c.e);
    state = freshSequenceState();
    state.pathNumber = 7;
    ASSERT_EQ(start(c.e), 1);
    EXPECT_EQ(state.segmentIndex, c.segmentIndex);
    EXPECT_EQ(state.nodeKind, 0);
    const HostPosition nodeStart = c.fromNode == 0 ? testOrigin() : endOfNode(path, c.fromNode - 1);
    const HostPosition placed = positionOf(lastCall("HostSetPosition"));
    // The host offsets at the flight's altitude, which shortens ground distances by 5e-5.
    EXPECT_NEAR(distanceFeet(nodeStart, placed), c.feetAlong, 0.05);
    EXPECT_DOUBLE_EQ(placed.altitude, kBaseAltitude + 10.0);
    EXPECT_NEAR(lastCall("HostSetOrientation").values[1], c.headingDegrees * kRadiansPerDegree, 1e-12);
    EXPECT_EQ(lastCall("HostSetSpeed").values[0], 0.0);  // the reset speed, until the first step

    // The first step, on the same frame, resumes that node with the earlier nodes' time.
    step(c.e);
    EXPECT_EQ(lastCall("HostSetSpeed").values[0], c.segmentIndex == 0 ? 40.0 : 20.0);
    const double earlier[] = {0.0, 10.0, 20.0};
    EXPECT_DOUBLE_EQ(state.accumulatedTime, earlier[c.segmentIndex]);
  }
}

TEST_F(ArrivalTest, RestartPastTheEndStandsAtTheEndThenStops) {
  ASSERT_EQ(start(500), 1);
  const HostPosition placed = positionOf(lastCall("HostSetPosition"));
  EXPECT_NEAR(distanceFeet(placed, endOfNode(paths.path(0), 2)), 0.0, 0.01);
  EXPECT_EQ(state.segmentIndex, 2);
  step(500);  // one frame at the last segment's speed
  EXPECT_EQ(lastCall("HostSetSpeed").values[0], 20.0);
  EXPECT_EQ(flight.arrivalRunning, 1);
  step(501);
  EXPECT_EQ(lastCall("HostSetSpeed").values[0], 0.0);
  EXPECT_EQ(flight.arrivalRunning, 0);
}

// A placement walk that reaches a kind-1 node holds the flight.
TEST_F(ArrivalTest, RestartReachingAHoldingNodeMarksTheState) {
  TaxiPathList own;
  own.add({"KAAA", 'A', 7, {{0, kHeadingDegrees, 400.0}, {1, 90.0, 200.0}, {0, 180.0, 200.0}}}, testOrigin(),
          host);
  const struct {
    std::uint32_t e;
    std::int32_t nodeKind;
  } cases[] = {{455, 0}, {460, 1}, {465, 1}, {475, 1}, {600, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.e);
    state = freshSequenceState();
    state.pathNumber = 7;
    state.secondsAtStart = c.e;
    HostPosition current{};
    EXPECT_EQ(startArrival(state, object, own.head(), "KAAA", &current, kBaseAltitude), 1);
    EXPECT_EQ(state.nodeKind, c.nodeKind);
  }
}

// Which path a flight takes, and the model height it gives.
struct MatchCase {
  const char* name;
  std::vector<PathShape> paths;
  const char* arrivalIcao;
  int chosen;  // index of the path taken, -1 for none
  std::uint32_t heightAboveBase;
};

TEST_F(ArrivalTest, PathChoiceFirstArrivalPathOfAirportAndNumber) {
  const std::vector<NodeShape> nodes = {{0, kHeadingDegrees, 400.0}};
  const MatchCase cases[] = {
      {"upper case", {{"KBBB", 'A', 3, nodes}}, "KBBB", 0, 10},
      {"lower case", {{"KBBB", 'a', 3, nodes}}, "KBBB", 0, 5},
      {"departure paths passed over",
       {{"KBBB", 'D', 3, nodes}, {"KBBB", 'd', 3, nodes}, {"KBBB", 'a', 3, nodes}},
       "KBBB",
       2,
       5},
      {"first in file order", {{"KBBB", 'a', 3, nodes}, {"KBBB", 'A', 3, nodes}}, "KBBB", 0, 5},
      {"other number and airport passed over",
       {{"KBBB", 'A', 4, nodes}, {"KBBC", 'A', 3, nodes}, {"KBBB", 'A', 3, nodes}},
       "KBBB",
       2,
       10},
      {"short code", {{"BB", 'A', 3, nodes}}, "BB", 0, 10},
      {"none", {{"KBBB", 'D', 3, nodes}}, "KBBB", -1, 5},
      // The first match has no nodes: nothing to fly, the flight is parked.
      {"match without nodes", {{"KBBB", 'A', 3, {}}, {"KBBB", 'A', 3, nodes}}, "KBBB", -1, 5},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    TaxiPathList own;
    for (const PathShape& shape : c.paths) own.add(shape, testOrigin(), host);
    state = freshSequenceState();
    state.pathNumber = 3;
    state.secondsAtStart = 0;
    HostPosition current{3600.0, kFullCircleArcseconds + 36000.0, 33000.0};
    host.clearCalls();
    const std::uint8_t running =
        startArrival(state, object, own.head(), c.arrivalIcao, &current, kBaseAltitude);
    EXPECT_EQ(state.heightAboveBase, c.heightAboveBase);
    if (c.chosen < 0) {
      EXPECT_EQ(running, 0);
      EXPECT_EQ(state.taxiPath, nullptr);
      // Out of sight above where the object was, stopped.
      const HostPosition parked = positionOf(lastCall("HostSetPosition"));
      EXPECT_EQ(parked.latitude, 3600.0);
      EXPECT_EQ(parked.longitude, kFullCircleArcseconds + 36000.0);
      EXPECT_EQ(parked.altitude, 50050.0);
      EXPECT_EQ(lastCall("HostSetSpeed").values[0], 0.0);
    } else {
      EXPECT_EQ(running, 1);
      EXPECT_EQ(state.taxiPath, &own.path(static_cast<std::size_t>(c.chosen)));
      EXPECT_EQ(state.pathLetter, own.path(static_cast<std::size_t>(c.chosen)).letter);
    }
  }
}

TEST_F(ArrivalTest, StepWithoutPathDoesNothing) {
  ASSERT_EQ(start(0, "KZZZ"), 0);
  step(450);
  step(180);
  EXPECT_TRUE(host.calls().empty());
}

}  // namespace
}  // namespace velmor::test
