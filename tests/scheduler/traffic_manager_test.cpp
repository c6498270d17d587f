// The manager driven in-process by the emulated host: rebuild rule, the nine
// tiles, schedule resolution, placement and the host object lifecycle.
#include "scheduler/traffic_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "behaviour/flight_route.h"
#include "data/angles.h"
#include "emulated_host.h"
#include "flight_model/great_circle.h"
#include "flights/schedule_clock.h"
#include "host_interface/host_function_table.h"
#include "scheduler_world.h"
#include "support/list_walks.h"
#include "support/temp_directory.h"
#include "support/world_files.h"

namespace velmor {
namespace {

using test::airport;
using test::entry;
using test::leg;
using test::plan;
using test::seconds;
using test::tile;

constexpr std::int32_t kReferenceNumber = 4711;
// 250 knots in feet per second, as a 32-bit float.
constexpr float k250Knots = static_cast<float>(250.0 * 6077.0 / 3600.0);

// The user's home tile: 48.5 N, 2.5 E is column 194, row 59.
constexpr double kHomeLatitude = 48.5;
constexpr double kHomeLongitude = 2.5;
constexpr std::uint16_t kHomeColumn = 194;
constexpr std::uint16_t kHomeRow = 59;

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installHostTable(host.functionTable(), kReferenceNumber);
    host.setReferenceNumber(kReferenceNumber);
    host.setUserPosition(host::Waypoint{kHomeLatitude, kHomeLongitude, 3000.0});
  }

  void TearDown() override {
    manager.reset();
    EXPECT_TRUE(host.violations().empty()) << host.violations().front().what;
    resetHostTable();
  }

  void load(const writer::TrafficFileSource& traffic) {
    const test::WorldFiles files = test::writeWorld(directory.path(), traffic, {});
    manager = std::make_unique<TrafficManager>(files.trafficPath.c_str(), files.taxiPathPath.c_str());
  }

  // One rebuild check at `clock` seconds of the day.
  void checkAt(double clock) {
    host.setClock(clock);
    manager->checkForRebuild();
  }

  std::vector<const host::HostCall*> callsNamed(const std::string& name) const {
    std::vector<const host::HostCall*> found;
    for (const host::HostCall& call : host.calls()) {
      if (call.name == name) found.push_back(&call);
    }
    return found;
  }

  std::vector<std::string> registrations() const {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < manager->activeFlights.count; ++i) {
      names.emplace_back(manager->activeFlights[i].registration);
    }
    return names;
  }

  GeoPoint airportAt(const char* icao) const {
    const AirportLookup found =
        findAirport(icao, manager->database.airportIndex.records, manager->database.airportIndex.count);
    EXPECT_EQ(found.status, kAirportFound) << icao;
    return airportPoint(*found.airport);
  }

  test::TempDirectory directory;
  host::EmulatedHost host;
  std::unique_ptr<TrafficManager> manager;
};

// --- clock readings and window ----------------------------------------------

struct PeriodCase {
  std::uint8_t periodHours;
  double clock;
  std::uint32_t expected;
};

TEST_F(ManagerTest, TimeInPeriodKeepsThePeriodItself) {
  const PeriodCase cases[] = {
      {1, 3600, 3600},     {1, 3601, 1},    {1, 0, 0},        {24, 0, 0},         {168, 0, 0},
      {168, 36000, 36000}, {2, 7199, 7199}, {2, 14400, 7200}, {24, 86399, 86399}, {6, 43201, 1},
  };
  for (const PeriodCase& c : cases) {
    ActiveFlight flight{};
    flight.periodHours = c.periodHours;
    host.setClock(c.clock);
    EXPECT_EQ(timeInPeriod(flight), c.expected) << "period " << int(c.periodHours) << " h, clock " << c.clock;
  }
}

struct WindowCase {
  std::uint32_t t, start, end;
  bool inside;
};

TEST(PresenceWindow, PlainWindowHoldsItsStartAndWrappedWindowBothEnds) {
  const WindowCase cases[] = {
      {999, 1000, 5000, false},   {1000, 1000, 5000, true},    {4999, 1000, 5000, true},
      {5000, 1000, 5000, false},  {3000, 80000, 3000, true},   {3001, 80000, 3000, false},
      {80000, 80000, 3000, true}, {79999, 80000, 3000, false}, {0, 80000, 3000, true},
      {86400, 80000, 3000, true},
  };
  for (const WindowCase& c : cases) {
    EXPECT_EQ(insideWindow(c.t, c.start, c.end), c.inside) << c.t << " in " << c.start << "-" << c.end;
  }
}

// --- rebuild rule -------------------------------------------------------------

