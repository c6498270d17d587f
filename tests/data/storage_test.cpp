// How the records are held: the arena, the heap layer's failure hook, the
// readers when the heap runs out at any allocation, and the values the
// readers refuse because the host cannot be given them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "data/record_arena.h"
#include "os/heap.h"
#include "support/message_recorder.h"
#include "support/temp_directory.h"
#include "support/world_files.h"
#include "traffic_fixtures.h"

namespace velmor {
namespace {

const char kTrafficMessage[] = "ERR_UNABLE_TO_OPEN_FILE : traffic.bgl";
const char kTaxiMessage[] = "ERR_UNABLE_TO_OPEN_FILE : TaxiPath.bgl";

// Disarms the hook whatever a test does.
struct HookGuard {
  ~HookGuard() { failAllocation(0); }
};

TEST(HeapFailureHook, FailsTheNthAllocationOnceThenHeapGivesAgain) {
  HookGuard guard;
  failAllocation(2);
  void* first = tryAllocateZeroed(16);
  void* second = tryAllocateZeroed(16);
  void* third = tryAllocateZeroed(16);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  failAllocation(1);
  EXPECT_EQ(tryReallocateZeroed(first, 64), nullptr);  // the block stays the caller's
  releaseBlock(first);
  releaseBlock(third);
}

TEST(RecordArena, HoldsManyRecordsInFewBlocksZeroFilledAndAligned) {
  const HeapUsage before = heapUsage();
  {
    RecordArena arena;
    for (int i = 0; i < 50000; ++i) {
      auto* record = static_cast<unsigned char*>(arena.allocate(24));
      ASSERT_NE(record, nullptr);
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(record) % 16, 0u);
      for (int b = 0; b < 24; ++b) ASSERT_EQ(record[b], 0);
      record[0] = 1;
    }
    // 50,000 records of 32 bytes in blocks that double from 64 KiB.
    EXPECT_LE(arena.blockCount(), 6u);
    EXPECT_EQ(heapUsage().blocks - before.blocks, arena.blockCount());
    // A piece larger than a block gets one of its own; the last piece shrinks.
    void* large = arena.allocate(std::size_t{40} << 20);
    ASSERT_NE(large, nullptr);
    const std::size_t held = arena.bytesHeld();
    arena.shrinkLast(large, 100);
    EXPECT_EQ(arena.bytesHeld(), held - (std::size_t{40} << 20) + 112);
    EXPECT_NE(arena.allocate(16), nullptr);  // from what was given back
  }
  EXPECT_EQ(heapUsage().blocks, before.blocks);
  EXPECT_EQ(heapUsage().bytes, before.bytes);
}

TEST(RecordArena, AHeapThatRefusesGivesNullAndLosesNothing) {
  HookGuard guard;
  RecordArena arena;
  ASSERT_NE(arena.allocate(16), nullptr);
  failAllocation(1);
  EXPECT_EQ(arena.allocate(std::size_t{1} << 20), nullptr);  // needs a new block
  EXPECT_EQ(arena.blockCount(), 1u);
  EXPECT_NE(arena.allocate(16), nullptr);  // the first block still serves
  EXPECT_EQ(arena.makeArray<std::uint64_t>(0), nullptr);
}

class ReaderStorageTest : public ::testing::Test {
 protected:
  std::string writeTraffic(const writer::TrafficFileSource& source) {
    const std::string path = dir.file("traffic.bgl");
    test::writeBytes(path, writer::encodeTrafficFile(source));
    return path;
  }
  std::string writeTaxi(const writer::TaxiPathFileSource& source) {
    const std::string path = dir.file("taxipark.bgl");
    test::writeBytes(path, writer::encodeTaxiPathFile(source));
    return path;
  }
  std::string progress() const { return dir.file("progress.txt"); }

