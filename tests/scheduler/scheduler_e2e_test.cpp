// The real plug-in in the emulated host: scheduled traffic appears around the
// user, is rebuilt when the user changes region and every 900 seconds, and is
// gone after the unload. Positions and headings are checked against the
// spherical geodesic of a reference geodesy library.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "data/angles.h"
#include "emulated_host.h"
#include "plugin_session.h"
#include "scheduler_world.h"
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

constexpr std::int32_t kReferenceNumber = 31337;
constexpr double kSphereRadiusNm = 10800.0 / kPi;

struct Airport {
  const char* icao;
  double latitude, longitude;  // degrees
};
constexpr Airport kAaaa{"AAAA", 48.0, 2.0}, kBbbb{"BBBB", 50.0, 8.0}, kCccc{"CCCC", 48.6, 9.0},
    kDddd{"DDDD", 47.0, 10.0};

// Two regions: around 48.5 N 2.5 E (tile 194, 59) a 250-knot liner flies
// AAAA-BBBB, around 48.5 N 8.5 E (tile 201, 59) a 180-knot turboprop CCCC-DDDD.
writer::TrafficFileSource twoRegionWorld() {
  writer::TrafficFileSource world;
  for (const Airport& a : {kAaaa, kBbbb, kCccc, kDddd})
    world.airports.push_back(airport(a.icao, a.latitude, a.longitude));
  world.aircraft = {test::aircraft(0, 250, "Liner 250"), test::aircraft(1, 180, "Turboprop 180")};
  world.flightPlans = {
      plan(1, 0, "F-GHJK", {leg(28800, 34200, "BBBB", 350), leg(37800, 43200, "AAAA", 330)}),
      plan(2, 1, "D-EFGH", {leg(28800, 32400, "DDDD", 180), leg(36000, 39600, "CCCC", 170)}),
  };
  world.tiles = {tile(194, 59, {entry(1, 29000, 50400)}), tile(201, 59, {entry(2, 29000, 50400)})};
  return world;
}

struct Expected {
  const char* title;
  const char* name;
  Airport from, to;
  double knots;
  double cruiseSeconds;  // seconds flown since 900 s after departure
  double altitudeFeet;
};

class SchedulerEndToEnd : public ::testing::Test {
 protected:
  virtual writer::TrafficFileSource world() const { return twoRegionWorld(); }

  void SetUp() override {
    test::writeWorld(directory.path(), world(), {});
    host.setFrameRate(30.0);
    host.setClock(seconds(28800) + 900 + 600);
    host.setUserPosition(host::Waypoint{48.5, 2.5, 3000.0});
    std::string error;
    ASSERT_TRUE(session.load(VELMOR_PLUGIN_PATH, directory.path().string(), host, kReferenceNumber, &error))
        << error;
  }

  // The call of `name` the plug-in made for `object`, the last one.
  const host::HostCall* lastCall(std::int64_t object, const std::string& name) const {
    const host::HostCall* found = nullptr;
    for (const host::HostCall& call : host.calls()) {
      if (call.object == object && call.name == name) found = &call;
    }
    return found;
  }

  std::vector<std::int64_t> createdSince(std::size_t before) const {
    std::vector<std::int64_t> ids;
    for (std::size_t i = before; i < host.calls().size(); ++i) {
      if (host.calls()[i].name == "HostCreateObject") ids.push_back(host.calls()[i].object);
    }
    return ids;
  }

  void expectPlaced(std::int64_t id, const Expected& e) const {
    SCOPED_TRACE(e.name);
    const host::HostObject* object = host.object(id);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->title, e.title);
    EXPECT_EQ(object->name, e.name);
    EXPECT_TRUE(object->initialised);

    const GeographicLib::Geodesic sphere(kSphereRadiusNm, 0.0);
    double routeNm = 0.0, azimuth = 0.0, azimuthAtEnd = 0.0;
    sphere.Inverse(e.from.latitude, e.from.longitude, e.to.latitude, e.to.longitude, routeNm, azimuth,
                   azimuthAtEnd);
    const float feetPerSecond = static_cast<float>(e.knots * 6077.0 / 3600.0);
    // The heading pushed is the great circle's where the flight is placed.
    double latitude = 0.0, longitude = 0.0, heading = 0.0;
    sphere.Direct(e.from.latitude, e.from.longitude, azimuth, e.cruiseSeconds * feetPerSecond / 6077.0,
                  latitude, longitude, heading);