// One flight present at every clock used below, so that each rebuild shows as
// a position given to the host: a new object's, or the re-placement of the
// object it keeps.
writer::TrafficFileSource alwaysPresentWorld() {
  writer::TrafficFileSource world;
  world.airports = {airport("AAAA", 48.0, 2.0), airport("BBBB", 50.0, 8.0)};
  world.aircraft = {test::aircraft(0, 250, "Liner")};
  world.flightPlans = {plan(1, 0, "F-ALWA", {leg(500, 80000, "BBBB"), leg(80500, 86000, "AAAA")})};
  // Window from 1001 round the end of the period to 999.
  world.tiles = {tile(kHomeColumn + 1, kHomeRow, {entry(1, 1000, 999)})};
  return world;
}

struct RebuildStep {
  double clock;
  double longitude;  // of the user, degrees
  bool rebuilds;
  const char* why;
};

TEST_F(ManagerTest, RebuildsOnTileChangeAndEvery900SecondsEitherWay) {
  load(alwaysPresentWorld());
  const RebuildStep steps[] = {
      {36000, kHomeLongitude, true, "first check always rebuilds"},
      {36899, kHomeLongitude, false, "899 s later"},
      {36900, kHomeLongitude, true, "900 s later"},
      {36001, kHomeLongitude, false, "899 s back"},
      {36000, kHomeLongitude, true, "900 s back"},
      {36000, kHomeLongitude + 0.9375, true, "next tile, same clock"},
      {36001, kHomeLongitude + 0.9375, false, "same tile, a second later"},
      {86000, kHomeLongitude + 0.9375, true, "late evening"},
      {86399, kHomeLongitude + 0.9375, false, "399 s before midnight"},
      {0, kHomeLongitude + 0.9375, true, "midnight: 86399 s back"},
      {899, kHomeLongitude + 0.9375, false, "899 s past midnight"},
  };
  std::size_t placed = 0;
  for (const RebuildStep& step : steps) {
    host.setUserPosition(host::Waypoint{kHomeLatitude, step.longitude, 3000.0});
    checkAt(step.clock);
    const std::size_t now = callsNamed("HostSetPosition").size();
    EXPECT_EQ(now > placed, step.rebuilds) << step.why;
    if (step.rebuilds) {
      EXPECT_EQ(manager->lastRebuildTime, static_cast<std::int32_t>(step.clock)) << step.why;
      EXPECT_EQ(host.liveObjects().size(), 1u) << step.why;
    }
    placed = now;
  }
  EXPECT_EQ(manager->lastTileColumn, kHomeColumn + 1);
  EXPECT_EQ(manager->lastTileRow, kHomeRow);
}

// The checks below set the clock 900 s or more at a time: each is a clock
// jump, after which a rebuild places every flight afresh.
TEST_F(ManagerTest, RebuildDestroysEveryObjectExactlyOnceBeforeCreatingAgain) {
  load(alwaysPresentWorld());
  checkAt(36000);
  checkAt(37000);
  checkAt(38000);
  std::map<std::int64_t, int> destroys;
  for (const host::HostCall* call : callsNamed("HostDestroyObject")) destroys[call->object] += 1;
  ASSERT_EQ(host.objects().size(), 3u);
  EXPECT_EQ(destroys, (std::map<std::int64_t, int>{{0, 1}, {1, 1}}));
  EXPECT_EQ(host.liveObjects().size(), 1u);
}

TEST_F(ManagerTest, RebuiltFlightsStartFreshWhateverTheirPredecessorsDid) {
  load(alwaysPresentWorld());
  checkAt(36000);
  ActiveFlight& before = manager->activeFlights[0];
  before.gearUp = before.needsPush = before.arrivalArmed = before.advanceArmed = before.departureArmed = 0;
  before.arrivalRunning = before.departureRunning = 1;
  manager->sequences[0].groundSpeed = 20.0f;
  manager->sequences[0].segmentIndex = 3;
  checkAt(36900);
  const ActiveFlight& after = manager->activeFlights[0];
  EXPECT_EQ(after.gearUp, 1);
  EXPECT_EQ(after.arrivalArmed, 1);
  EXPECT_EQ(after.advanceArmed, 1);
  EXPECT_EQ(after.departureArmed, 1);
  EXPECT_EQ(after.arrivalRunning, 0);
  EXPECT_EQ(after.departureRunning, 0);
  EXPECT_EQ(after.needsPush, 0);  // cleared by the push at creation
  EXPECT_EQ(manager->sequences[0].groundSpeed, 0.0f);
  EXPECT_EQ(manager->sequences[0].segmentIndex, 0);
  EXPECT_EQ(manager->sequences[0].heightAboveBase, 5u);
}

