// The plug-in in a host that misbehaves: objects refused for some titles or
// at random, frames slower than one per second, the clock jumping by hours.
// The manager runs in-process in the emulated host; after every frame the
// host must have seen nothing it would not forgive, and the traffic must be
// what the schedule says.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "data/traffic_file.h"
#include "emulated_host.h"
#include "host_interface/host_function_table.h"
#include "scheduler/traffic_manager.h"
#include "support/temp_directory.h"
#include "support/world_files.h"

namespace velmor {
namespace {

constexpr std::int32_t kReference = 31;
constexpr std::uint8_t kDaily = 6;
constexpr int kPlans = 8;
// The hub and the user's tile: 47.1 N, 8.2 E; the spoke 0.6 degrees north-east,
// in the next column.
constexpr double kHubLatitude = 47.1, kHubLongitude = 8.2;
constexpr double kSpokeLatitude = 47.6, kSpokeLongitude = 8.9;

std::uint16_t at(double hours) {
  return writer::packTime(static_cast<std::uint32_t>(hours * 3600.0), kDaily);
}
std::uint32_t secondsAt(double hours) { return decodePackedTime(at(hours)); }
std::string registration(int i) { return "HB-R" + std::to_string(10 + i); }
const char* title(int i) { return i % 2 == 0 ? "Corvin C-321" : "Pica P-4"; }

// A taxi path of four straight 400 ft segments heading east from `latitude`,
// `longitude` (degrees): arrival letter 'A' or departure 'D'.
writer::TaxiPathSource taxiPath(const std::string& icao, char letter, double latitude, double longitude) {
  const double lat = latitude * 3600.0, lon = longitude * 3600.0;
  const double step = 400.0 / (6077.0 * 60.0 * std::cos(latitude * 3.141592653589793 / 180.0)) * 3600.0;
  writer::TaxiPathSource path{icao, letter, 1, lat, lon, {}, std::nullopt};
  const std::uint16_t kinds[] = {0, 0, static_cast<std::uint16_t>(letter == 'D' ? 22 : 0),
                                 static_cast<std::uint16_t>(letter == 'D' ? 30 : 0)};
  for (int n = 0; n < 4; ++n) {
    path.nodes.push_back({kinds[n], 0, 3.141592653589793 / 2, 400.0, lat, lon + step * (n + 1)});
  }
  return path;
}

// Eight plans, two models, each flying the hub to the spoke and back twice a
// day, ten minutes apart; each listed in the hub tile for the whole day
// from just after its first departure.
struct HostileWorld {
  test::TempDirectory directory;
  test::WorldFiles files;
  HostileWorld() {
    writer::TrafficFileSource traffic;
    traffic.airports = {
        {"LHUB", writer::packLatitude(kHubLatitude), writer::packLongitude(kHubLongitude), 400},
        {"LSPK", writer::packLatitude(kSpokeLatitude), writer::packLongitude(kSpokeLongitude), 450}};
    traffic.aircraft = {{0, 250, title(0), std::nullopt}, {1, 250, title(1), std::nullopt}};
    writer::TileSource hubTile{column(), row(), {}, std::nullopt};
    for (int i = 0; i < kPlans; ++i) {
      const double d = 7.0 + i / 6.0;  // first departure 07:00, 07:10, ...
      writer::FlightPlanSource plan{static_cast<std::uint32_t>(100 + i),
                                    static_cast<std::uint32_t>(i % 2),
                                    registration(i),
                                    0x0600,
                                    {},
                                    std::nullopt};
      plan.legs = {{at(d), at(d + 0.5), "LSPK", 80, 1, 0},
                   {at(d + 1.5), at(d + 2.0), "LHUB", 80, 1, 0},
                   {at(d + 6.0), at(d + 6.5), "LSPK", 80, 1, 0},
                   {at(d + 7.5), at(d + 8.0), "LHUB", 80, 1, 0}};
      traffic.flightPlans.push_back(plan);
      hubTile.entries.push_back({static_cast<std::uint32_t>(100 + i), at(d + 0.05), at(d - 0.25)});
    }
    traffic.tiles = {hubTile};
    files = test::writeWorld(directory.path(), traffic,
                             {taxiPath("LHUB", 'A', kHubLatitude, kHubLongitude),
                              taxiPath("LHUB", 'D', kHubLatitude + 0.01, kHubLongitude),
                              taxiPath("LSPK", 'A', kSpokeLatitude, kSpokeLongitude),
                              taxiPath("LSPK", 'D', kSpokeLatitude + 0.01, kSpokeLongitude)});
  }
  static std::uint16_t column() { return static_cast<std::uint16_t>((kHubLongitude + 180.0) / 0.9375); }
  static std::uint16_t row() { return static_cast<std::uint16_t>((90.0 - kHubLatitude) / 0.703125); }
  // Plan i's window in the hub tile, as the plug-in reads it.
  static bool inWindow(int i, double hours) {
    const double d = 7.0 + i / 6.0;
    const std::uint32_t t = static_cast<std::uint32_t>(std::fmod(hours, 24.0) * 3600.0);
    return insideWindow(t, secondsAt(d + 0.05) + 1, secondsAt(d - 0.25));
  }
};

class HostileHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.setGeodesy(host::GeodesyBackend::Spherical);
    host.setReferenceNumber(kReference);
    installHostTable(host.functionTable(), kReference);
    host.setUserPosition({kHubLatitude, kHubLongitude, 3000.0});
    host.setTimeRate(10.0);
    host.setFrameRate(5.0);  // two simulated seconds per frame
    manager =
        std::make_unique<TrafficManager>(world.files.trafficPath.c_str(), world.files.taxiPathPath.c_str());
  }

