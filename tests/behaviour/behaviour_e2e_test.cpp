// The real plug-in in the emulated host, objects moving between frames: one
// flight watched from its pattern to the climb-out on its next leg, kept by a
// rebuild in every phase of its stay, and restarted after a clock jump.
//
// Frames are half a second of simulated time and the clock starts on a whole
// second, so every whole second the sequences act on is seen by a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "behaviour/behaviour_world.h"
#include "behaviour/local_geometry.h"
#include "data/angles.h"
#include "emulated_host.h"
#include "plugin_session.h"
#include "support/temp_directory.h"
#include "support/world_files.h"

namespace velmor::test {
namespace {

constexpr std::int32_t kReferenceNumber = 2024;
constexpr double kPatternSpeed = 168.805556;  // feet per second
constexpr float kHundredKnots = 168.80556f;

// Arrival path 'A' 7: roll-out east 1600 ft (40 s at 40 ft/s), then taxi
// south 400 ft and west 300 ft (20 s and 15 s at 20 ft/s).
const std::vector<TaxiNode> kArrivalNodes = {{0, 90.0, 1600.0}, {0, 180.0, 400.0}, {0, 270.0, 300.0}};
// Departure path 'D' 7: taxi north 300 ft (20 s at 15 ft/s), fast taxi east
// 800 ft (20 s at 40 ft/s), take-off roll east 4000 ft at 100 knots.
const std::vector<TaxiNode> kDepartureNodes = {{0, 0.0, 300.0}, {22, 90.0, 800.0}, {30, 90.0, 4000.0}};

// KBBB -> KAAA from 300 to 900 (leg 7), back to KBBB from 1500 to 2100.
std::vector<writer::LegSource> returnLoop() {
  return {hourLeg(300, 900, "KAAA", 7), hourLeg(1500, 2100, "KBBB", 8)};
}

class BehaviourEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    arrivalPath = taxiPath("KAAA", 'A', 7, kArrivalNodes, host);
    departurePath = taxiPath("KAAA", 'D', 7, kDepartureNodes, host);
    writeWorld(directory.path(), behaviourWorld(returnLoop(), 400, 3500), {arrivalPath, departurePath});
    host.setTimeRate(1.0);
    host.setFrameRate(2.0);
    host.setClock(850.0);
    host.setUserPosition(host::Waypoint{kAirportLatitude, kAirportLongitude, 3000.0});
    host.setReferenceNumber(kReferenceNumber);
    host.setRecordStates(true);
    std::string error;
    ASSERT_TRUE(session.load(VELMOR_PLUGIN_PATH, directory.path().string(), host, kReferenceNumber, &error))
        << error;
  }

  void TearDown() override {
    session.unload();
    for (const host::HostViolation& violation : host.violations()) ADD_FAILURE() << violation.what;
  }

  void runUntil(double clock) {
    while (host.clock() < clock) session.frame();
  }

  // The flight as the host had it when the frame at `clock` began.
  host::EmulatedHost::ObjectSnapshot snapshotAt(double clock) const {
    for (const auto& snapshot : host.snapshots()) {
      if (snapshot.clock == clock) return snapshot;
    }
    ADD_FAILURE() << "no snapshot at " << clock;
    return host::EmulatedHost::ObjectSnapshot{};
  }

  // Snapshots with from < clock < to.
  std::vector<host::EmulatedHost::ObjectSnapshot> snapshotsBetween(double from, double to) const {
    std::vector<host::EmulatedHost::ObjectSnapshot> found;
    for (const auto& snapshot : host.snapshots()) {
      if (snapshot.clock > from && snapshot.clock < to) found.push_back(snapshot);
    }
    return found;
  }

  // Calls of `name` made to a traffic object in frames from `from` to `to`.
  std::vector<host::HostCall> callsBetween(const std::string& name, double from, double to) const {
    std::vector<host::HostCall> found;
    for (const host::HostCall& call : host.calls()) {
      if (call.name == name && call.object >= 0 && call.clock >= from && call.clock < to) {
        found.push_back(call);
      }
    }
    return found;
  }

  static HostPosition nodeStart(const writer::TaxiPathSource& path, std::size_t node) {
    if (node == 0) return HostPosition{path.originLatitude, path.originLongitude, 0.0};
    return HostPosition{path.nodes[node - 1].endLatitude, path.nodes[node - 1].endLongitude, 0.0};
  }

