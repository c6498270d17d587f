// The rebuild's working storage: the shown flights of the old table found by
// flight plan, each once, in table order, from one rebuild to the next.
#include "scheduler/rebuild_buffers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "os/heap.h"

namespace velmor {
namespace {

// A table of flights with the given plans; those marked shown get a host
// handle (never dereferenced).
class Table {
 public:
  Table(const std::vector<std::uint32_t>& plans, const std::vector<bool>& shown) {
    EXPECT_TRUE(growActiveFlightTable(table, static_cast<std::int32_t>(plans.size())));
    for (std::size_t i = 0; i < plans.size(); ++i) {
      ActiveFlight& flight = table[table.count++];
      flight.flightPlanId = plans[i];
      flight.hostHandle = shown[i] ? &handle : nullptr;
    }
  }
  ~Table() { releaseActiveFlightTable(table); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  ActiveFlightTable table;
  int handle = 0;
};

TEST(RebuildBuffers, TakesEachPlansShownFlightsInTableOrderOnce) {
  RebuildBuffers buffers;
  struct Round {
    std::vector<std::uint32_t> plans;
    std::vector<bool> shown;
    std::vector<std::uint32_t> asked;
    std::vector<std::int32_t> taken;
  };
  const Round rounds[] = {
      // A plan shown twice gives its flights in table order, then none; a
      // flight without an object and a plan never shown give none.
      {{7, 3, 7, 9, 7},
       {true, true, true, false, true},
       {7, 9, 7, 3, 7, 7, 4, 3},
       {0, -1, 2, 1, 4, -1, -1, -1}},
      // The next rebuild forgets the last one's plans.
      {{4}, {true}, {7, 3, 4, 4}, {-1, -1, 0, -1}},
      // Nothing shown.
      {{5, 6}, {false, false}, {5, 6}, {-1, -1}},
      // An empty table.
      {{}, {}, {}, {}},
  };
  for (const Round& round : rounds) {
    const Table table(round.plans, round.shown);
    ASSERT_TRUE(buffers.indexShown(table.table));
    for (std::size_t i = 0; i < round.asked.size(); ++i) {
      EXPECT_EQ(buffers.takeShown(round.asked[i]), round.taken[i]) << "plan " << round.asked[i];
    }
  }
  // Plans whose identifiers share their low bits, more than the index had
  // room for: it grows.
  std::vector<std::uint32_t> plans;
  for (std::uint32_t i = 0; i < 600; ++i) plans.push_back((i % 300) << 20);
  const Table busy(plans, std::vector<bool>(plans.size(), true));
  ASSERT_TRUE(buffers.indexShown(busy.table));
  for (std::uint32_t i = 0; i < 600; ++i)
    EXPECT_EQ(buffers.takeShown((i % 300) << 20), static_cast<std::int32_t>(i));
  EXPECT_EQ(buffers.takeShown(0), -1);
}

TEST(RebuildBuffers, RefusedHeapLeavesTheIndexUnusable) {
  RebuildBuffers buffers;
  const Table table({1, 2}, {true, true});
  failAllocation(1);
  const bool indexed = buffers.indexShown(table.table);
  failAllocation(0);
  EXPECT_FALSE(indexed);
  failAllocation(1);
  EXPECT_EQ(buffers.slots(10), nullptr);
  failAllocation(1);
  EXPECT_EQ(buffers.entryList(10), nullptr);
  failAllocation(0);
  EXPECT_NE(buffers.slots(10), nullptr);
  EXPECT_TRUE(buffers.indexShown(table.table));
  EXPECT_EQ(buffers.takeShown(2), 1);
}

}  // namespace
}  // namespace velmor
