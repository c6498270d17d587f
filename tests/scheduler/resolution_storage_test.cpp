// Schedule resolution on the legs' time index, against the walk of the legs
// it replaces; and rebuilds when the heap refuses the table, the windows or
// the sequence states.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "data/record_arena.h"
#include "emulated_host.h"
#include "flight_model/leg_time_index.h"
#include "flight_model/schedule_line.h"
#include "host_interface/host_function_table.h"
#include "os/heap.h"
#include "scheduler/traffic_manager.h"
#include "scheduler_world.h"
#include "support/temp_directory.h"
#include "support/world_files.h"

namespace velmor {
namespace {

struct Walked {
  std::int64_t leg = -1;  // the last leg in flight, -1 for none
  bool fromLastLeg = false;
};

// The walk of the legs schedule resolution made before the index: every leg
// laid on the line, the last match kept, and a match with no destination
// before it departing from the plan's last destination.
Walked walkLegs(const std::vector<FlightLeg>& legs, std::uint32_t s, std::uint32_t period) {
  Walked walked;
  std::int64_t previousArrival = 0;
  const char* previousDestination = "";
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const LegOnLine onLine =
        layLegOnLine(legs[i].departureTime, legs[i].arrivalTime, previousArrival, period);
    previousArrival = onLine.arrival;
    if (legInFlightAt(onLine, s, period)) {
      if (previousDestination[0] == '\0') walked.fromLastLeg = true;
      walked.leg = static_cast<std::int64_t>(i);
    }
    previousDestination = legs[i].destinationIcao;
  }
  return walked;
}

TEST(LegTimeIndex, FindsTheLegTheWalkFinds) {
  std::mt19937 random(20240611);
  const std::uint8_t codes[] = {0, 3, 5, 6, 7, 9};
  RecordArena storage;
  LegTimeIndexer indexer;
  int compared = 0;
  for (int round = 0; round < 400; ++round) {
    const std::uint8_t code = codes[random() % 6];
    const std::uint32_t period = periodSecondsOfCode(code);
    const std::uint32_t span = period != 0 ? period : 86400;
    std::vector<FlightLeg> legs(1 + random() % 9);
    // Ordered loops most of the time; now and then legs that overlap or
    // run backwards, and legs without a destination.
    const bool ordered = round % 4 != 0;
    std::uint32_t t = static_cast<std::uint32_t>(random() % (span / 2));
    for (FlightLeg& leg : legs) {
      leg = FlightLeg{};
      if (ordered) {
        leg.departureTime = t % span;
        t += 1 + random() % (span / (2 * legs.size()) + 1);
        leg.arrivalTime = t % span;
        t += random() % 600;
      } else {
        leg.departureTime = static_cast<std::uint32_t>(random() % span);
        leg.arrivalTime = static_cast<std::uint32_t>(random() % span);
      }
      std::memcpy(leg.destinationIcao, random() % 7 == 0 ? "\0\0\0\0" : "ABCD", 4);
    }
    FlightPlanRecord plan{};
    plan.periodCode = code;
    plan.legs = legs.data();
    plan.legCount = static_cast<std::uint32_t>(legs.size());
    ASSERT_TRUE(indexer.build(plan, storage));
    std::set<std::uint32_t> probes = {0, span, span - 1};
    for (const FlightLeg& leg : legs) {
      for (std::uint32_t at : {leg.departureTime, leg.arrivalTime}) {
        for (std::uint32_t d : {0u, 1u, 2u}) {
          probes.insert((at + d) % span);
          probes.insert((at + span - d) % span);
        }
      }
    }
    for (int i = 0; i < 20; ++i) probes.insert(static_cast<std::uint32_t>(random() % span));
    for (std::uint32_t s : probes) {
      SCOPED_TRACE("round " + std::to_string(round) + ", second " + std::to_string(s));
      const Walked walked = walkLegs(legs, s, period);
      const LegInFlight found = legInFlight(plan, s);
      ASSERT_EQ(found.leg == kNoLegInFlight ? -1 : static_cast<std::int64_t>(found.leg), walked.leg);
      if (walked.leg >= 0) {
        ASSERT_EQ(found.departsFromLast, walked.fromLastLeg);
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 10000);
}

class RebuildStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installHostTable(host.functionTable(), 7);
    host.setReferenceNumber(7);
    host.setUserPosition(host::Waypoint{48.5, 2.5, 3000.0});
    writer::TrafficFileSource world;
    world.airports = {test::airport("AAAA", 48.0, 2.0), test::airport("BBBB", 50.0, 8.0)};
    world.aircraft = {test::aircraft(0, 250, "Liner")};
    // Plans in three of the nine tiles, all present all day.
    for (std::uint32_t id = 1; id <= 6; ++id) {
      world.flightPlans.push_back(
          test::plan(id, 0, "F-ST" + std::to_string(id),
                     {test::leg(500, 80000, "BBBB"), test::leg(80500, 86000, "AAAA")}));
    }
    for (std::uint16_t column = 193; column <= 195; ++column) {
      const std::uint32_t id = 2u * (column - 193u) + 1u;
      world.tiles.push_back(
          test::tile(column, 59, {test::entry(id, 1000, 999), test::entry(id + 1, 1000, 999)}));
    }
    const test::WorldFiles files = test::writeWorld(directory.path(), world, {});
    manager = std::make_unique<TrafficManager>(files.trafficPath.c_str(), files.taxiPathPath.c_str());
  }

  void TearDown() override {
    failAllocation(0);
    manager.reset();
    EXPECT_TRUE(host.liveObjects().empty());
    for (const host::HostViolation& v : host.violations()) ADD_FAILURE() << v.what;
    resetHostTable();
  }

  void rebuildAt(double clock) {
    host.setClock(clock);
    manager->lastTileColumn = 65535;
    manager->checkForRebuild();
  }

  test::TempDirectory directory;
  host::EmulatedHost host;
  std::unique_ptr<TrafficManager> manager;
};

// Each allocation of a rebuild refused in turn (the windows of a tile, the
// table, the sequence states): the rebuild shows fewer flights or none, never
// a flight without its sequence state or an object the table lost; the next
// rebuild with a willing heap shows them all again.
TEST_F(RebuildStorageTest, ARefusedAllocationShowsFewerFlightsAndLosesNoObject) {
  rebuildAt(36000);
  ASSERT_EQ(manager->activeFlights.count, 6);
  int refusals = 0;
  for (std::uint64_t nth = 1;; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    // So that the windows, the table and the states are allocated again.
    manager->tileWindows.clear();
    manager->rebuildBuffers.release();
    failAllocation(nth);
    rebuildAt(36000 + 10.0 * static_cast<double>(nth));
    const bool reached = allocationsCounted() >= nth;
    failAllocation(0);
    EXPECT_EQ(manager->sequenceCount, manager->activeFlights.count);
    EXPECT_LE(manager->activeFlights.count, 6);
    if (!reached) {
      EXPECT_EQ(manager->activeFlights.count, 6);
    }
    std::size_t placed = 0;
    for (std::int32_t i = 0; i < manager->activeFlights.count; ++i) {
      placed += manager->activeFlights[i].hostHandle != nullptr ? 1u : 0u;
    }
    EXPECT_EQ(host.liveObjects().size(), placed);
    if (!reached) break;
    ++refusals;
    rebuildAt(40000);
    EXPECT_EQ(manager->activeFlights.count, 6);
    EXPECT_EQ(host.liveObjects().size(), 6u);
  }
  EXPECT_GE(refusals, 3);  // windows, table, sequences
}

// Once the buffers have grown to the region, a rebuild of it takes nothing
// from the heap: the table, the states and the working storage are reused.
TEST_F(RebuildStorageTest, SteadyRebuildsAllocateNothing) {
  rebuildAt(36000);
  rebuildAt(36010);
  for (int round = 0; round < 3; ++round) {
    failAllocation(std::uint64_t{1} << 40);  // counts, refuses none
    rebuildAt(36020 + 10.0 * round);
    EXPECT_EQ(allocationsCounted(), 0u);
    failAllocation(0);
    EXPECT_EQ(manager->activeFlights.count, 6);
    EXPECT_EQ(manager->sequenceCount, 6);
    EXPECT_EQ(host.liveObjects().size(), 6u);
  }
}

// The legs' index refused its storage at the load: the message names the
// first plan left without it, and the manager stands. Only plans whose legs
// overlap on the time line need an index.
TEST_F(RebuildStorageTest, RunningOutWhileIndexingTheLegsNamesThePlan) {
  manager.reset();
  writer::TrafficFileSource world;
  world.airports = {test::airport("AAAA", 48.0, 2.0), test::airport("BBBB", 50.0, 8.0)};
  world.aircraft = {test::aircraft(0, 250, "Liner")};
  for (std::uint32_t id = 1; id <= 3; ++id) {
    world.flightPlans.push_back(test::plan(id, 0, "F-ST" + std::to_string(id),
                                           {test::leg(500, 80000, "BBBB"), test::leg(40000, 50000, "AAAA")}));
  }
  world.tiles = {test::tile(194, 59, {test::entry(1, 1000, 999), test::entry(2, 1000, 999)})};
  const test::TempDirectory overlapping;
  const test::WorldFiles files = test::writeWorld(overlapping.path(), world, {});
  bool named = false;
  for (std::uint64_t nth = 1; nth < 200 && !named; ++nth) {
    failAllocation(nth);
    manager = std::make_unique<TrafficManager>(files.trafficPath.c_str(), files.taxiPathPath.c_str());
    failAllocation(0);
    for (const std::string& message : host.messages()) {
      if (message.find("while indexing the legs") == std::string::npos) continue;
      EXPECT_NE(message.find("flight plan "), std::string::npos) << message;
      EXPECT_NE(message.find("(F-ST"), std::string::npos) << message;
      named = true;
    }
    rebuildAt(36000);
    EXPECT_EQ(manager->sequenceCount, manager->activeFlights.count);
    manager.reset();
  }
  EXPECT_TRUE(named) << "no refusal reached the legs' index";
}

}  // namespace
}  // namespace velmor