  HookGuard guard;
  test::TempDirectory dir;
  test::MessageRecorder host;
};

bool isPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Every allocation of a read, failed in turn: the read ends short with the
// message that memory ran out (naming what was kept) and the usual one, and
// keeps a prefix of the whole read.
TEST_F(ReaderStorageTest, TrafficReadRunningOutAtAnyAllocationKeepsAPrefix) {
  const std::string path = writeTraffic(test::smallTraffic());
  const test::TrafficLists whole(path);
  ASSERT_EQ(whole.status, kReadOk);
  const std::vector<std::string> all = test::describe(whole);
  int failed = 0;
  for (std::uint64_t nth = 1;; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    host.clear();
    failAllocation(nth);
    const test::TrafficLists lists(path);
    const bool reached = allocationsCounted() >= nth;
    failAllocation(0);
    if (!reached) {
      EXPECT_EQ(lists.status, kReadOk);
      break;
    }
    if (lists.status == kReadOk) {
      // An allocation the reader can do without (its read-ahead window).
      EXPECT_TRUE(host.texts().empty());
      continue;
    }
    ++failed;
    EXPECT_EQ(lists.status, kReadShort);
    const std::vector<std::string> texts = host.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("memory ran out"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("kept"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], kTrafficMessage);
    EXPECT_TRUE(isPrefix(test::describe(lists), all));
  }
  EXPECT_GE(failed, 2);  // the airports' buffer and the arena's block at least
}

TEST_F(ReaderStorageTest, TaxiPathReadRunningOutAtAnyAllocationKeepsAPrefix) {
  const std::string path = writeTaxi(test::smallTaxiPaths());
  const test::TaxiPathList whole(path, progress());
  ASSERT_EQ(whole.status, kReadOk);
  const std::vector<std::string> all = test::describe(whole.paths);
  int failed = 0;
  for (std::uint64_t nth = 1;; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    host.clear();
    failAllocation(nth);
    const test::TaxiPathList list(path, progress());
    const bool reached = allocationsCounted() >= nth;
    failAllocation(0);
    if (!reached) break;
    if (list.status == kReadOk) {
      // An allocation the reader can do without (its read-ahead window).
      EXPECT_TRUE(host.texts().empty());
      continue;
    }
    ++failed;
    EXPECT_EQ(list.status, kReadShort);
    const std::vector<std::string> texts = host.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("memory ran out"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], kTaxiMessage);
    EXPECT_TRUE(isPrefix(test::describe(list.paths), all));
  }
  EXPECT_GE(failed, 1);
}

// A tile announcing far more entries than the file holds takes storage for
// what the file holds only.
TEST_F(ReaderStorageTest, AnnouncedCountsBeyondTheFileTakeNoStorage) {
  writer::TrafficFileSource source = test::smallTraffic();
  source.tiles[1].sizeOverride = 0xFFFFFFF8u;
  source.flightPlans[1].sizeOverride = 0xFFFFFFF0u;
  const HeapUsage before = heapUsage();
  const test::TrafficLists lists(writeTraffic(source));
  EXPECT_EQ(lists.status, kReadShort);
  EXPECT_LT(heapUsage().bytes - before.bytes, std::size_t{1} << 20);
}

struct OutOfRangeCase {
  const char* value;
  std::function<void(writer::TrafficFileSource&, writer::TaxiPathFileSource&)> breakIt;
  int traffic;  // expected status of each read
  int taxi;
  int airports, paths;  // records kept
};

// Finite but impossible values are refused at read time, each reported with
// its record: an airport is dropped and the read goes on; a taxi path is
// refused as a non-finite one is, ending the read.
TEST_F(ReaderStorageTest, ValuesTheHostCannotBeGivenAreRefused) {
  const OutOfRangeCase cases[] = {
      {"airport latitude -2^31", [](auto& t, auto&) { t.airports[0].packedLatitude = INT32_MIN; }, kReadOk,
       kReadOk, 2, 3},
      {"airport latitude 2^31 - 1", [](auto& t, auto&) { t.airports[2].packedLatitude = INT32_MAX; }, kReadOk,
       kReadOk, 2, 3},
      {"airport elevation 2 million m", [](auto& t, auto&) { t.airports[1].elevationMetres = 2000000; },
       kReadOk, kReadOk, 2, 3},
      {"taxi origin 1e9 arcseconds", [](auto&, auto& x) { x.paths[1].originLatitude = 1e9; }, kReadOk,
       kReadShort, 3, 1},
      {"node heading 1e308", [](auto&, auto& x) { x.paths[1].nodes[0].heading = 1e308; }, kReadOk, kReadShort,
       3, 1},
      {"node length -1.7e308", [](auto&, auto& x) { x.paths[0].nodes[1].length = -1.7e308; }, kReadOk,
       kReadShort, 3, 0},
      {"node end longitude 1e12", [](auto&, auto& x) { x.paths[1].nodes[0].endLongitude = 1e12; }, kReadOk,
       kReadShort, 3, 1},
  };
  for (const OutOfRangeCase& c : cases) {
    SCOPED_TRACE(c.value);
    writer::TrafficFileSource traffic = test::smallTraffic();
    writer::TaxiPathFileSource taxi = test::smallTaxiPaths();
    c.breakIt(traffic, taxi);
    host.clear();
    const test::TrafficLists lists(writeTraffic(traffic));
    const test::TaxiPathList paths(writeTaxi(taxi), progress());
    EXPECT_EQ(lists.status, c.traffic);
    EXPECT_EQ(paths.status, c.taxi);
    EXPECT_EQ(test::listLength(lists.airports), c.airports);
    EXPECT_EQ(test::listLength(paths.paths), c.paths);
    EXPECT_EQ(lists.report.problemCount + paths.report.problemCount, 1);
    const std::vector<std::string> texts = host.texts();
    ASSERT_EQ(texts.size(), 1u);
    if (c.traffic == kReadOk && c.airports == 2) {
      EXPECT_NE(texts[0].find("dropped"), std::string::npos) << texts[0];
    } else {
      EXPECT_EQ(texts[0], kTaxiMessage);
    }
  }
}

}  // namespace
}  // namespace velmor