  TempDirectory directory;
  host::EmulatedHost host;
  host::PluginSession session;
  writer::TaxiPathSource arrivalPath;
  writer::TaxiPathSource departurePath;
};

HostPosition positionOf(const host::HostCall& call) {
  return HostPosition{call.values[0], call.values[1], call.values[2]};
}

// Each segment switch comes 0.5 s (the margin) to 1.5 s (the wait for the next
// whole second) after the node's nominal end, and the host carries the flight
// on at the old speed until then; the next segment starts from where the host
// has it. A flight stepped along a path thus strays from the nominal nodes by
// at most 1.5 s x (speed before + speed after) per switch passed.
double switchAllowance(double speedBefore, double speedAfter) { return 1.5 * (speedBefore + speedAfter); }

TEST_F(BehaviourEndToEnd, ArrivingFlightFromPatternToClimbOut) {
  const HostPosition touchdown = nodeStart(arrivalPath, 0);
  const double base = kAirportBaseFeet;
  runUntil(2401.0);
  ASSERT_FALSE(host.snapshots().empty());

  // The pattern starts abeam the touchdown point, 2.5 nm to the right of the
  // eastward landing direction, 7000 ft up.
  const std::vector<host::HostCall> start = callsBetween("HostSetPosition", 900.0, 900.5);
  ASSERT_EQ(start.size(), 1u);
  const LocalFeet abeam = localFeet(touchdown, positionOf(start[0]));
  EXPECT_NEAR(abeam.east, 0.0, 5.0);
  EXPECT_NEAR(abeam.north, -15192.5, 5.0);
  EXPECT_NEAR(start[0].values[2], base + 7000.0, 0.01);

  // Downwind west 2.5 nm to the right, base north, final east on the landing line.
  for (const auto& s : snapshotsBetween(900.0, 1080.0)) {
    const LocalFeet at = localFeet(touchdown, s.position);
    EXPECT_NEAR(at.north, -15192.5, 5.0) << "downwind at " << s.clock;
    EXPECT_NEAR(at.east, -(s.clock - 900.0) * kPatternSpeed, 5.0) << "downwind at " << s.clock;
    EXPECT_NEAR(s.position.altitude, base + 7000.0 - 16.66666 * (s.clock - 900.0), 0.5);
    EXPECT_NEAR(s.orientation.heading, -kPi / 2, 1e-9);
  }
  for (const auto& s : snapshotsBetween(1080.0, 1170.0)) {
    EXPECT_NEAR(localFeet(touchdown, s.position).east, -30385.0, 5.0) << "base at " << s.clock;
    EXPECT_NEAR(s.orientation.heading, 0.0, 1e-9);
  }
  for (const auto& s : snapshotsBetween(1170.0, 1350.0)) {
    EXPECT_NEAR(localFeet(touchdown, s.position).north, 0.0, 5.0) << "final at " << s.clock;
    EXPECT_NEAR(s.orientation.heading, kPi / 2, 1e-3);
  }

  // Touchdown: the host's own flight ends within a few feet of the path's
  // origin at model height, and the plug-in puts it there.
  const auto landing = snapshotAt(1350.0);
  EXPECT_LT(distanceFeet(landing.position, touchdown), 5.0);
  EXPECT_NEAR(landing.position.altitude, base + 10.0, 2.0);
  const std::vector<host::HostCall> landed = callsBetween("HostSetPosition", 1350.0, 1350.5);
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_LT(distanceFeet(positionOf(landed[0]), touchdown), 0.01);
  EXPECT_DOUBLE_EQ(landed[0].values[2], base + 10.0);

  // Taxi-in: one position per later node, near its start, on its heading.
  const std::vector<host::HostCall> switches = callsBetween("HostSetPosition", 1350.5, 1500.0);
  ASSERT_EQ(switches.size(), kArrivalNodes.size() - 1);
  const double arrivalSpeeds[] = {40.0, 20.0, 20.0};
  double allowance = 0.0;
  for (std::size_t node = 1; node < kArrivalNodes.size(); ++node) {
    allowance += switchAllowance(arrivalSpeeds[node - 1], arrivalSpeeds[node]);
    const host::HostCall& call = switches[node - 1];
    EXPECT_LT(distanceFeet(positionOf(call), nodeStart(arrivalPath, node)), allowance) << "node " << node;
    const auto moving = snapshotAt(call.clock + 0.5);
    EXPECT_NEAR(moving.orientation.heading, kArrivalNodes[node].headingDegrees * kRadiansPerDegree, 1e-9);
    EXPECT_EQ(moving.speed, 20.0f);
  }
  // Stopped at the end of the path.
  const std::vector<host::HostCall> speeds = callsBetween("HostSetSpeed", 1350.5, 1500.0);
  ASSERT_FALSE(speeds.empty());
  EXPECT_EQ(speeds.back().values[0], 0.0);
  const auto standing = snapshotAt(1499.5);
  EXPECT_EQ(standing.speed, 0.0f);
  EXPECT_LT(distanceFeet(standing.position, nodeStart(arrivalPath, kArrivalNodes.size())),
            allowance + 1.5 * 20.0);

  // Taxi-out from the departure path's origin, node by node.
  const std::vector<host::HostCall> taxiOut = callsBetween("HostSetPosition", 1500.0, 1600.0);
  ASSERT_EQ(taxiOut.size(), 1 + kDepartureNodes.size());  // start, first step, two switches
  EXPECT_LT(distanceFeet(positionOf(taxiOut[0]), nodeStart(departurePath, 0)), 0.01);
  EXPECT_DOUBLE_EQ(taxiOut[0].values[2], base + 10.0);
  const double departureSpeeds[] = {15.0, 40.0, kHundredKnots};
  allowance = 0.0;
  for (std::size_t node = 1; node < kDepartureNodes.size(); ++node) {
    allowance += switchAllowance(departureSpeeds[node - 1], departureSpeeds[node]);
    const host::HostCall& call = taxiOut[node + 1];
    EXPECT_LT(distanceFeet(positionOf(call), nodeStart(departurePath, node)), allowance) << "node " << node;
    const auto moving = snapshotAt(call.clock + 0.5);
    EXPECT_NEAR(moving.orientation.heading, kDepartureNodes[node].headingDegrees * kRadiansPerDegree, 1e-9);
    EXPECT_EQ(moving.speed, static_cast<float>(departureSpeeds[node]));
  }

  // Climb-out straight ahead along the last node's heading, at 100 knots.
  const HostPosition pathEnd = nodeStart(departurePath, kDepartureNodes.size());
  std::vector<host::EmulatedHost::ObjectSnapshot> climb;
  for (const auto& s : snapshotsBetween(1500.0, 1700.0)) {
    if (s.orientation.pitch < 0.0) climb.push_back(s);
  }
  ASSERT_GT(climb.size(), 60u);
  for (const auto& s : climb) {
    EXPECT_NEAR(s.orientation.heading, kPi / 2, 1e-9);
    EXPECT_DOUBLE_EQ(s.orientation.pitch, -0.1949577);
    EXPECT_EQ(s.speed, kHundredKnots);
    const LocalFeet at = localFeet(pathEnd, s.position);
    EXPECT_NEAR(at.north, 0.0, allowance) << s.clock;
    EXPECT_GT(at.east, 0.0) << s.clock;
  }
  const double climbed = climb.back().position.altitude - climb.front().position.altitude;
  EXPECT_NEAR(climbed / (climb.back().clock - climb.front().clock), 33.33333, 0.01);

  // 900 s after the departure the flight moves on: east to KBBB at cruise speed.
  const std::vector<host::HostCall> advance = callsBetween("HostSetOrientation", 2400.0, 2400.5);
  ASSERT_EQ(advance.size(), 1u);
  EXPECT_NEAR(advance[0].values[1], kPi / 2, 1e-3);
  EXPECT_NEAR(snapshotAt(2400.5).speed, 250.0 * 6077.0 / 3600.0, 0.01);
}

