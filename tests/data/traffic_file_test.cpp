// The traffic file reader against files made by our writer: whole reads of
// every record kind, the failures a broken file can hold, and truncation at
// every byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/message_recorder.h"
#include "support/temp_directory.h"
#include "support/world_files.h"
#include "traffic_fixtures.h"

namespace velmor {
namespace {

using test::listLength;
using test::TrafficLists;
using writer::TrafficFileSource;

// The whole text expected by the host: once when a read ends short, twice when the file can't be
// opened.
const char kTrafficMessage[] = "ERR_UNABLE_TO_OPEN_FILE : traffic.bgl";

// GoogleTest builds a new fixture object for each test, so no file or message carries over from
// one test to the next. Both overloads of write end at the one path traffic.bgl, so within a test
// a later write takes the place of the earlier file.
class TrafficFileTest : public ::testing::Test {
 protected:
  std::string write(const TrafficFileSource& source) { return write(writer::encodeTrafficFile(source)); }
  std::string write(const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir.file("traffic.bgl");
    test::writeBytes(path, bytes);
    return path;
  }

  test::TempDirectory dir;
  // Receives what the TrafficLists constructor shows after its read. Messages add up within a
  // test, so the loops that compare them clear the recorder before each read.
  test::MessageRecorder host;
};

TEST_F(TrafficFileTest, ReadsEveryRecordKindAsWritten) {
  const TrafficFileSource source = test::smallTraffic();
  const TrafficLists lists(write(source));
  ASSERT_EQ(lists.status, kReadOk);
  EXPECT_TRUE(host.messages().empty());

  // Airports come sorted by code, case-insensitively: EDDF, K12, KSEA.
  const char* const order[] = {"EDDF", "K12", "KSEA"};
  // Gives the source position of each airport in sorted order: EDDF was written second, K12 third
  // and KSEA first. K12 precedes KSEA because the digit 1 has a lower character code than S.
  const int sourceIndex[] = {1, 2, 0};
  const AirportRecord* airport = lists.airports;
  // The assertion ends the test before a null record is dereferenced when the list is too short;
  // the null check after the loop catches a list that is too long.
  for (int i = 0; i < 3; ++i, airport = airport->next) {
    ASSERT_NE(airport, nullptr);
    const writer::AirportSource& written = source.airports[sourceIndex[i]];
    // The expected degrees and minutes come from the same packed integers that were written, so
    // they are compared exactly, without a tolerance.
    const DecodedCoordinates expected = decodeCoordinates(written.packedLatitude, written.packedLongitude);
    EXPECT_STREQ(airport->icao, order[i]);
    EXPECT_EQ(airport->latitudeDegrees, expected.latitudeDegrees);
    EXPECT_EQ(airport->latitudeMinutes, expected.latitudeMinutes);
    EXPECT_EQ(airport->longitudeDegrees, expected.longitudeDegrees);
    EXPECT_EQ(airport->longitudeMinutes, expected.longitudeMinutes);
    EXPECT_EQ(airport->elevation, written.elevationMetres);
  }
  EXPECT_EQ(airport, nullptr);

  // Type identifiers are kept plus 1, in 16 bits: 65535 becomes 0.
  const AircraftTypeRecord* type = lists.aircraftTypes;
  // The identifiers 0, 7 and 65535 of the source, each plus 1 in 16 bits. They also show that
  // aircraft types stay in file order and aren't sorted as airports are.
  const std::uint16_t typeIds[] = {1, 8, 0};
  for (std::size_t i = 0; i < source.aircraft.size(); ++i, type = type->next) {
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->typeId, typeIds[i]);
    EXPECT_EQ(type->cruiseKnots, source.aircraft[i].cruiseKnots);
    EXPECT_EQ(std::string(type->title), source.aircraft[i].title);
  }
  EXPECT_EQ(type, nullptr);

