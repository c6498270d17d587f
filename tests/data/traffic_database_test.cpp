// Construction and destruction of the database: the order of the steps, what
// each failure leaves, messages held before the host arrives, and the release
// of everything at the end.
#include "data/traffic_database.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host_interface/host_function_table.h"
#include "host_interface/host_services.h"
#include "os/heap.h"
#include "support/message_recorder.h"
#include "support/temp_directory.h"
#include "support/world_files.h"
#include "traffic_fixtures.h"

namespace velmor {
namespace {

using test::listLength;

// The two files are read independently: a failure of the first must not keep the second from being
// read. Both messages expected here are about the traffic file.
TEST(TrafficDatabase, MissingTrafficFileStillReadsTheTaxiPaths) {
  const test::TempDirectory dir;
  const test::MessageRecorder host;
  const test::WorldFiles files =
      test::writeWorld(dir.path(), test::smallTraffic(), test::smallTaxiPaths().paths);
  const std::string absent = dir.file("absent.bgl");
  const TrafficDatabase database(absent.c_str(), files.taxiPathPath.c_str());
  EXPECT_EQ(database.trafficStatus, kReadNotOpened);
  EXPECT_EQ(host.texts(), (std::vector<std::string>{"ERR_UNABLE_TO_OPEN_FILE : traffic.bgl",
                                                    "ERR_UNABLE_TO_OPEN_FILE : traffic.bgl"}));
  EXPECT_EQ(database.airports, nullptr);
  EXPECT_EQ(database.aircraftTypes, nullptr);
  EXPECT_EQ(database.flightPlans, nullptr);
  EXPECT_EQ(database.tileSchedules, nullptr);
  // The index is built even so, empty but not null.
  EXPECT_NE(database.airportIndex.records, nullptr);
  // The index can thus be handed to a search with its count of 0 without a special case for a
  // missing file.
  EXPECT_EQ(database.airportIndex.count, 0);
  EXPECT_EQ(database.taxiPathStatus, kReadOk);
  EXPECT_EQ(listLength(database.taxiPaths), 3);
}

TEST(TrafficDatabase, ReadsTheHostsFilesFromTheWorkingDirectory) {
  const test::TempDirectory dir;
  const test::MessageRecorder host;
  test::writeWorld(dir.path(), test::smallTraffic(), test::smallTaxiPaths().paths);
  const test::WorkingDirectoryGuard inside(dir.path());
  // Without arguments the database opens its files by relative name, so the guard must already
  // have moved into the directory that holds them.
  const TrafficDatabase database;
  EXPECT_EQ(database.trafficStatus, kReadOk);
  EXPECT_EQ(database.taxiPathStatus, kReadOk);
  EXPECT_TRUE(host.messages().empty());
  EXPECT_EQ(database.airportIndex.count, 3);
  EXPECT_EQ(findAirport("EDDF", database.airportIndex.records, database.airportIndex.count).status,
            kAirportFound);
  // The lookup gives a pointer to the record in the list itself, not to a copy; plan 200 is the
  // second one in the file.
  EXPECT_EQ(database.lookup.firstPlan(200), database.flightPlans->next);
  EXPECT_EQ(listLength(database.taxiPaths), 3);
}

TEST(TrafficDatabase, HoldsMessagesRaisedBeforeTheHostArrives) {
  const test::TempDirectory dir;
  const test::WorkingDirectoryGuard inside(dir.path());
  // Starts without a host and with nothing held, so that the count below comes from this database
  // alone.
  resetHostTable();
  {
    const TrafficDatabase database;  // neither file exists
    EXPECT_EQ(database.trafficStatus, kReadNotOpened);
    EXPECT_EQ(database.taxiPathStatus, kReadNotOpened);
  }
  // Two messages for the traffic file and one for the taxi paths. They are counted after the
  // database is gone, so they must not depend on its storage.
  EXPECT_EQ(heldMessageCount(), 3);
  std::ifstream diagnostic(dir.file("__DDEBUG_TP.txt"));
  EXPECT_TRUE(diagnostic.good());
  resetHostTable();
}

TEST(TrafficDatabase, DestructionReleasesEveryBlock) {
  const test::TempDirectory dir;
  const test::MessageRecorder host;
  const test::WorldFiles files =
      test::writeWorld(dir.path(), test::smallTraffic(), test::smallTaxiPaths().paths);
  // Taken after the world is written, so that only the blocks of the database make a difference.
  const HeapUsage before = heapUsage();
  {
    const TrafficDatabase database(files.trafficPath.c_str(), files.taxiPathPath.c_str());
    // Shows that the database does hold blocks here; otherwise the equal counts after its
    // destruction would prove nothing.
    EXPECT_GT(heapUsage().blocks, before.blocks);
  }
  EXPECT_EQ(heapUsage().blocks, before.blocks);
  EXPECT_EQ(heapUsage().bytes, before.bytes);
}

}  // namespace
}  // namespace velmor