// A rebuild in each phase of the flight's stay (the user crosses into the next
// tile column and back in turn; the flight's tile stays in view): the flight
// keeps its object and goes on with its sequence. Only an en-route flight is
// placed again, from the clock.
struct KeptCase {
  const char* phase;  // as flightPhaseName gives it
  double clock;
  bool placedAgain;
};

TEST_F(BehaviourEndToEnd, RebuildInEachPhaseKeepsTheObjectAndItsSequence) {
  const KeptCase cases[] = {
      {"en-route", 880.0, true},   {"pattern", 1000.0, false},   {"pattern", 1300.0, false},
      {"taxi-in", 1360.0, false},  {"taxi-in", 1400.0, false},   {"parked", 1470.0, false},
      {"taxi-out", 1530.0, false}, {"climb-out", 1600.0, false}, {"next-leg", 2450.0, true},
  };
  double userLongitude = kAirportLongitude;
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(std::string(c.phase) + " at " + std::to_string(c.clock));
    runUntil(c.clock);
    const auto before = snapshotAt(c.clock);
    userLongitude = userLongitude == kAirportLongitude ? kAirportLongitude + 0.4 : kAirportLongitude;
    host.setUserPosition(host::Waypoint{kAirportLatitude, userLongitude, 3000.0});
    session.frame();
    EXPECT_TRUE(callsBetween("HostCreateObject", c.clock, c.clock + 0.5).empty());
    EXPECT_TRUE(callsBetween("HostDestroyObject", c.clock, c.clock + 0.5).empty());
    EXPECT_TRUE(callsBetween("HostSetObjectName", c.clock, c.clock + 0.5).empty());
    EXPECT_EQ(callsBetween("HostSetPosition", c.clock, c.clock + 0.5).size(), c.placedAgain ? 1u : 0u);
    if (!c.placedAgain) {
      const auto after = snapshotAt(c.clock + 0.5);
      EXPECT_EQ(after.orientation.heading, before.orientation.heading);
      EXPECT_EQ(after.speed, before.speed);
    }
  }
  // One object from the first frame to the last.
  EXPECT_EQ(host.objects().size(), 1u);
}

