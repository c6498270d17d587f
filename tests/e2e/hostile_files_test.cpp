// Hostile data files through the real plug-in in the emulated host: values
// no position survives, a sparse file announcing gigabytes, plans and tiles
// far beyond any real world, taxi paths of a quarter of a million nodes. The
// host must see no violation, the plug-in must hold no more memory than the
// file's size allows, and every frame must cost a bounded number of host
// calls per flight, at most kMaxFlightsShown flights at once. Counters, not
// clocks, tell the bounds.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "emulated_host.h"
#include "gtest/gtest.h"
#include "plugin_session.h"
#include "support/resident_memory.h"
#include "support/temp_directory.h"
#include "support/world_files.h"
#include "writer/bgl_writer.h"

namespace velmor::host {
namespace {

using test::residentBytes;

constexpr std::int32_t kReference = 77;
constexpr std::size_t kMaxFlightsShown = 10000;  // the plug-in's documented bound
// Host calls a flight may cost in one frame (update, sequence steps, a
// rebuild's destroy and create), and the frame's own readings.
constexpr std::size_t kCallsPerFlight = 40;
constexpr std::size_t kCallsPerFrame = 40;
constexpr double kHubLatitude = 47.1, kHubLongitude = 8.2;
constexpr std::uint8_t kDaily = 6;

std::uint16_t at(double hours) {
  return writer::packTime(static_cast<std::uint32_t>(hours * 3600.0), kDaily);
}

std::uint16_t column() { return static_cast<std::uint16_t>((180.0 + kHubLongitude) / 0.9375); }
std::uint16_t row() { return static_cast<std::uint16_t>((90.0 - kHubLatitude) / 0.703125); }

// A hub and a spoke, one plan arriving at the hub at 09:50 and leaving at
// 11:00, listed in the hub's tile from 09:30 to the end of the day; an arrival and a departure taxi
// path at the hub. The clock starts at 10:00: the flight is taxiing in.
struct World {
  writer::TrafficFileSource traffic;
  writer::TaxiPathFileSource taxi;
  World() {
    traffic.airports = {
        {"LHUB", writer::packLatitude(kHubLatitude), writer::packLongitude(kHubLongitude), 400},
        {"LSPK", writer::packLatitude(47.6), writer::packLongitude(8.9), 450}};
    traffic.aircraft = {{0, 250, "Corvin C-321", std::nullopt}};
    traffic.flightPlans = {
        {100,
         0,
         "HB-HOS",
         0x0600,
         {{at(9.0), at(9.0 + 50.0 / 60.0), "LHUB", 80, 1, 0}, {at(11.0), at(11.5), "LSPK", 80, 1, 0}},
         std::nullopt}};
    traffic.tiles = {{column(), row(), {{100, at(9.5), at(23.99)}}, std::nullopt}};
    const double lat = kHubLatitude * 3600.0, lon = kHubLongitude * 3600.0;
    for (char letter : {'A', 'D'}) {
      writer::TaxiPathSource path{"LHUB", letter, 1, lat, lon, {}, std::nullopt};
      for (int n = 0; n < 4; ++n) path.nodes.push_back({0, 0, 1.5707963, 400.0, lat, lon + 5.0 * (n + 1)});
      taxi.paths.push_back(path);
    }
  }
};

struct HostileCase {
  const char* name;
  std::function<void(World&)> make;
  std::uint64_t sparseTrafficBytes = 0;  // the traffic file extended with zeros to this size
  const char* message = nullptr;         // a message the plug-in must show
  std::size_t shown = 0;                 // objects the first frame must show at least
};

class HostileFiles : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFiles, NoViolationBoundedMemoryAndBoundedCallsPerFrame) {
  const HostileCase& c = GetParam();
  World world;
  c.make(world);
  test::TempDirectory directory;
  const test::WorldFiles files = test::writeWorld(directory.path(), world.traffic, world.taxi.paths);
  if (c.sparseTrafficBytes > 0) std::filesystem::resize_file(files.trafficPath, c.sparseTrafficBytes);
  const std::uint64_t fileBytes =
      std::filesystem::file_size(files.trafficPath) + std::filesystem::file_size(files.taxiPathPath);

  EmulatedHost host;
  host.setClock(10 * 3600);
  host.setUserPosition(Waypoint{kHubLatitude, kHubLongitude, 1500});
  PluginSession session;
  const std::uint64_t before = residentBytes();
  std::string error;
  ASSERT_TRUE(session.load(VELMOR_PLUGIN_PATH, directory.path().string(), host, kReference, &error)) << error;
  const std::uint64_t loaded = residentBytes();
  // Records are held at most at one and a half times the file's bytes, plus
  // what a process's first pages of a library cost.
  EXPECT_LE(loaded - std::min(loaded, before), fileBytes * 3 / 2 + (std::uint64_t{16} << 20));
  if (c.message != nullptr) {
    bool shown = false;
    for (const std::string& text : host.messages()) shown |= text.find(c.message) != std::string::npos;
    EXPECT_TRUE(shown) << "no message with \"" << c.message << "\"";
  }