  const FlightPlanRecord* plan = lists.flightPlans;
  for (const writer::FlightPlanSource& written : source.flightPlans) {
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->flightPlanId, written.flightPlanId);
    // A plan's type identifier is also kept plus 1, but without the 16-bit wrap, so 65535 would
    // give 65536 here and not 0.
    EXPECT_EQ(plan->aircraftTypeId, written.aircraftTypeId + 1);
    // The period code is bits 8 to 11 of the flags. The first plan's flags are 6 * 256 + 100,
    // which gives 6; the low byte, 100, plays no part.
    EXPECT_EQ(plan->periodCode, (written.flags >> 8) & 0xF);
    // An 8-character registration has no terminator and is read whole.
    EXPECT_EQ(std::string(plan->registration, strnlen(plan->registration, 8)), written.registration);
    // Must hold before the loop below, which steps through the legs as an array and has no
    // terminator to stop at.
    ASSERT_EQ(plan->legCount, written.legs.size());
    const FlightLeg* leg = plan->legs;
    for (const writer::LegSource& writtenLeg : written.legs) {
      EXPECT_EQ(leg->departureTime, decodePackedTime(writtenLeg.packedDeparture));
      EXPECT_EQ(leg->arrivalTime, decodePackedTime(writtenLeg.packedArrival));
      EXPECT_EQ(leg->altitude, writtenLeg.altitudeHundreds);
      EXPECT_EQ(leg->number, writtenLeg.number);
      // At most four characters are looked at, so a code that fills them needs no terminator: EDDF
      // is taken whole, K12 ends at three.
      EXPECT_EQ(std::string(leg->destinationIcao, strnlen(leg->destinationIcao, 4)),
                writtenLeg.destinationIcao);
      ++leg;
    }
    plan = plan->next;
  }
  EXPECT_EQ(plan, nullptr);

  const TileSchedule* tile = lists.tileSchedules;
  for (const writer::TileSource& written : source.tiles) {
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->key.column, written.column);
    EXPECT_EQ(tile->key.row, written.row);
    EXPECT_EQ(tile->entryCount, written.entries.size());
    // entryCount is the number the record announces, entriesRead the number that was read. They
    // agree in a whole file, and the second must be right before the entries are indexed.
    ASSERT_EQ(tile->entriesRead, written.entries.size());
    for (std::size_t i = 0; i < written.entries.size(); ++i) {
      const TileScheduleEntry& entry = tile->entries[i];
      EXPECT_EQ(entry.flightPlanId, written.entries[i].flightPlanId);
      EXPECT_EQ(entry.startTime(), decodePackedTime(written.entries[i].packedStart));
      EXPECT_EQ(entry.endTime(), decodePackedTime(written.entries[i].packedEnd));
    }
    tile = tile->next;
  }
  EXPECT_EQ(tile, nullptr);
}

// The input tells several orders apart. A case-sensitive sort would put KSEA before kbos, and a
// stable sort on the code alone would leave kbos, first in the file, ahead of KBOS. KBOS has to
// come first because its coordinates are 0 and those of kbos are 1.
TEST_F(TrafficFileTest, SortsAirportsIgnoringCaseAndKeepsDuplicates) {
  TrafficFileSource source = test::smallTraffic();
  source.airports = {
      {"kbos", 1, 1, 0}, {"KSEA", 2, 2, 0}, {"EGLL", 3, 3, 0}, {"KBOS", 0, 0, 0}, {"ksea", 5, 5, 0}};
  const TrafficLists lists(write(source));
  ASSERT_EQ(lists.status, kReadOk);
  std::vector<std::string> codes;
  for (const AirportRecord* a = lists.airports; a != nullptr; a = a->next) codes.push_back(a->icao);
  // Equal codes go on comparing the coordinates that follow them.
  EXPECT_EQ(codes, (std::vector<std::string>{"EGLL", "KBOS", "kbos", "KSEA", "ksea"}));
}