    const host::HostCall* position = lastCall(id, "HostSetPosition");
    ASSERT_NE(position, nullptr);
    EXPECT_NEAR(position->values[0], latitude * 3600.0, 0.05);  // arcseconds: about 1.5 m
    EXPECT_NEAR(position->values[1], 1296000.0 + longitude * 3600.0, 0.05);
    EXPECT_DOUBLE_EQ(position->values[2], e.altitudeFeet);

    const host::HostCall* orientation = lastCall(id, "HostSetOrientation");
    ASSERT_NE(orientation, nullptr);
    EXPECT_EQ(orientation->values[0], 0.0);
    EXPECT_NEAR(orientation->values[1], std::fmod(heading + 360.0, 360.0) * kPi / 180.0, 1e-5);
    EXPECT_EQ(orientation->values[2], 0.0);

    const host::HostCall* speed = lastCall(id, "HostSetSpeed");
    ASSERT_NE(speed, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(speed->values[0]), feetPerSecond);
  }

  test::TempDirectory directory;
  host::EmulatedHost host;
  host::PluginSession session;
};

TEST_F(SchedulerEndToEnd, TrafficFollowsTheUserAndTheClock) {
  const double start = host.clock();

  // First frame: the liner of the home region, ten minutes into its cruise.
  session.frame();
  std::vector<std::int64_t> created = createdSince(0);
  ASSERT_EQ(created.size(), 1u);
  expectPlaced(created[0], {"Liner 250", "F-GHJK", kAaaa, kBbbb, 250, 600, 35000});
  const std::int64_t liner = created[0];

  // A few frames in the same tile: nothing is rebuilt.
  std::size_t mark = host.calls().size();
  for (int i = 0; i < 5; ++i) session.frame();
  EXPECT_TRUE(createdSince(mark).empty());
  EXPECT_FALSE(host.object(liner)->destroyed);

  // Into the eastern region: the liner goes, the turboprop comes.
  host.setUserPosition(host::Waypoint{48.5, 8.5, 3000.0});
  mark = host.calls().size();
  session.frame();
  EXPECT_TRUE(host.object(liner)->destroyed);
  created = createdSince(mark);
  ASSERT_EQ(created.size(), 1u);
  expectPlaced(created[0], {"Turboprop 180", "D-EFGH", kCccc, kDddd, 180, 600, 18000});
  const std::int64_t first = created[0];

  // The clock set 900 s on: a jump, so the region is rebuilt afresh, with a
  // new object further along.
  host.setClock(start + 900);
  mark = host.calls().size();
  session.frame();
  EXPECT_TRUE(host.object(first)->destroyed);
  created = createdSince(mark);
  ASSERT_EQ(created.size(), 1u);
  expectPlaced(created[0], {"Turboprop 180", "D-EFGH", kCccc, kDddd, 180, 1500, 18000});

  session.unload();
  std::map<std::int64_t, int> destroys;
  for (const host::HostCall& call : host.calls()) {
    if (call.name == "HostDestroyObject") destroys[call.object] += 1;
  }
  ASSERT_EQ(host.objects().size(), 3u);
  for (const host::HostObject& object : host.objects()) {
    EXPECT_EQ(destroys[object.id], 1) << object.title;
  }
  EXPECT_TRUE(host.liveObjects().empty());
  for (const host::HostViolation& violation : host.violations()) ADD_FAILURE() << violation.what;
  EXPECT_TRUE(host.trapsHit().empty());
}