// After the clock was set (here two seconds back), a rebuild carries nothing
// over: the flight is placed afresh, and its sequence's restart puts it where
// the host had it when that second began.
struct RestartCase {
  const char* phase;
  double clock;
  double feet;          // ground tolerance
  double altitudeFeet;  // height tolerance
};

TEST_F(BehaviourEndToEnd, RestartAfterAClockJumpContinuesWhereTheFlightWas) {
  // Pattern and roll-out are timed without margins on both sides: the host's
  // rhumb-line flight and the plug-in's local offsets agree within a few feet
  // over 5 nm here. Taxiing flights stray by the switch allowance; the
  // climb-out also lags by the one frame the flight stands between its last
  // segment and the climb, and starts from model height, not the base.
  const double taxiIn = switchAllowance(40.0, 20.0);
  const double taxiOut = switchAllowance(15.0, 40.0);
  const double climbLag = 3 * 1.5 + 0.5;  // three switches and the standing frame, seconds
  const RestartCase cases[] = {
      {"pattern (downwind)", 1000.0, 5.0, 0.5},
      // The turn onto final aims at model height over the touchdown point, a
      // restart descends to the base itself: up to the 10 ft model height apart.
      {"pattern (final)", 1300.0, 5.0, 10.0},
      {"roll-out", 1360.0, 5.0, 0.01},
      {"taxi-in", 1400.0, taxiIn, 0.01},
      {"taxi-out", 1530.0, taxiOut, 0.01},
      {"climb-out", 1600.0, climbLag * kPatternSpeed, climbLag * 33.33333 + 10.0},
  };
  double userLongitude = kAirportLongitude;
  for (const RestartCase& c : cases) {
    SCOPED_TRACE(c.phase);
    runUntil(c.clock);
    const double restartClock = c.clock - 2.0;
    const auto before = snapshotAt(restartClock);
    host.setClock(restartClock);
    userLongitude = userLongitude == kAirportLongitude ? kAirportLongitude + 0.4 : kAirportLongitude;
    host.setUserPosition(host::Waypoint{kAirportLatitude, userLongitude, 3000.0});
    const std::size_t mark = host.calls().size();
    session.frame();
    std::vector<host::HostCall> placed;
    int created = 0;
    for (std::size_t i = mark; i < host.calls().size(); ++i) {
      const host::HostCall& call = host.calls()[i];
      created += call.name == "HostCreateObject" ? 1 : 0;
      if (call.name == "HostSetPosition" && call.object >= 0) placed.push_back(call);
    }
    ASSERT_EQ(created, 1);
    ASSERT_FALSE(placed.empty());
    const HostPosition restarted = positionOf(placed.back());
    EXPECT_LT(distanceFeet(restarted, before.position), c.feet);
    EXPECT_NEAR(restarted.altitude, before.position.altitude, c.altitudeFeet);
    EXPECT_NEAR(host.liveObjects().front()->orientation.heading, before.orientation.heading, 1e-3);
    EXPECT_EQ(host.liveObjects().front()->speed, before.speed);
    // The later snapshots of the same clock belong to the second pass: the
    // next case compares with the first.
    runUntil(c.clock + 0.5);
  }
}