TEST_F(TrafficFileTest, KeepsOddValuesAsRead) {
  TrafficFileSource source = test::smallTraffic();
  source.aircraft[0].title = std::string(150, 'T');                       // longer than the field: cut
  source.aircraft[2].title = "NoTerminator";                              // last record: size omits the NUL
  // 10 bytes of record header and the 12 characters of the title.
  source.aircraft[2].sizeOverride = static_cast<std::uint16_t>(10 + 12);  // the stray NUL is never read
  source.flightPlans[0].flags = 0x0F00;                                   // period code 15 is kept
  source.flightPlans[1].aircraftTypeId = 65535;                           // matches no type once plus 1
  source.flightPlans[1].legs = {};                                        // size 22: no legs, no error
  source.tiles[1].entries = {};                                           // size 8: no entries, no error
  const TrafficLists lists(write(source));
  ASSERT_EQ(lists.status, kReadOk);
  // Of the 150 characters written, 103 remain before the terminator.
  EXPECT_EQ(std::string(lists.aircraftTypes->title), std::string(103, 'T'));
  EXPECT_STREQ(lists.aircraftTypes->next->next->title, "NoTerminator");
  EXPECT_EQ(lists.flightPlans->periodCode, 15);
  EXPECT_EQ(lists.flightPlans->next->aircraftTypeId, 65536u);
  EXPECT_EQ(lists.flightPlans->next->legs, nullptr);
  EXPECT_EQ(lists.tileSchedules->next->entryCount, 0u);
  EXPECT_EQ(lists.tileSchedules->next->entries, nullptr);
}

TEST_F(TrafficFileTest, ReadsRecordsStrictlyInSequence) {
  // Sizes that announce a few bytes more than the parts hold: the reader
  // does not skip them, the next record's header follows the last part.
  const TrafficFileSource plain = test::smallTraffic();
  TrafficFileSource padded = plain;
  // The extra 11 bytes are one short of a 12-byte leg, so the size still means two legs: (57 - 22)
  // / 12 is 2. In the same way the tile's extra 7 are one short of an 8-byte entry. One byte more
  // in either would announce another part.
  padded.flightPlans[0].sizeOverride = static_cast<std::uint32_t>(22 + 12 * 2 + 11);
  padded.tiles[0].sizeOverride = static_cast<std::uint32_t>(8 + 8 * 2 + 7);
  const TrafficLists expected(write(plain));
  const std::vector<std::string> expectedRecords = test::describe(expected);
  const TrafficLists lists(write(padded));
  EXPECT_EQ(lists.status, kReadOk);
  EXPECT_EQ(test::describe(lists), expectedRecords);
}