// --- the nine tiles -----------------------------------------------------------

std::string tileName(int column, int row) { return "C" + std::to_string(column) + "R" + std::to_string(row); }

// A one-leg plan per tile, named after its tile, inside its window from
// 15000 to 16000 but never placed (its airport is not in the index).
writer::TrafficFileSource tileWorld(const std::vector<std::pair<int, int>>& tiles) {
  writer::TrafficFileSource world = test::worldWithAirport();
  std::uint32_t id = 1;
  for (const auto& [column, row] : tiles) {
    world.flightPlans.push_back(plan(id, 0, tileName(column, row), {leg(10000, 20000, "AAAA")}));
    world.tiles.push_back(
        tile(static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row), {entry(id, 15000, 16000)}));
    ++id;
  }
  return world;
}

TEST_F(ManagerTest, ActivatesTheNineTilesColumnByColumn) {
  // In file order the tiles are shuffled, a far tile is added, and a second
  // record with the home key comes last: it is never used.
  const int c = kHomeColumn, r = kHomeRow;
  writer::TrafficFileSource world = tileWorld({{c + 1, r + 1},
                                               {c, r},
                                               {c - 1, r},
                                               {c + 2, r},
                                               {c - 1, r - 1},
                                               {c + 1, r - 1},
                                               {c, r + 1},
                                               {c - 1, r + 1},
                                               {c, r - 1},
                                               {c + 1, r},
                                               {c, r}});
  load(world);
  checkAt(15500);
  EXPECT_EQ(registrations(),
            (std::vector<std::string>{tileName(c - 1, r - 1), tileName(c - 1, r), tileName(c - 1, r + 1),
                                      tileName(c, r - 1), tileName(c, r), tileName(c, r + 1),
                                      tileName(c + 1, r - 1), tileName(c + 1, r), tileName(c + 1, r + 1)}));
  EXPECT_EQ(manager->sequenceCount, manager->activeFlights.count);
  EXPECT_TRUE(callsNamed("HostCreateObject").empty());
}