  void TearDown() override {
    unload();
    resetHostTable();
  }

  // One frame, then what the host must never see.
  void frame() {
    manager->runFrame();
    host.advanceFrame();
    ASSERT_TRUE(host.violations().empty())
        << "frame " << host.frame() << ": " << host.violations().front().what;
    ASSERT_TRUE(host.trapsHit().empty()) << "trap entry " << host.trapsHit().front();
    host.clearCalls();
  }

  void runUntil(double hours) {
    while (host.clock() < hours * 3600.0 && !HasFatalFailure()) frame();
  }

  void unload() {
    if (!manager) return;
    manager.reset();
    EXPECT_TRUE(host.violations().empty()) << host.violations().front().what;
    for (const auto& object : host.objects()) EXPECT_TRUE(object.destroyed) << "object " << object.id;
  }

  std::set<std::string> liveNames() const {
    std::set<std::string> names;
    for (const host::HostObject* o : host.liveObjects()) names.insert(o->name);
    return names;
  }

  std::set<std::string> scheduledAt(double hours) const {
    std::set<std::string> names;
    for (int i = 0; i < kPlans; ++i) {
      if (HostileWorld::inWindow(i, hours)) names.insert(registration(i));
    }
    return names;
  }

  HostileWorld world;
  host::EmulatedHost host;
  std::unique_ptr<TrafficManager> manager;
};

TEST_F(HostileHostTest, RefusedTitleLeavesOnlyItsFlightsWithoutObjects) {
  host.setModelCatalog({title(0)});
  host.setClock(7.5 * 3600);
  runUntil(10.0);
  // Every rebuild asked for the refused flights again and gave them nothing.
  std::set<std::string> created;
  for (const auto& o : host.objects()) {
    EXPECT_EQ(o.title, title(0));
    created.insert(o.name);
  }
  for (int i = 0; i < kPlans; i += 2) EXPECT_EQ(created.count(registration(i)), 1u) << registration(i);
  std::set<std::string> expected;
  for (const std::string& name : scheduledAt(host.clock() / 3600.0)) {
    if (name[5] % 2 == 0) expected.insert(name);  // plans 0, 2, 4, 6 fly the listed model
  }
  EXPECT_EQ(liveNames(), expected);
}

TEST_F(HostileHostTest, RandomRefusalsNeverLeaveAnObjectBehind) {
  std::mt19937_64 random(1234);
  int refused = 0;
  host.setCreateRefusal([&](const std::string&) {
    const bool refuse = random() % 3 == 0;
    refused += refuse;
    return refuse;
  });
  host.setClock(6.9 * 3600);
  runUntil(12.0);
  host.setClock(8.0 * 3600);  // back, so the same flights are refused or given again
  runUntil(9.0);
  EXPECT_GT(refused, 0);
  EXPECT_GT(host.objects().size(), 0u);
  for (const host::HostObject* o : host.liveObjects())
    EXPECT_EQ(scheduledAt(9.0).count(o->name), 1u) << o->name;
}

