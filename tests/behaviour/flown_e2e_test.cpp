// The real plug-in in the emulated host flying a file marked for the flown
// profile: a flight from a far airport climbs, cruises and descends to its
// pattern's start, joins the downwind and turns the pattern's corners at
// standard rate, with no jump, no stop in the air and no snap; one with
// time to spare holds at the pattern's altitude instead of hovering; one
// placed a few seconds after its arrival starts where its pattern has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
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
constexpr std::uint8_t kTwoHourCode = 1;
constexpr double kCruiseFeetPerSecond = 250.0 * 6077.0 / 3600.0;

// Arrival path 'A' 7 at KAAA, landing east; departure path 'D' 7 east too.
const std::vector<TaxiNode> kArrivalNodes = {{0, 90.0, 1600.0}, {0, 180.0, 400.0}};
const std::vector<TaxiNode> kDepartureNodes = {{0, 0.0, 300.0}, {30, 90.0, 4000.0}};

struct FlownCase {
  const char* name;
  const char* from;       // KFAR (2 degrees east, 120 nm) or KNEA (27 nm north)
  std::uint32_t arrival;  // seconds of the 2-hour period; departure at 3300
  bool holds;             // the schedule leaves more than the lowest speed fills
};

// For the test names and messages (the default prints the struct's padding).
void PrintTo(const FlownCase& c, std::ostream* out) { *out << c.name; }

class FlownEndToEnd : public ::testing::Test {
 protected:
  // Writes the case's world and loads the plug-in on it.
  void start(const FlownCase& c, std::uint32_t windowStart = 4200, double clock = 4300.0) {
    writer::TrafficFileSource world;
    world.profile = FlightProfile::kFlown;
    world.airports = {airport("KAAA", kAirportLatitude, kAirportLongitude, kAirportElevationMetres),
                      airport("KFAR", kAirportLatitude, kAirportLongitude + 2.0, 30),
                      airport("KNEA", kAirportLatitude + 0.45, kAirportLongitude, 30)};
    world.aircraft = {aircraft(0, 250, "Test Airliner")};
    world.flightPlans = {
        plan(1, 0, "VT-FLN",
             {leg(0, 3000, c.from, 200, 7, kTwoHourCode), leg(3300, c.arrival, "KAAA", 200, 7, kTwoHourCode)},
             kTwoHourCode)};
    world.tiles = {tile(kUserColumn, kUserRow, {entry(1, windowStart, 7190, kTwoHourCode)})};
    writeWorld(
        directory.path(), world,
        {taxiPath("KAAA", 'A', 7, kArrivalNodes, host), taxiPath("KAAA", 'D', 7, kDepartureNodes, host)});
    host.setTimeRate(1.0);
    host.setFrameRate(1.0);
    host.setClock(clock);
    host.setUserPosition(host::Waypoint{kAirportLatitude, kAirportLongitude, 3000.0});
    host.setReferenceNumber(kReferenceNumber);
    host.setRecordStates(true);
    std::string error;
    ASSERT_TRUE(session.load(VELMOR_PLUGIN_PATH, directory.path().string(), host, kReferenceNumber, &error))
        << error;
    loaded = true;
  }

  void fliesWithoutJumpStopOrSnap(const FlownCase& c);
  void startsInItsPattern(std::uint32_t arrival);

  void TearDown() override {
    if (!loaded) return;
    session.unload();
    for (const host::HostViolation& violation : host.violations()) ADD_FAILURE() << violation.what;
  }

  void runUntil(double clock) {
    while (host.clock() < clock) session.frame();
  }

  std::size_t callsBetween(const std::string& name, double from, double to) const {
    std::size_t found = 0;
    for (const host::HostCall& call : host.calls()) {
      if (call.name == name && call.object >= 0 && call.clock >= from && call.clock < to) ++found;
    }
    return found;
  }

  TempDirectory directory;
  host::EmulatedHost host;
  host::PluginSession session;
  bool loaded = false;
};

double headingChange(double a, double b) {
  double d = std::fmod(b - a, kTwoPi);
  if (d > kPi) d -= kTwoPi;
  if (d < -kPi) d += kTwoPi;
  return std::fabs(d);
}