// The columns go round the earth: column 383 lies west of column 0, and is
// activated first, as the column west of the user's always is.
TEST_F(ManagerTest, TheRegionTakesTheTrafficAcrossTheAntimeridian) {
  load(tileWorld({{383, 100}, {0, 100}, {1, 100}, {382, 100}, {2, 100}}));
  const struct {
    double longitude;
    std::uint16_t column;
    std::vector<std::string> shown;
  } cases[] = {
      {-179.5, 0, {tileName(383, 100), tileName(0, 100), tileName(1, 100)}},
      {179.5, 383, {tileName(382, 100), tileName(383, 100), tileName(0, 100)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longitude);
    host.setUserPosition(host::Waypoint{90.0 - 100.5 * 0.703125, c.longitude, 3000.0});
    checkAt(15500);
    EXPECT_EQ(manager->lastTileColumn, c.column);
    EXPECT_EQ(registrations(), c.shown);
  }
}

TEST_F(ManagerTest, EmptyWorldMakesOnlyTheUserAndClockReadings) {
  load(writer::TrafficFileSource{});
  host.clearCalls();
  checkAt(1000);
  checkAt(5000);
  for (const host::HostCall& call : host.calls()) {
    EXPECT_TRUE(call.name == "HostGetUserObject" || call.name == "HostGetPosition" ||
                call.name == "HostGetTimeOfDay")
        << call.name;
  }
  EXPECT_EQ(manager->activeFlights.count, 0);
  EXPECT_EQ(manager->sequences, nullptr);
  EXPECT_EQ(manager->sequenceCount, 0);
}

// --- schedule resolution ------------------------------------------------------

// The example loop: 22:00-23:30 to EGLL, 23:50-01:00 to LFPG, 02:00-03:30 to
// EDDF, daily; a one-leg plan; a plan without a period.
writer::TrafficFileSource scheduleWorld() {
  writer::TrafficFileSource world = test::worldWithAirport();
  world.flightPlans = {
      plan(1, 0, "G-LOOP",
           {leg(79200, 84600, "EGLL", 300, 11), leg(85800, 3600, "LFPG", 310, 12),
            leg(7200, 12600, "EDDF", 320, 13)}),
      plan(2, 0, "N-ONE", {leg(36000, 43200, "KJFK", 100, 21)}),
      plan(3, 0, "ABCDEFGH", {leg(36000, 43200, "KJFK")}, /*code=*/9),
  };
  return world;
}

struct ResolutionCase {
  const char* name;
  std::uint32_t planId;
  std::uint32_t start;  // seconds, used as given
  int status;
  bool hasLeg;
  std::uint32_t legDeparture, legArrival;  // written seconds, packed like the file
  const char* departure;
  const char* arrival;
  std::uint16_t legNumber, legAltitude;
  const char* nextArrival;
  std::uint32_t nextDeparture;
  std::uint32_t nextLegNumber;
};

TEST_F(ManagerTest, ResolvesTheLegInFlightAtTheEntryStart) {
  load(scheduleWorld());
  const std::uint32_t afterEgll = seconds(84600) + 1;  // just past the first arrival
  const ResolutionCase cases[] = {
      {"ExampleAfterMidnight", 1, 1800, 0, true, 85800, 3600, "EGLL", "LFPG", 12, 310, "EDDF", 7200, 13},
      {"ExampleBeforeMidnight", 1, 86000, 0, true, 85800, 3600, "EGLL", "LFPG", 12, 310, "EDDF", 7200, 13},
      {"FirstLegDepartsFromLastDestination", 1, 80000, 0, true, 79200, 84600, "EDDF", "EGLL", 11, 300, "LFPG",
       85800, 12},
      {"LastLegIsFollowedByTheFirst", 1, 10000, 0, true, 7200, 12600, "LFPG", "EDDF", 13, 320, "EGLL", 79200,
       11},
      {"OneLegPlanFliesFromAndToItself", 2, 40000, 0, true, 36000, 43200, "KJFK", "KJFK", 21, 100, "KJFK",
       36000, 21},
      {"BetweenLegs", 1, afterEgll, 0, false, 0, 0, "", "", 0, 0, "", 0, 0},
      {"MissingPlan", 99, 40000, 1, false, 0, 0, "", "", 0, 0, "", 0, 0},
  };
  for (const ResolutionCase& c : cases) {
    SCOPED_TRACE(c.name);
    ActiveFlight flight{};
    EXPECT_EQ(manager->resolveCurrentLeg(flight, c.planId, c.start), c.status);
    EXPECT_EQ(flight.hasCurrentLeg != 0, c.hasLeg);
    if (!c.hasLeg) continue;
    EXPECT_EQ(flight.legDeparture, seconds(c.legDeparture));
    EXPECT_EQ(flight.legArrival, seconds(c.legArrival));
    EXPECT_STREQ(flight.departureIcao, c.departure);
    EXPECT_STREQ(flight.arrivalIcao, c.arrival);
    EXPECT_EQ(flight.legNumber, c.legNumber);
    EXPECT_EQ(flight.legAltitude, c.legAltitude);
    EXPECT_STREQ(flight.nextArrivalIcao, c.nextArrival);
    EXPECT_EQ(flight.nextDeparture, seconds(c.nextDeparture));
    EXPECT_EQ(flight.nextLegNumber, c.nextLegNumber);
    EXPECT_EQ(flight.periodHours, 24);
  }
}

TEST_F(ManagerTest, LegBoundsAreStrict) {
  load(scheduleWorld());
  const std::uint32_t departure = seconds(79200);
  const std::uint32_t arrival = seconds(84600);
  const struct {
    std::uint32_t start;
    bool matches;
  } cases[] = {{departure, false}, {departure + 1, true}, {arrival - 1, true}, {arrival, false}};
  for (const auto& c : cases) {
    ActiveFlight flight{};
    manager->resolveCurrentLeg(flight, 1, c.start);
    EXPECT_EQ(flight.hasCurrentLeg != 0, c.matches) << c.start;
  }
}

TEST_F(ManagerTest, PlanFieldsAndAPlanWithoutPeriod) {
  load(scheduleWorld());
  ActiveFlight flight{};
  EXPECT_EQ(manager->resolveCurrentLeg(flight, 3, 40000), 0);
  EXPECT_STREQ(flight.registration, "ABCDEFGH");  // eight characters held whole
  EXPECT_EQ(flight.periodHours, 0);
  EXPECT_EQ(flight.aircraftTypeId, 1u);  // the file's 0, plus 1
}

// --- placement ----------------------------------------------------------------

// AAAA (48 N, 2 E) to BBBB (50 N, 8 E) 08:00-09:30, back 10:30-12:00; the
// tile entry covers 08:03-14:00.
constexpr std::uint32_t kOutbound = 28800, kOutboundArrival = 34200, kInbound = 37800;

writer::TrafficFileSource placementWorld(std::uint16_t planType = 0) {
  writer::TrafficFileSource world;
  world.airports = {airport("AAAA", 48.0, 2.0, 100), airport("BBBB", 50.0, 8.0, 200)};
  world.aircraft = {test::aircraft(0, 250, "Liner 250"), test::aircraft(0, 100, "Shadowed duplicate")};
  world.flightPlans = {
      plan(1, planType, "F-GHJK",
           {leg(kOutbound, kOutboundArrival, "BBBB", 350, 7), leg(kInbound, 43200, "AAAA", 330, 8)})};
  world.tiles = {tile(kHomeColumn, kHomeRow, {entry(1, 29000, 50400)})};
  return world;
}

TEST_F(ManagerTest, PlacesAnEnRouteFlightAlongItsGreatCircle) {
  load(placementWorld());
  const std::uint32_t departure = seconds(kOutbound);
  checkAt(departure + 900 + 600);  // ten minutes of cruise: 250 kt give 41.67 nm
  ASSERT_EQ(host.liveObjects().size(), 1u);
  const host::HostObject& object = *host.liveObjects().front();
  EXPECT_EQ(object.title, "Liner 250");  // the first type of the id in file order
  EXPECT_EQ(object.name, "F-GHJK");
  EXPECT_TRUE(object.initialised);
  EXPECT_FLOAT_EQ(object.speed, k250Knots);
  EXPECT_DOUBLE_EQ(object.position.altitude, 35000.0);

  const GeoPoint from = airportAt("AAAA");
  const DistanceAndCourse route = computeDistanceAndCourse(from, airportAt("BBBB"));
  const GeoPoint placed{object.position.latitude / 3600.0 * kPi / 180.0,
                        (object.position.longitude - 1296000.0) / 3600.0 * kPi / 180.0};
  const DistanceAndCourse flown = computeDistanceAndCourse(from, placed);
  EXPECT_NEAR(flown.distance, 600.0 * k250Knots / 6077.0, 1e-6);
  EXPECT_NEAR(flown.course, route.course, 1e-6);
  // The heading of the great circle where the flight is placed, not the
  // route's initial course: the host flies the object straight on from there.
  EXPECT_NEAR(object.orientation.heading, computeDistanceAndCourse(placed, airportAt("BBBB")).course, 1e-6);
  EXPECT_GT(std::fabs(object.orientation.heading - route.course), 1e-3);
  EXPECT_DOUBLE_EQ(object.orientation.pitch, 0.0);
  EXPECT_DOUBLE_EQ(object.orientation.bank, 0.0);

  const ActiveFlight& flight = manager->activeFlights[0];
  EXPECT_NEAR(flight.departureElevation, 100 * 3.280839895 - 16.5, 1e-9);
  EXPECT_NEAR(flight.arrivalElevation, 200 * 3.280839895 - 16.5, 1e-9);
  EXPECT_EQ(flight.needsPush, 0);
  EXPECT_EQ(manager->sequenceCount, 1);
  EXPECT_EQ(manager->sequences[0].heightAboveBase, 5u);
  EXPECT_EQ(manager->sequences[0].arrivalFirstStep, 1);

  // Registration as both texts, then position, orientation and speed.
  std::vector<std::string> order;
  for (const host::HostCall& call : host.calls()) {
    if (call.object == object.id) order.push_back(call.name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"HostCreateObject", "HostInitObject", "HostSetObjectName",
                                             "HostSetPosition", "HostSetOrientation", "HostSetSpeed"}));
}

