// The load-time lookups must answer exactly as a walk from the list head
// does: the first record of the key in file order, or none.
#include <gtest/gtest.h>

#include <random>

#include "data/aircraft_type_cache.h"
#include "data/traffic_database.h"
#include "data/traffic_file.h"
#include "os/heap.h"
#include "support/message_recorder.h"
#include "support/temp_directory.h"
#include "support/world_files.h"

namespace velmor {
namespace {

template <typename Record, typename Matches>
Record* walk(Record* head, Matches matches) {
  for (; head != nullptr; head = head->next) {
    if (matches(*head)) return head;
  }
  return nullptr;
}

// Every key looked up answers as the walk from the head does.
void expectAnswersAsWalks(const TrafficDatabase& database) {
  for (std::uint16_t column = 0; column <= 7; ++column) {
    for (std::uint16_t row = 0; row <= 7; ++row) {
      const TileKey key{column, row};
      EXPECT_EQ(database.lookup.firstTile(key), walk(database.tileSchedules, [&](const TileSchedule& t) {
                  return t.key.column == column && t.key.row == row;
                }));
    }
  }
  for (std::uint32_t id = 0; id <= 310; ++id) {
    EXPECT_EQ(database.lookup.firstPlan(id),
              walk(database.flightPlans, [&](const FlightPlanRecord& p) { return p.flightPlanId == id; }));
  }
  // A plan's aircraftTypeId is the file's identifier plus 1 in 32 bits; 65536
  // (from 65535) matches no 16-bit typeId.
  for (std::uint32_t id : {0u, 1u, 2u, 20u, 41u, 42u, 65535u, 65536u, 0xFFFFFFFFu}) {
    EXPECT_EQ(database.lookup.firstAircraftType(id),
              walk(database.aircraftTypes, [&](const AircraftTypeRecord& t) { return t.typeId == id; }))
        << id;
  }
  // The cache placement asks answers as the lookup does, asked in any order
  // and again, for identifiers that share its slots (256 apart) too.
  AircraftTypeCache cache;
  for (int round = 0; round < 2; ++round) {
    for (std::uint32_t id :
         {0u, 1u, 2u, 20u, 41u, 42u, 256u, 257u, 65535u, 65536u, 65537u, 0xFFFFFFFFu, 1u}) {
      EXPECT_EQ(cache.find(id, database.lookup), database.lookup.firstAircraftType(id)) << id;
    }
    for (std::uint32_t id = 0; id <= 600; ++id) {
      ASSERT_EQ(cache.find(id, database.lookup), database.lookup.firstAircraftType(id)) << id;
    }
  }
}

// Few distinct identifiers, so most have duplicates; or, as a compiled world
// lists them, every plan and tile once in key order.
writer::TrafficFileSource lookupWorld(bool keyOrder) {
  std::mt19937 random(20240611);
  auto upTo = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n + 1)); };
  writer::TrafficFileSource source;
  source.airports = {{"KSEA", 0, 0, 0}};
  for (int i = 0; i < 120; ++i) {
    // 65535 wraps to 0.
    const auto typeId = static_cast<std::uint16_t>(i % 17 == 0 ? 65535 : upTo(40));
    source.aircraft.push_back(
        {typeId, static_cast<std::uint16_t>(i), "Type " + std::to_string(i), std::nullopt});
  }
  for (int i = 0; i < 300; ++i) {
    const auto id = static_cast<std::uint32_t>(keyOrder ? i + 3 : upTo(120));
    source.flightPlans.push_back({id, static_cast<std::uint32_t>(i), "P", 0, {}, std::nullopt});
  }
  for (int i = 0; i < 200; ++i) {
    const auto column = static_cast<std::uint16_t>(keyOrder ? i / 25 : upTo(6));
    const auto row = static_cast<std::uint16_t>(keyOrder ? i % 25 : upTo(6));
    source.tiles.push_back({column, row, {}, std::nullopt});
  }
  return source;
}

TEST(ScheduleLookup, AnswersAsAWalkFromTheHead) {
  for (const bool keyOrder : {false, true}) {
    SCOPED_TRACE(keyOrder ? "key order" : "duplicates");
    const test::TempDirectory dir;
    const test::MessageRecorder host;
    const test::WorldFiles files = test::writeWorld(dir.path(), lookupWorld(keyOrder), {});
    const TrafficDatabase database(files.trafficPath.c_str(), files.taxiPathPath.c_str());
    ASSERT_EQ(database.trafficStatus, kReadOk);
    expectAnswersAsWalks(database);
  }
}

// Each allocation of the load refused in turn (among them the block in which
// the read notes the plans for their index): the lookups answer as the walks
// do, or, after the message that indexing ran out of memory, find nothing.
TEST(ScheduleLookup, ARefusedAllocationStillAnswersAsAWalk) {
  for (const bool keyOrder : {false, true}) {
    SCOPED_TRACE(keyOrder ? "key order" : "duplicates");
    const test::TempDirectory dir;
    test::MessageRecorder host;
    const test::WorldFiles files = test::writeWorld(dir.path(), lookupWorld(keyOrder), {});
    int refusals = 0;
    for (std::uint64_t nth = 1;; ++nth) {
      SCOPED_TRACE("allocation " + std::to_string(nth));
      host.clear();
      failAllocation(nth);
      const TrafficDatabase database(files.trafficPath.c_str(), files.taxiPathPath.c_str());
      const bool reached = allocationsCounted() >= nth;
      failAllocation(0);
      if (!reached) break;
      ++refusals;
      bool indexRefused = false;
      for (const std::string& text : host.texts())
        indexRefused |= text.find("while indexing") != std::string::npos;
      if (indexRefused) {
        EXPECT_EQ(database.lookup.firstPlan(3), nullptr);
        EXPECT_EQ(database.lookup.firstTile(TileKey{0, 0}), nullptr);
      } else {
        expectAnswersAsWalks(database);
      }
    }
    EXPECT_GE(refusals, 8);
  }
}

TEST(ScheduleLookup, EmptyListsFindNothing) {
  ScheduleLookup lookup;
  lookup.build(nullptr, nullptr, nullptr);
  EXPECT_EQ(lookup.firstTile(TileKey{0, 0}), nullptr);
  EXPECT_EQ(lookup.firstPlan(0), nullptr);
  EXPECT_EQ(lookup.firstAircraftType(0), nullptr);
}

}  // namespace
}  // namespace velmor