  for (int frame = 0; frame < 3; ++frame) {
    host.clearCalls();
    const std::size_t aliveBefore = host.liveObjects().size();
    session.frame();
    const std::size_t alive = host.liveObjects().size();
    EXPECT_LE(alive, kMaxFlightsShown) << "frame " << frame;
    if (frame == 0) {
      EXPECT_GE(alive, c.shown);
    }
    EXPECT_LE(host.calls().size(), kCallsPerFrame + kCallsPerFlight * (alive + aliveBefore))
        << "frame " << frame;
    std::map<std::string, std::size_t> byName;
    for (const HostCall& call : host.calls()) ++byName[call.name];
    EXPECT_LE(byName["HostOffsetPosition"], 4 * (alive + 1)) << "frame " << frame;
    host.setClock(10 * 3600 + 20.0 * (frame + 1));
  }
  session.unload();
  EXPECT_TRUE(host.liveObjects().empty());
  for (const HostViolation& v : host.violations()) ADD_FAILURE() << "frame " << v.frame << ": " << v.what;
}

// Legs of an hour, one departing every 8.6 seconds all day: they overlap, so
// every second has hundreds of legs in flight, the last of which counts.
writer::LegSource longLeg(int i) {
  return writer::LegSource{at(i * 0.0024), at(i * 0.0024 + 1.0), i % 2 == 0 ? "LHUB" : "LSPK", 80, 1, 0};
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileFiles,
    ::testing::Values(
        HostileCase{"airport_latitude_minus_2_to_the_31",
                    [](World& w) { w.traffic.airports[1].packedLatitude = INT32_MIN; }, 0, "beyond a pole"},
        HostileCase{"airport_latitude_2_to_the_31",
                    [](World& w) { w.traffic.airports[0].packedLatitude = INT32_MAX; }, 0, "beyond a pole"},
        HostileCase{"taxi_origin_1e9_arcseconds", [](World& w) { w.taxi.paths[0].originLatitude = 1e9; }, 0,
                    "TaxiPath.bgl"},
        HostileCase{"node_heading_1e308", [](World& w) { w.taxi.paths[0].nodes[1].heading = 1e308; }, 0,
                    "TaxiPath.bgl"},
        HostileCase{"node_length_minus_1_7e308", [](World& w) { w.taxi.paths[0].nodes[2].length = -1.7e308; },
                    0, "TaxiPath.bgl"},
        HostileCase{"sparse_32_mb_file_whose_tile_announces_4_gb",
                    [](World& w) { w.traffic.tiles[0].sizeOverride = 0xFFFFFFF8u; }, std::uint64_t{32} << 20,
                    "traffic.bgl"},
        HostileCase{"100000_entries_of_one_10000_leg_plan",
                    [](World& w) {
                      std::vector<writer::LegSource> legs;
                      for (int i = 0; i < 10000; ++i) legs.push_back(longLeg(i));
                      w.traffic.flightPlans[0].legs = legs;
                      w.traffic.tiles[0].entries.assign(100000, {100, at(9.5), at(23.99)});
                    },
                    0, nullptr, kMaxFlightsShown},
        HostileCase{"250000_zero_length_nodes_at_the_hub",
                    [](World& w) {
                      for (writer::TaxiPathSource& path : w.taxi.paths) {
                        const writer::TaxiNodeSource node{
                            0, 0, 1.5707963, 0.0, path.originLatitude, path.originLongitude};
                        path.nodes.assign(250000, node);
                      }
                    }},
        // One plan of millions of legs: each held in little more than the
        // file's 12 bytes, and its legs' index only as large as it is.
        HostileCase{"one_plan_of_2_million_legs_in_a_sparse_file",
                    [](World& w) { w.traffic.flightPlans[0].sizeOverride = 22u + 12u * 2000000u; },
                    std::uint64_t{24} << 20},
        HostileCase{"one_plan_of_a_million_overlapping_legs",
                    [](World& w) {
                      std::vector<writer::LegSource> legs;
                      for (int i = 0; i < 1000000; ++i) legs.push_back(longLeg(i));
                      w.traffic.flightPlans[0].legs = legs;
                    }},
        HostileCase{"200000_entries_in_the_user_tile",
                    [](World& w) {
                      w.traffic.tiles[0].entries.assign(200000, {100, at(9.5), at(23.99)});
                    },
                    0, nullptr, kMaxFlightsShown}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// A data file that is not a regular file is refused at load, at once: a FIFO
// no one writes to would otherwise hold the host's loading thread for good.
// Should the plug-in open one anyway, a watchdog writes it an end after a
// while, so the test fails instead of hanging.
struct NotRegularCase {
  const char* name;
  bool trafficFile;  // else the taxi path file
  std::function<void(const std::filesystem::path&)> make;
  const char* what;
};

class NotRegularDataFiles : public ::testing::TestWithParam<NotRegularCase> {};

TEST_P(NotRegularDataFiles, AreRefusedAtOnceWithAMessageSayingWhatTheyAre) {
  const NotRegularCase& c = GetParam();
  World world;
  test::TempDirectory directory;
  const test::WorldFiles files = test::writeWorld(directory.path(), world.traffic, world.taxi.paths);
  const std::filesystem::path path = c.trafficFile ? files.trafficPath : files.taxiPathPath;
  std::filesystem::remove(path);
  c.make(path);

  std::atomic<bool> loading{true};
  std::atomic<bool> unblocked{false};
  std::thread watchdog([&] {
    for (int tenth = 0; tenth < 300 && loading; ++tenth)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (loading) {
      // Succeeds only while a reader waits on the FIFO; closing it gives that reader its end.
      const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) {
        unblocked = true;
        close(writer);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  EmulatedHost host;
  host.setClock(10 * 3600);
  host.setUserPosition(Waypoint{kHubLatitude, kHubLongitude, 1500});
  PluginSession session;
  std::string error;
  const bool loaded = session.load(VELMOR_PLUGIN_PATH, directory.path().string(), host, kReference, &error);
  loading = false;
  watchdog.join();
  ASSERT_TRUE(loaded) << error;
  EXPECT_FALSE(unblocked) << "the load waited on the FIFO";

  const std::string named =
      std::string(c.trafficFile ? "traffic.bgl" : "taxipark.bgl") + ": is " + c.what + ", not a regular file";
  const char* loadMessage =
      c.trafficFile ? "ERR_UNABLE_TO_OPEN_FILE : traffic.bgl" : "ERR_UNABLE_TO_OPEN_FILE : TaxiPath.bgl";
  bool saysWhat = false;
  bool saysUsual = false;
  for (const std::string& text : host.messages()) {
    saysWhat |= text.find(named) != std::string::npos;
    saysUsual |= text == loadMessage;
  }
  EXPECT_TRUE(saysWhat) << "no message with \"" << named << "\"";
  EXPECT_TRUE(saysUsual) << "no \"" << loadMessage << "\"";
  // Without the traffic file nothing is shown; without the taxi paths the
  // flight is shown, parked out of sight.
  session.frame();
  EXPECT_EQ(host.liveObjects().size(), c.trafficFile ? 0u : 1u);
  session.unload();
  for (const HostViolation& v : host.violations()) ADD_FAILURE() << "frame " << v.frame << ": " << v.what;
}

void makeFifo(const std::filesystem::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path; }
void makeDirectory(const std::filesystem::path& path) { std::filesystem::create_directory(path); }
// A device that never ends.
void linkToZero(const std::filesystem::path& path) { std::filesystem::create_symlink("/dev/zero", path); }
void linkToFifo(const std::filesystem::path& path) {
  makeFifo(path.string() + ".fifo");
  std::filesystem::create_symlink(path.filename().string() + ".fifo", path);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotRegularDataFiles,
    ::testing::Values(NotRegularCase{"traffic_fifo", true, makeFifo, "a FIFO"},
                      NotRegularCase{"taxi_path_fifo", false, makeFifo, "a FIFO"},
                      NotRegularCase{"traffic_link_to_a_fifo", true, linkToFifo, "a FIFO"},
                      NotRegularCase{"traffic_directory", true, makeDirectory, "a directory"},
                      NotRegularCase{"taxi_path_directory", false, makeDirectory, "a directory"},
                      NotRegularCase{"traffic_link_to_dev_zero", true, linkToZero, "a device"},
                      NotRegularCase{"taxi_path_link_to_dev_zero", false, linkToZero, "a device"}),
    [](const ::testing::TestParamInfo<NotRegularCase>& info) { return std::string(info.param.name); });

// The host loads a plug-in once per process: a second live session of the
// same library is refused, so it cannot take the first one's host table.
TEST(PluginSessions, ASecondLiveSessionOfOneLibraryIsRefused) {
  test::TempDirectory directory;
  EmulatedHost first, second;
  PluginSession one, two;
  std::string error;
  ASSERT_TRUE(one.load(VELMOR_PLUGIN_PATH, directory.path().string(), first, kReference, &error)) << error;
  EXPECT_FALSE(two.load(VELMOR_PLUGIN_PATH, directory.path().string(), second, kReference, &error));
  EXPECT_NE(error.find("once per process"), std::string::npos) << error;
  one.frame();
  one.unload();
  ASSERT_TRUE(two.load(VELMOR_PLUGIN_PATH, directory.path().string(), second, kReference, &error)) << error;
  two.frame();
  two.unload();
  EXPECT_TRUE(first.violations().empty());
  EXPECT_TRUE(second.violations().empty());
}

}  // namespace
}  // namespace velmor::host