TEST_F(ManagerTest, FlightWhoseLegHasEndedIsShownOnItsFollowingLeg) {
  load(placementWorld());
  const struct {
    const char* name;
    std::uint32_t clock;
    double distanceFromBbbb;  // nautical miles
  } cases[] = {
      {"WaitingAtTheArrivalAirport", seconds(kInbound) - 1800, 0.0},
      {"DepartingFromIt", seconds(kInbound) + 900, 0.0},
      {"OnTheWayBack", seconds(kInbound) + 900 + 600, 600.0 * k250Knots / 6077.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    checkAt(c.clock);
    ASSERT_EQ(host.liveObjects().size(), 1u);
    const host::HostObject& object = *host.liveObjects().front();
    const GeoPoint placed{object.position.latitude / 3600.0 * kPi / 180.0,
                          (object.position.longitude - 1296000.0) / 3600.0 * kPi / 180.0};
    EXPECT_NEAR(computeDistanceAndCourse(airportAt("BBBB"), placed).distance, c.distanceFromBbbb, 1e-6);
    if (c.distanceFromBbbb > 0.0) {
      EXPECT_NEAR(object.orientation.heading, computeDistanceAndCourse(placed, airportAt("AAAA")).course,
                  1e-6);
    } else {
      EXPECT_DOUBLE_EQ(object.orientation.heading,
                       computeDistanceAndCourse(airportAt("BBBB"), airportAt("AAAA")).course);
    }
    EXPECT_DOUBLE_EQ(object.position.altitude, 33000.0);

    // The record reads its current leg again; the route stays the following one.
    const ActiveFlight& flight = manager->activeFlights[0];
    EXPECT_STREQ(flight.departureIcao, "AAAA");
    EXPECT_STREQ(flight.arrivalIcao, "BBBB");
    EXPECT_EQ(flight.legDeparture, seconds(kOutbound));
    EXPECT_EQ(flight.legArrival, seconds(kOutboundArrival));
    EXPECT_EQ(flight.legNumber, 7);
    EXPECT_EQ(flight.legAltitude, 350);
    EXPECT_NEAR(flight.departureElevation, 200 * 3.280839895 - 16.5, 1e-9);
    checkAt(0);  // outside the window: the next case starts from a fresh rebuild
  }
}

// A window that wraps past the end of a 2-hour period, looked at after the
// wrap: the current leg (6000 to 500, across the period's end) has arrived,
// so the flight is shown on its following leg, which departs at 6900 of the
// next turn of the period (before the window's start, so one period on): it
// waits at the arrival airport at the following leg's altitude. Taken
// within one period instead, either time would put it some miles along a
// route.
TEST_F(ManagerTest, FollowingLegAcrossTheEndOfThePeriodWaitsAtItsAirport) {
  constexpr std::uint8_t kTwoHours = 1;
  writer::TrafficFileSource world;
  world.airports = {airport("AAAA", 48.0, 2.0), airport("BBBB", 50.0, 8.0)};
  world.aircraft = {test::aircraft(0, 150, "Turboprop 150")};
  world.flightPlans = {plan(
      1, 0, "F-WRAP", {leg(6000, 500, "BBBB", 350, 1, kTwoHours), leg(6900, 5000, "AAAA", 200, 2, kTwoHours)},
      kTwoHours)};
  world.tiles = {tile(kHomeColumn, kHomeRow, {entry(1, 7000, 1500, kTwoHours)})};
  load(world);
  checkAt(1000);
  ASSERT_EQ(host.liveObjects().size(), 1u);
  const host::HostObject& object = *host.liveObjects().front();
  const GeoPoint placed{object.position.latitude / 3600.0 * kPi / 180.0,
                        (object.position.longitude - 1296000.0) / 3600.0 * kPi / 180.0};
  EXPECT_LT(computeDistanceAndCourse(airportAt("BBBB"), placed).distance, 1e-6);
  EXPECT_DOUBLE_EQ(object.position.altitude, 20000.0);
  EXPECT_DOUBLE_EQ(object.orientation.heading,
                   computeDistanceAndCourse(airportAt("BBBB"), airportAt("AAAA")).course);
}

TEST_F(ManagerTest, WindowDecidesWhichRebuildsPlaceTheFlight) {
  load(placementWorld());
  const std::uint32_t start = seconds(29000) + 1, end = seconds(50400);
  const struct {
    std::uint32_t clock;
    bool placed;
  } cases[] = {{start - 1, false}, {start, true}, {end - 1, true}, {end, false}};
  for (const auto& c : cases) {
    checkAt(c.clock);
    EXPECT_EQ(host.liveObjects().size(), c.placed ? 1u : 0u) << c.clock;
    // Outside its window the flight is not even in the table: it would only
    // wait there, unplaced, for the next rebuild.
    EXPECT_EQ(manager->activeFlights.count, c.placed ? 1 : 0) << c.clock;
    checkAt(c.clock + 20000);
  }
}

TEST_F(ManagerTest, UnknownTypeFliesModelNullAtSpeedZeroFromItsDeparture) {
  load(placementWorld(/*planType=*/77));
  checkAt(seconds(kOutbound) + 3600);
  ASSERT_EQ(host.liveObjects().size(), 1u);
  const host::HostObject& object = *host.liveObjects().front();
  EXPECT_EQ(object.title, "NULL");
  EXPECT_EQ(object.speed, 0.0f);
  const GeoPoint from = airportAt("AAAA");
  EXPECT_NEAR(object.position.latitude, from.latitude * 180.0 / kPi * 3600.0, 1e-6);
  EXPECT_NEAR(object.position.longitude, 1296000.0 + from.longitude * 180.0 / kPi * 3600.0, 1e-6);
}

TEST_F(ManagerTest, RefusedObjectLeavesTheFlightWithoutOne) {
  load(placementWorld());
  host.setCreateRefusal([](const std::string&) { return true; });
  checkAt(seconds(kOutbound) + 1000);
  EXPECT_EQ(manager->activeFlights[0].hostHandle, nullptr);
  EXPECT_EQ(callsNamed("HostCreateObject").size(), 1u);
  EXPECT_TRUE(callsNamed("HostInitObject").empty());
  EXPECT_TRUE(callsNamed("HostSetObjectName").empty());
  host.clearCalls();
  manager.reset();
  EXPECT_TRUE(host.calls().empty());
}

TEST_F(ManagerTest, FlightsThatCannotBeRoutedOrTimedAreNotPlaced) {
  writer::TrafficFileSource world = placementWorld();
  // Missing arrival airport, no leg at the entry start, no period (code 9).
  world.flightPlans.push_back(plan(2, 0, "NOWHERE", {leg(28000, 40000, "ZZZZ")}));
  world.flightPlans.push_back(plan(3, 0, "NOLEG", {leg(20000, 25000, "AAAA")}));
  world.flightPlans.push_back(plan(4, 0, "NOPERIOD", {leg(28000, 40000, "BBBB")}, /*code=*/9));
  world.tiles[0].entries.push_back(entry(2, 29000, 50000));
  world.tiles[0].entries.push_back(entry(3, 29000, 50000));
  world.tiles[0].entries.push_back(entry(4, 29000, 50000));
  world.tiles[0].entries.push_back(entry(99, 29000, 50000));  // no such plan
  load(world);
  checkAt(30000);
  // The flights with no leg at their start, no period or no plan are never
  // placed and not kept in the table; the one with a missing airport is.
  EXPECT_EQ(manager->activeFlights.count, 2);
  EXPECT_EQ(manager->sequenceCount, 2);
  const auto created = callsNamed("HostCreateObject");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(host.object(created[0]->object)->name, "F-GHJK");
}

// --- en-route position --------------------------------------------------------

struct EnRouteCase {
  const char* name;
  double clock;
  std::uint32_t legDeparture;
  std::uint32_t legArrival;
  std::uint8_t periodHours;
  float cruiseSpeed;          // ft/s
  double routeDistance;       // nm
  double departureLongitude;  // degrees, on the equator, flying east
  double distance;            // expected nm from the departure
};

TEST_F(ManagerTest, EnRoutePositionFollowsTheClock) {
  const EnRouteCase cases[] = {
      {"AtDeparture", 36000, 36000, 52000, 24, k250Knots, 1000, -10, 0},
      {"StillAtDeparture900sLater", 36900, 36000, 52000, 24, k250Knots, 1000, -10, 0},
      {"FirstSecondOfCruise", 36901, 36000, 52000, 24, k250Knots, 1000, -10, k250Knots / 6077.0},
      {"250KnotsForAnHourIs250Nm", 36000 + 900 + 3600, 36000, 52000, 24, k250Knots, 1000, -10, 250},
      {"PeriodWrap6300s", 3600, 82800, 10000, 24, k250Knots, 1000, -10, 6300.0 * k250Knots / 6077.0},
      {"NotYetDepartedTakenAPeriodLater", 35500, 36000, 52000, 24, k250Knots, 1000, -10, 0},
      // A leg longer than its flight: over the arrival airport until the pattern starts.
      {"FlownPastArrivalStandsOverIt", 36000 + 900 + 3600, 36000, 52000, 24, k250Knots, 200, -10, 200},
      {"StandsOverItUntilTheArrivalTime", 52000, 36000, 52000, 24, k250Knots, 200, -10, 200},
      {"PastTheArrivalTimeWaitsAtDeparture", 52001, 36000, 52000, 24, k250Knots, 1000, -10, 0},
      {"NoSpeedNoDistance", 40000, 36000, 52000, 24, 0.0f, 1000, -10, 0},
      {"EastOfGreenwich", 36000, 36000, 52000, 24, k250Knots, 1000, 10, 0},
      {"HourlyPeriod", 3000, 1000, 3500, 1, k250Knots, 1000, -10, 1100.0 * k250Knots / 6077.0},
  };
  for (const EnRouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ActiveFlight flight{};
    flight.legDeparture = c.legDeparture;
    flight.legArrival = c.legArrival;
    flight.periodHours = c.periodHours;
    flight.cruiseSpeed = c.cruiseSpeed;
    flight.routeDistance = c.routeDistance;
    flight.routeCourse = kPi / 2;
    flight.legAltitude = 240;
    flight.departurePoint = GeoPoint{0.0, c.departureLongitude * kPi / 180.0};
    host.setClock(c.clock);
    computeEnRoutePosition(flight);
    // Along the equator a nautical mile is a minute of longitude.
    EXPECT_NEAR(flight.position.latitude, 0.0, 1e-6);
    EXPECT_NEAR(flight.position.longitude, 1296000.0 + (c.departureLongitude + c.distance / 60.0) * 3600.0,
                1e-3);
    EXPECT_DOUBLE_EQ(flight.position.altitude, 24000.0);
    // East along the equator the great circle's heading is east everywhere,
    // over the arrival airport too.
    EXPECT_NEAR(flight.orientation.heading, kPi / 2, 1e-9);
  }
}

// --- aircraft data ------------------------------------------------------------

TEST_F(ManagerTest, ListWalksAndLookupsAgreeOnModelAndSpeed) {
  writer::TrafficFileSource world = test::worldWithAirport();
  const std::string longTitle(103, 'x');
  world.aircraft = {test::aircraft(4, 250, "First"), test::aircraft(4, 300, "Second"),
                    test::aircraft(5, 120, longTitle), test::aircraft(6, 0, "")};
  load(world);
  const struct {
    std::uint32_t typeId;  // as plans hold it: the file's identifier plus 1
    int status;
    const char* title;
    std::uint16_t knots;
  } cases[] = {{5, 0, "First", 250}, {6, 0, nullptr, 120}, {7, 0, "", 0}, {1, 1, "NULL", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typeId);
    char walked[101];
    std::memset(walked, '#', sizeof(walked));
    EXPECT_EQ(test::findModelTitle(c.typeId, manager->database.aircraftTypes, walked), c.status);
    const std::string expected = c.title != nullptr ? c.title : longTitle.substr(0, 100);
    EXPECT_EQ(std::string(walked), expected);
    const test::CruiseSpeedLookup speed = test::findCruiseSpeed(c.typeId, manager->database.aircraftTypes);
    EXPECT_EQ(speed.status, c.status);
    EXPECT_EQ(speed.knots, c.knots);

    ActiveFlight flight{};
    flight.aircraftTypeId = c.typeId;
    loadModelTitle(flight, manager->database.lookup);
    loadCruiseSpeed(flight, manager->database.lookup);
    EXPECT_EQ(std::string(flight.modelTitle), expected);
    EXPECT_EQ(flight.cruiseSpeed, static_cast<float>(c.knots * 6077.0 / 3600.0));
  }
  EXPECT_FLOAT_EQ(k250Knots, 422.01389f);
}

// --- the speed the host is given ----------------------------------------------

// The host reads the speed during HostSetSpeed and keeps no pointer to it, so
// what the plug-in must get right is the value each call carries; the host
// then moves the object at it without further calls.
TEST_F(ManagerTest, HostMovesAPlacedFlightAtTheCruiseSpeedItWasGiven) {
  load(placementWorld());
  checkAt(seconds(kOutbound) + 900 + 600);
  const std::vector<const host::HostCall*> speeds = callsNamed("HostSetSpeed");
  ASSERT_EQ(speeds.size(), 1u);
  EXPECT_EQ(speeds[0]->values[0], static_cast<double>(k250Knots));
  ASSERT_EQ(host.liveObjects().size(), 1u);
  const host::HostObject placed = *host.liveObjects().front();
  EXPECT_EQ(placed.speed, k250Knots);

  host.clearCalls();
  host.advance(60.0);
  EXPECT_TRUE(host.calls().empty());
  const HostPosition expected = host.rhumbMove(placed.position, placed.orientation.heading, 60.0 * k250Knots);
  const host::HostObject& moved = *host.liveObjects().front();
  EXPECT_DOUBLE_EQ(moved.position.latitude, expected.latitude);
  EXPECT_DOUBLE_EQ(moved.position.longitude, expected.longitude);
  EXPECT_DOUBLE_EQ(moved.position.altitude, placed.position.altitude);
}

// --- unload -------------------------------------------------------------------

TEST_F(ManagerTest, UnloadDestroysEachObjectOnceAndWithoutFlightsCallsNothing) {
  writer::TrafficFileSource world = placementWorld();
  world.tiles.push_back(tile(kHomeColumn - 1, kHomeRow, {entry(1, 29000, 50400), entry(1, 29000, 50400)}));
  load(world);
  checkAt(seconds(kOutbound) + 1000);
  ASSERT_EQ(host.liveObjects().size(), 3u);
  host.clearCalls();
  manager.reset();
  std::map<std::int64_t, int> destroys;
  for (const host::HostCall& call : host.calls()) {
    EXPECT_EQ(call.name, "HostDestroyObject");
    destroys[call.object] += 1;
  }
  EXPECT_EQ(destroys, (std::map<std::int64_t, int>{{0, 1}, {1, 1}, {2, 1}}));
  EXPECT_TRUE(host.liveObjects().empty());

  load(world);
  checkAt(0);  // outside every window: no objects
  host.clearCalls();
  manager.reset();
  EXPECT_TRUE(host.calls().empty());
}

}  // namespace
}  // namespace velmor