// However slow the frames, an arrival ends stopped near the end of its taxi
// path; rebuilds keep it where it stands (no restart puts it back). Each of the
// path's segment switches comes up to the 0.5 s margin plus one frame after
// the segment's end, and the host carries the flight on at 20 ft/s until
// then, so it stands within that of the end for every segment, and no
// further than the path is long.
class SlowFramesTest : public HostileHostTest, public ::testing::WithParamInterface<double> {};

TEST_P(SlowFramesTest, ArrivalEndsStoppedNearTheEndOfItsPath) {
  const double secondsPerFrame = GetParam();
  host.setTimeRate(secondsPerFrame);
  host.setFrameRate(1.0);
  host.setClock(7.0 * 3600 + 120);
  // Plan 0 arrives at the spoke at 07:30, touches down at 07:37:30 and taxis
  // 1600 ft in four segments (about 85 s); by 08:10 it stands at the end.
  runUntil(8.0 + 10.0 / 60);
  const host::HostObject* flight = nullptr;
  for (const host::HostObject* o : host.liveObjects()) {
    if (o->name == registration(0)) flight = o;
  }
  ASSERT_NE(flight, nullptr);
  constexpr double kFeetPerArcsecond = 6077.0 / 60.0;
  const double cosLatitude = std::cos(kSpokeLatitude * 3.141592653589793 / 180.0);
  const double endLongitude = kSpokeLongitude * 3600.0 + 4 * 400.0 / (kFeetPerArcsecond * cosLatitude);
  const double longitude = flight->position.longitude > 648000.0 ? flight->position.longitude - 1296000.0
                                                                 : flight->position.longitude;
  const double north = (flight->position.latitude - kSpokeLatitude * 3600.0) * kFeetPerArcsecond;
  const double east = (longitude - endLongitude) * kFeetPerArcsecond * cosLatitude;
  EXPECT_EQ(flight->speed, 0.0f);
  // Frames longer than a minute are clock jumps to the plug-in: each rebuild
  // then places the flight afresh at the end of its path, and the first step
  // runs the last segment again for one frame before it stops.
  const double drift = std::min(4 * (0.5 + secondsPerFrame) * 20.0, 1600.0);
  const double allowance = std::max(drift, 20.0 * secondsPerFrame) + 10.0;
  EXPECT_LE(std::hypot(north, east), allowance) << north << " ft north, " << east << " ft east";
}

INSTANTIATE_TEST_SUITE_P(SecondsPerFrame, SlowFramesTest, ::testing::Values(1.0, 2.0, 30.0, 120.0, 400.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return std::to_string(static_cast<int>(info.param)) + "s";
                         });

struct ClockJump {
  const char* name;
  double from, to;  // hours
};

void PrintTo(const ClockJump& jump, std::ostream* out) { *out << jump.name; }

class ClockJumpTest : public HostileHostTest, public ::testing::WithParamInterface<ClockJump> {};

// The frame after a jump rebuilds: the old objects are gone and the flights
// scheduled at the new time are there, each once.
TEST_P(ClockJumpTest, NextFrameShowsTheScheduleOfTheNewTime) {
  const ClockJump jump = GetParam();
  host.setClock(jump.from * 3600);
  runUntil(jump.from + 0.2);
  const std::size_t before = host.objects().size();
  host.setClock(jump.to * 3600);
  frame();
  for (std::size_t id = 0; id < before; ++id) EXPECT_TRUE(host.objects()[id].destroyed) << "object " << id;
  EXPECT_EQ(liveNames(), scheduledAt(jump.to));
  EXPECT_EQ(host.liveObjects().size(), liveNames().size());
  runUntil(std::fmod(jump.to, 24.0) + 0.5);
}

INSTANTIATE_TEST_SUITE_P(Jumps, ClockJumpTest,
                         ::testing::Values(ClockJump{"ForwardThreeHours", 7.2, 10.2},
                                           ClockJump{"BackFiveHours", 14.5, 9.5},
                                           ClockJump{"BackFifteenMinutes", 9.0, 9.0 - 0.25},
                                           ClockJump{"AcrossMidnight", 23.5, 1.0}),
                         [](const ::testing::TestParamInfo<ClockJump>& info) { return info.param.name; });

}  // namespace
}  // namespace velmor