void FlownEndToEnd::fliesWithoutJumpStopOrSnap(const FlownCase& c) {
  start(c);
  if (!loaded) return;
  const double arrival = c.arrival;
  runUntil(arrival + 440.0);  // to just before touchdown
  const auto& snapshots = host.snapshots();
  ASSERT_GT(snapshots.size(), 1000u);
  const double base = kAirportBaseFeet;
  double highest = 0.0;
  double lowestSpeed = 1e9;
  double sincePlaced = 0.0;
  for (std::size_t i = 1; i < snapshots.size(); ++i) {
    const auto& a = snapshots[i - 1];
    const auto& b = snapshots[i];
    SCOPED_TRACE("at " + std::to_string(b.clock));
    const double dt = b.clock - a.clock;
    ASSERT_GT(dt, 0.0);
    // Where the host carried it, give or take the join and corner arcs'
    // chords and the pattern's start at a new speed. The rebuilds every
    // 900 s place it again from the clock, as they place every flight en
    // route: within 1 % of the way flown since the last one (the host's
    // ellipsoid against the model's sphere).
    const double reach = std::max<double>(a.speed, b.speed) * dt;
    const bool rebuild = std::fmod(b.clock - 4301.0, 900.0) == 0.0;
    const double slack = rebuild ? 0.01 * sincePlaced : 0.0;
    EXPECT_LT(distanceFeet(a.position, b.position), reach + 60.0 + slack);
    EXPECT_LT(std::fabs(b.position.altitude - a.position.altitude), 40.0 * dt + 1.0 + slack);
    sincePlaced = rebuild ? 0.0 : sincePlaced + reach;
    // Standard rate, with a little room for the host's rhumb lines.
    EXPECT_LT(headingChange(a.orientation.heading, b.orientation.heading), 3.2 * kRadiansPerDegree * dt);
    EXPECT_GT(b.speed, 0.0f);
    highest = std::max(highest, b.position.altitude);
    lowestSpeed = std::min(lowestSpeed, static_cast<double>(b.speed));
  }
  // It reached its cruise altitude on the long leg, and never flew slower
  // than the floor en route (or 100 knots in the pattern).
  if (std::string(c.from) == "KFAR") {
    EXPECT_NEAR(highest, 20000.0, 60.0);
  }
  EXPECT_GE(lowestSpeed, std::min(0.6 * kCruiseFeetPerSecond, 132.0) - 0.01);

  // The pattern starts where the en route left it: 7000 ft above the field,
  // 2.5 nm right of the touchdown point, heading west (seen at the end of
  // its first frame).
  const HostPosition touchdown{taxiOrigin('A').latitude, taxiOrigin('A').longitude, 0.0};
  int seen = 0;
  for (const auto& s : snapshots) {
    if (s.clock != arrival + 1.0) continue;
    ++seen;
    const LocalFeet at = localFeet(touchdown, s.position);
    EXPECT_NEAR(at.north, -15192.5, 60.0);
    EXPECT_NEAR(at.east, 0.0, 200.0);
    EXPECT_NEAR(s.position.altitude, base + 7000.0, 30.0);
    EXPECT_NEAR(headingChange(s.orientation.heading, -kHalfPi), 0.0, 0.06);
  }
  EXPECT_EQ(seen, 1);
  // The host is told something only where the profile changes: between
  // placement and the join, besides the rebuilds, at the tops of climb and
  // descent (the second each lies in, and the next), unless it holds (a turn
  // every second).
  if (!c.holds) {
    std::size_t changes = 0;
    for (const host::HostCall& call : host.calls()) {
      const bool rebuild = std::fmod(call.clock - 4300.0, 900.0) == 0.0;
      changes += call.name == "HostSetOrientation" && call.object >= 0 && call.clock >= 4302.0 &&
                 call.clock < arrival - 240.0 && !rebuild;
    }
    EXPECT_LE(changes, 4u);
  } else {
    EXPECT_GT(callsBetween("HostSetPosition", 4302.0, arrival), 100u);
  }
}

TEST_F(FlownEndToEnd, ClimbsCruisesAndDescendsToThePattern) {
  fliesWithoutJumpStopOrSnap({"climb_cruise_descend", "KFAR", 6300, false});
}

TEST_F(FlownEndToEnd, HoldsBeforeItsPatternWhenEarly) {
  fliesWithoutJumpStopOrSnap({"holds_before_its_pattern", "KNEA", 6300, true});
}