TEST_F(SchedulerEndToEnd, AFlightWhoseLegOutlastsItsFlightWaitsOverItsArrivalAirport) {
  // Two minutes before its arrival time the turboprop has flown further than
  // CCCC-DDDD is long: placed at a rebuild, it stands over DDDD, on the
  // great circle's heading there, until its pattern starts.
  host.setClock(seconds(32400) - 120);
  host.setUserPosition(host::Waypoint{48.5, 8.5, 3000.0});
  session.frame();
  const std::vector<std::int64_t> created = createdSince(0);
  ASSERT_EQ(created.size(), 1u);
  const GeographicLib::Geodesic sphere(kSphereRadiusNm, 0.0);
  double routeNm = 0.0, azimuth = 0.0, azimuthAtEnd = 0.0;
  sphere.Inverse(kCccc.latitude, kCccc.longitude, kDddd.latitude, kDddd.longitude, routeNm, azimuth,
                 azimuthAtEnd);
  ASSERT_LT(routeNm + 1.0, (3600.0 - 900.0 - 120.0) * 180.0 / 3600.0) << "the leg outlasts its flight";
  const host::HostCall* position = lastCall(created[0], "HostSetPosition");
  ASSERT_NE(position, nullptr);
  EXPECT_NEAR(position->values[0], kDddd.latitude * 3600.0, 0.05);
  EXPECT_NEAR(position->values[1], 1296000.0 + kDddd.longitude * 3600.0, 0.05);
  const host::HostCall* orientation = lastCall(created[0], "HostSetOrientation");
  ASSERT_NE(orientation, nullptr);
  EXPECT_NEAR(orientation->values[1], std::fmod(azimuthAtEnd + 360.0, 360.0) * kPi / 180.0, 1e-5);
  // Standing: the host does not carry it on.
  EXPECT_EQ(host.object(created[0])->speed, 0.0f);
  for (const host::HostViolation& violation : host.violations()) ADD_FAILURE() << violation.what;
}

// Placed en route, the turboprop flies CCCC-DDDD in about 35 minutes of its
// hour-long leg. When the clock says it has flown the route, the update stops
// it over DDDD, once, and it stands there until its pattern starts.
TEST_F(SchedulerEndToEnd, AFlightThatFliesItsRouteEarlyStopsOverItsArrivalAirport) {
  const GeographicLib::Geodesic sphere(kSphereRadiusNm, 0.0);
  double routeNm = 0.0, azimuth = 0.0, azimuthAtEnd = 0.0;
  sphere.Inverse(kCccc.latitude, kCccc.longitude, kDddd.latitude, kDddd.longitude, routeNm, azimuth,
                 azimuthAtEnd);
  const double reached = seconds(28800) + 900 + routeNm / 180.0 * 3600.0;
  host.setUserPosition(host::Waypoint{48.5, 8.5, 3000.0});
  host.setClock(reached - 120);
  host.setTimeRate(4.0);  // 4 s a frame, rebuilds aside
  host.setFrameRate(1.0);
  session.frame();
  ASSERT_EQ(host.liveObjects().size(), 1u);
  const std::int64_t turboprop = host.liveObjects().front()->id;
  EXPECT_GT(host.object(turboprop)->speed, 0.0f);
  while (host.clock() < seconds(32400) - 10) session.frame();

  std::size_t stops = 0;
  for (const host::HostCall& call : host.calls()) {
    stops += call.object == turboprop && call.name == "HostSetSpeed" && call.values[0] == 0.0 ? 1 : 0;
  }
  EXPECT_EQ(stops, 1u);
  const host::HostObject* object = host.object(turboprop);
  EXPECT_EQ(object->speed, 0.0f);
  EXPECT_NEAR(object->position.latitude, kDddd.latitude * 3600.0, 0.05);
  EXPECT_NEAR(object->position.longitude, 1296000.0 + kDddd.longitude * 3600.0, 0.05);
  EXPECT_DOUBLE_EQ(object->position.altitude, 18000.0);
  for (const host::HostViolation& violation : host.violations()) ADD_FAILURE() << violation.what;
}