// Each case puts one fault into a fresh copy of the small world, which holds 3 airports, 3 types,
// 2 plans and 2 tiles when whole. The sections are read in that order, so those after the fault
// stay empty.
TEST_F(TrafficFileTest, BrokenFilesEndTheReadKeepingWhatCameBefore) {
  struct Case {
    const char* fault;
    std::function<void(TrafficFileSource&)> breakIt;
    // The records expected to survive. A plan or tile whose size is below its header is dropped,
    // but one whose size runs beyond the file is kept with the parts that could be read: for the
    // second plan, size 21 leaves 1 plan and 0xFFFFFFFF leaves 2. Airports are all or nothing, so
    // an excessive count leaves none of them, while the same count leaves all three aircraft
    // types.
    int airports, types, plans, tiles;
  };
  const Case cases[] = {
      {"no airports", [](TrafficFileSource& s) { s.airportCountOverride = 0; }, 0, 0, 0, 0},
      {"airport count beyond the file", [](TrafficFileSource& s) { s.airportCountOverride = 0xFFFFFFFFu; }, 0,
       0, 0, 0},
      {"empty title",
       [](TrafficFileSource& s) {
         s.aircraft[1].title = "";
         // Leaves the header alone with no byte for a title, which fails just as a size of 9 does.
         s.aircraft[1].sizeOverride = 10;
       },
       3, 1, 0, 0},
      {"aircraft size below header", [](TrafficFileSource& s) { s.aircraft[1].sizeOverride = 9; }, 3, 1, 0,
       0},
      {"aircraft count beyond the file", [](TrafficFileSource& s) { s.aircraftCountOverride = 0xFFFFFFFFu; },
       3, 3, 0, 0},
      {"flight plan size below header", [](TrafficFileSource& s) { s.flightPlans[1].sizeOverride = 21; }, 3,
       3, 1, 0},
      {"flight plan size beyond the file",
       [](TrafficFileSource& s) { s.flightPlans[1].sizeOverride = 0xFFFFFFFFu; }, 3, 3, 2, 0},
      {"flight plan count beyond the file", [](TrafficFileSource& s) { s.flightPlanCountOverride = 1000000; },
       3, 3, 2, 0},
      {"tile size below header", [](TrafficFileSource& s) { s.tiles[1].sizeOverride = 7; }, 3, 3, 2, 1},
      {"tile size beyond the file", [](TrafficFileSource& s) { s.tiles[0].sizeOverride = 0xFFFFFFF8u; }, 3, 3,
       2, 1},
      {"tile count beyond the file", [](TrafficFileSource& s) { s.tileCountOverride = 0xFFFFFFFFu; }, 3, 3, 2,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    TrafficFileSource source = test::smallTraffic();
    c.breakIt(source);
    // Without this the messages of earlier cases would remain, and the check for exactly one
    // message would fail from the second case on.
    host.clear();
    const TrafficLists lists(write(source));
    EXPECT_EQ(lists.status, kReadShort);
    EXPECT_EQ(host.texts(), std::vector<std::string>{kTrafficMessage});
    EXPECT_EQ(host.messages().at(0).kind, 35);
    EXPECT_EQ(listLength(lists.airports), c.airports);
    EXPECT_EQ(listLength(lists.aircraftTypes), c.types);
    EXPECT_EQ(listLength(lists.flightPlans), c.plans);
    EXPECT_EQ(listLength(lists.tileSchedules), c.tiles);
  }
}

// The size, 328, announces 40 entries where one was written. This is the last tile, so no later
// bytes can pass for entries. Code that walks a tile's entries must therefore stop at entriesRead,
// not at entryCount.
TEST_F(TrafficFileTest, TileKeepsAnnouncedEntryCountWhenCutShort) {
  TrafficFileSource source = test::smallTraffic();
  source.tiles[1].sizeOverride = 8 + 8 * 40;
  const TrafficLists lists(write(source));
  EXPECT_EQ(lists.status, kReadShort);
  const TileSchedule* tile = lists.tileSchedules->next;
  EXPECT_EQ(tile->entryCount, 40u);
  EXPECT_EQ(tile->entriesRead, 1u);
}

// The status and the second message set this apart from a file that opens but ends early, which
// gives kReadShort and one message.
TEST_F(TrafficFileTest, MissingFileIsReportedTwice) {
  const TrafficLists lists(dir.file("absent.bgl"));
  EXPECT_EQ(lists.status, kReadNotOpened);
  const AirportRecord* airports = lists.airports;
  const AircraftTypeRecord* types = lists.aircraftTypes;
  const FlightPlanRecord* plans = lists.flightPlans;
  const TileSchedule* tiles = lists.tileSchedules;
  EXPECT_EQ(host.texts(), (std::vector<std::string>{kTrafficMessage, kTrafficMessage}));
  EXPECT_EQ(airports, nullptr);
  EXPECT_EQ(types, nullptr);
  EXPECT_EQ(plans, nullptr);
  EXPECT_EQ(tiles, nullptr);
}

// Cuts run from an empty file to one lacking only its last byte, and all must end as short reads.
// Airports are sorted after reading, so a partly kept table would not be a prefix: KSEA is first
// in the file, EDDF in the list.
TEST_F(TrafficFileTest, EveryTruncationFailsCleanlyKeepingAPrefix) {
  const std::vector<std::uint8_t> bytes = writer::encodeTrafficFile(test::smallTraffic());
  const TrafficLists whole(write(bytes));
  ASSERT_EQ(whole.status, kReadOk);
  const std::vector<std::string> all = test::describe(whole);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    host.clear();
    const TrafficLists lists(write(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut)));
    ASSERT_EQ(lists.status, kReadShort);
    ASSERT_EQ(host.messages().size(), 1u);
    const std::vector<std::string> read = test::describe(lists);
    // Has to come before std::equal, which is given no end for the second range and would run past
    // it if more lines were read than the whole file has.
    ASSERT_LE(read.size(), all.size());
    ASSERT_TRUE(std::equal(read.begin(), read.end(), all.begin()));
  }
}

}  // namespace
}  // namespace velmor