// The host climbs an object at the pitch last given through the whole of a
// second: at every position the plug-in gives it en route (a rebuild, the
// join, a hold) it is already at that altitude, and it levels off at its
// cruise altitude, not above, wherever in a second the top of climb lies.
class FlownAltitudes : public FlownEndToEnd, public ::testing::WithParamInterface<FlownCase> {};

TEST_P(FlownAltitudes, GivesNoAltitudeTheHostHasNotCarriedItTo) {
  const FlownCase& c = GetParam();
  start(c);
  if (!loaded) return;
  runUntil(c.arrival);  // the pattern starts in the next frame
  // The end of the frame before each call: where the host had the object.
  std::map<double, HostPosition> carried;
  double highest = 0.0;
  for (const auto& s : host.snapshots()) {
    carried[s.clock] = s.position;
    highest = std::max(highest, s.position.altitude);
  }
  std::size_t given = 0;
  for (const host::HostCall& call : host.calls()) {
    if (call.name != "HostSetPosition" || call.object < 0 || call.clock >= c.arrival) continue;
    const auto before = carried.find(call.clock);
    if (before == carried.end()) continue;  // the object's first placement
    ++given;
    EXPECT_NEAR(call.values[2], before->second.altitude, 2.0) << "given at " << call.clock;
  }
  EXPECT_GT(given, 0u);
  EXPECT_LT(highest, 20000.0 + 1.0);
}

INSTANTIATE_TEST_SUITE_P(TopsAndHolds, FlownAltitudes,
                         ::testing::Values(FlownCase{"climb_cruise_descend", "KFAR", 6300, false},
                                           FlownCase{"later_arrival", "KFAR", 6420, false},
                                           FlownCase{"holds_before_its_pattern", "KNEA", 6300, true},
                                           FlownCase{"holds_longer", "KNEA", 6555, true}),
                         [](const ::testing::TestParamInfo<FlownCase>& info) { return info.param.name; });

// Placed by a rebuild a few seconds after its arrival, as the user comes
// into its tile then: in the air where the pattern has it from the position
// placement gives the host on, never put on the ground first.
void FlownEndToEnd::startsInItsPattern(std::uint32_t arrival) {
  start({"placed_in_pattern", "KFAR", arrival, false}, 4200, 4300.0);
  if (!loaded) return;
  host.setUserPosition(host::Waypoint{kAirportLatitude + 10.0, kAirportLongitude, 3000.0});
  runUntil(6101.0);
  host.setUserPosition(host::Waypoint{kAirportLatitude, kAirportLongitude, 3000.0});
  runUntil(6200.0);
  const auto& snapshots = host.snapshots();
  ASSERT_GT(snapshots.size(), 20u);
  // Every position the host is given, the one at placement too.
  std::size_t given = 0;
  for (const host::HostCall& call : host.calls()) {
    if (call.name != "HostSetPosition" || call.object < 0 || call.clock < 6101.0) continue;
    ++given;
    SCOPED_TRACE("given at " + std::to_string(call.clock));
    EXPECT_NEAR(call.values[2], kAirportBaseFeet + 7000.0 - 16.66666 * (call.clock - arrival), 60.0);
  }
  EXPECT_GT(given, 0u);
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    const auto& b = snapshots[i];
    SCOPED_TRACE("at " + std::to_string(b.clock));
    // On the downwind, which descends at 1000 ft a minute from 7000 ft.
    const double expected = kAirportBaseFeet + 7000.0 - 16.66666 * (b.clock - arrival);
    EXPECT_NEAR(b.position.altitude, expected, 40.0);
    EXPECT_GT(b.speed, 0.0f);
    if (i == 0) continue;
    const auto& a = snapshots[i - 1];
    const double reach = std::max<double>(a.speed, b.speed) * (b.clock - a.clock);
    EXPECT_LT(distanceFeet(a.position, b.position), reach + 60.0);
  }
}

TEST_F(FlownEndToEnd, PlacedSecondsAfterItsArrivalStartsInItsPattern) { startsInItsPattern(6099); }

TEST_F(FlownEndToEnd, PlacedLateInItsDownwindStartsThere) { startsInItsPattern(6041); }

}  // namespace
}  // namespace velmor::test