// The calls made to traffic objects from call `from` on, without object ids
// (a fresh start numbers its objects from 0) and without the destruction of
// the objects shown before the jump.
std::vector<std::string> objectCallsFrom(const host::EmulatedHost& host, std::size_t from) {
  std::vector<std::string> calls;
  for (std::size_t i = from; i < host.calls().size(); ++i) {
    const host::HostCall& call = host.calls()[i];
    if (call.object < 0 || call.name == "HostDestroyObject") continue;
    char line[320];
    std::snprintf(line, sizeof line, "%s %s %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g", call.name.c_str(),
                  call.text.c_str(), call.values[0], call.values[1], call.values[2], call.second[0],
                  call.second[1], call.second[2], call.result[0], call.result[1], call.result[2]);
    calls.emplace_back(line);
  }
  return calls;
}

// Flies the behaviour world from `startClock` for a few frames, then (when
// `jump`) sets the clock to `jumpTo` and puts the user at `userLongitude`;
// returns the object calls of the first five frames at the final clock.
std::vector<std::string> framesAfter(const std::filesystem::path& world, double startClock, double jumpTo,
                                     bool jump, double userLongitude) {
  host::EmulatedHost host;
  host.setTimeRate(1.0);
  host.setFrameRate(2.0);
  host.setClock(startClock);
  host.setUserPosition(host::Waypoint{kAirportLatitude, jump ? kAirportLongitude : userLongitude, 3000.0});
  host::PluginSession session;
  std::string error;
  EXPECT_TRUE(session.load(VELMOR_PLUGIN_PATH, world.string(), host, kReferenceNumber, &error)) << error;
  if (jump) {
    for (int i = 0; i < 10; ++i) session.frame();
    host.setClock(jumpTo);
    host.setUserPosition(host::Waypoint{kAirportLatitude, userLongitude, 3000.0});
  }
  const std::size_t mark = host.calls().size();
  for (int i = 0; i < 5; ++i) session.frame();
  std::vector<std::string> calls = objectCallsFrom(host, mark);
  session.unload();
  for (const host::HostViolation& violation : host.violations()) ADD_FAILURE() << violation.what;
  return calls;
}

// A clock set forwards or backwards places the flight as a plug-in started at
// the new time does, in every phase: nothing of before the jump carries over.
// A jump of 900 s or more rebuilds by itself; a smaller one is seen by the
// rebuild the user's next tile makes.
TEST(ClockJump, PlacesTheFlightAsAFreshStartDoesInEachPhase) {
  TempDirectory directory;
  host::EmulatedHost paths;
  writeWorld(
      directory.path(), behaviourWorld(returnLoop(), 400, 3500),
      {taxiPath("KAAA", 'A', 7, kArrivalNodes, paths), taxiPath("KAAA", 'D', 7, kDepartureNodes, paths)});
  struct Case {
    const char* phase;
    double clock;  // seconds of the hour the clock is set to
  };
  const Case cases[] = {{"en route", 880}, {"downwind", 1000}, {"final", 1300},     {"taxi-in", 1400},
                        {"parked", 1470},  {"taxi-out", 1530}, {"climb-out", 1600}, {"next leg", 2450}};
  // Two hours on, so that both jumps stay inside one day; half an hour away
  // the flight is in another phase of the same window.
  constexpr double kDay = 2 * 3600.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    const double to = kDay + c.clock;
    const double home = kAirportLongitude;
    const double nextTile = kAirportLongitude + 0.4;
    const std::vector<std::string> fresh = framesAfter(directory.path(), to, 0.0, false, home);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fresh.front().rfind("HostCreateObject", 0), 0u) << fresh.front();
    EXPECT_EQ(framesAfter(directory.path(), to - 1800.0, to, true, home), fresh) << "half an hour forwards";
    EXPECT_EQ(framesAfter(directory.path(), to + 1800.0, to, true, home), fresh) << "half an hour back";
    const std::vector<std::string> freshNextTile = framesAfter(directory.path(), to, 0.0, false, nextTile);
    EXPECT_EQ(framesAfter(directory.path(), to - 120.0, to, true, nextTile), freshNextTile)
        << "2 min forwards";
    EXPECT_EQ(framesAfter(directory.path(), to + 5.0, to, true, nextTile), freshNextTile) << "5 s back";
  }
}

}  // namespace
}  // namespace velmor::test