// With the clock running, the periodic rebuild and a move into the next tile
// (the liner's tile stays in the 3 x 3 region) neither create nor destroy:
// the liner keeps its object, placed again where the clock puts it.
TEST_F(SchedulerEndToEnd, RebuildsKeepEveryFlightThatStaysInTheRegion) {
  host.setTimeRate(10.0);
  host.setFrameRate(1.0);  // 10 s per frame
  session.frame();
  ASSERT_EQ(host.objects().size(), 1u);
  const std::int64_t liner = 0;
  expectPlaced(liner, {"Liner 250", "F-GHJK", kAaaa, kBbbb, 250, 600, 35000});
  for (int i = 0; i < 95; ++i) session.frame();  // past the rebuild 900 s on
  EXPECT_EQ(host.objects().size(), 1u);
  // The rebuild pushed the position, orientation and speed of its
  // placement, and nothing else: no naming, no init.
  std::size_t names = 0, positions = 0;
  for (const host::HostCall& call : host.calls()) {
    names += call.name == "HostSetObjectName" ? 1 : 0;
    positions += call.name == "HostSetPosition" ? 1 : 0;
  }
  EXPECT_EQ(names, 1u);
  EXPECT_EQ(positions, 2u);  // the creation's and the rebuild's
  expectPlaced(liner, {"Liner 250", "F-GHJK", kAaaa, kBbbb, 250, 600 + 900, 35000});

  // One tile east: the liner's tile is still next to the user.
  host.setUserPosition(host::Waypoint{48.5, 3.4, 3000.0});
  session.frame();
  EXPECT_EQ(host.objects().size(), 1u);
  EXPECT_FALSE(host.object(liner)->destroyed);
  expectPlaced(liner, {"Liner 250", "F-GHJK", kAaaa, kBbbb, 250, 600 + 960, 35000});
  for (const host::HostViolation& violation : host.violations()) ADD_FAILURE() << violation.what;
}

// The liner's window in the user's tile ends at 31200 and its plan goes on in
// the tile east of it, as at a tile line. The window's end and the handover
// happen in the same frame: the host never carries the liner stopped through
// a frame, and it keeps its object.
class TileHandover : public SchedulerEndToEnd {
 protected:
  writer::TrafficFileSource world() const override {
    writer::TrafficFileSource source = twoRegionWorld();
    source.tiles = {tile(194, 59, {entry(1, 29000, 31200)}), tile(195, 59, {entry(1, 31200, 50400)})};
    return source;
  }
};

TEST_F(TileHandover, TheNextTilesRecordTakesTheFlightInTheFrameItsWindowEnds) {
  host.setFrameRate(1.0);  // 1 s per frame
  const std::uint32_t end = seconds(31200);
  host.setClock(end - 5);
  session.frame();
  ASSERT_EQ(host.liveObjects().size(), 1u);
  const std::int64_t liner = host.liveObjects().front()->id;
  const float cruise = static_cast<float>(250 * 6077.0 / 3600.0);
  for (std::uint32_t clock = end - 4; clock <= end + 5; ++clock) {
    SCOPED_TRACE(clock);
    const std::size_t mark = host.calls().size();
    session.frame();
    EXPECT_TRUE(createdSince(mark).empty());
    ASSERT_EQ(host.liveObjects().size(), 1u);
    EXPECT_EQ(host.liveObjects().front()->id, liner);
    EXPECT_FLOAT_EQ(host.object(liner)->speed, cruise);
  }
  // The handover placed it again where the clock puts it.
  expectPlaced(liner, {"Liner 250", "F-GHJK", kAaaa, kBbbb, 250, end + 1.0 - seconds(28800) - 900, 35000});
  for (const host::HostViolation& violation : host.violations()) ADD_FAILURE() << violation.what;
}

// With no record after its window, the liner goes in the frame its window ends.
class WindowEndsInTheRegion : public SchedulerEndToEnd {
 protected:
  writer::TrafficFileSource world() const override {
    writer::TrafficFileSource source = twoRegionWorld();
    source.tiles = {tile(194, 59, {entry(1, 29000, 31200)})};
    return source;
  }
};

TEST_F(WindowEndsInTheRegion, TheFlightGoesInTheFrameItsWindowEnds) {
  host.setFrameRate(1.0);
  host.setClock(seconds(31200) - 1);
  session.frame();
  ASSERT_EQ(host.liveObjects().size(), 1u);
  const std::int64_t liner = host.liveObjects().front()->id;
  session.frame();  // the window's last second
  EXPECT_FALSE(host.object(liner)->destroyed);
  session.frame();  // the window is over
  EXPECT_TRUE(host.object(liner)->destroyed);
  EXPECT_TRUE(host.liveObjects().empty());
  for (const host::HostViolation& violation : host.violations()) ADD_FAILURE() << violation.what;
}

}  // namespace
}  // namespace velmor
