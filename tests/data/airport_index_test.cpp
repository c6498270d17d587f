// The airport index: order last character first, binary search with the
// case-insensitive final check, and the conversion to radians.
#include "data/airport_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/airport_code_cache.h"
#include "os/heap.h"

namespace velmor {
namespace {

// A list of airports made in memory, in the given order, released at the end.
class AirportList {
 public:
  explicit AirportList(const std::vector<std::string>& codes) {
    AirportRecord** tail = &head;
    for (const std::string& code : codes) {
      auto* airport = static_cast<AirportRecord*>(allocateZeroed(sizeof(AirportRecord)));
      // At most four bytes go into the zeroed record, so a shorter code such as K12 keeps a zero
      // fourth byte and the text stays terminated.
      std::memcpy(airport->icao, code.data(), code.size() < 4 ? code.size() : 4);
      *tail = airport;
      tail = &airport->next;
    }
    index = buildAirportIndex(head);
  }
  ~AirportList() {
    releaseAirportIndex(&index);
    while (head != nullptr) {
      AirportRecord* next = head->next;
      releaseBlock(head);
      head = next;
    }
  }
  AirportList(const AirportList&) = delete;
  AirportList& operator=(const AirportList&) = delete;

  std::vector<std::string> order() const {
    std::vector<std::string> codes;
    for (std::int32_t i = 0; i < index.count; ++i) codes.push_back(index.records[i]->icao);
    return codes;
  }
  AirportLookup find(const std::string& code) const {
    char key[5] = {};
    std::memcpy(key, code.data(), code.size() < 4 ? code.size() : 4);
    return findAirport(key, index.records, index.count);
  }

  AirportRecord* head = nullptr;
  AirportIndex index{nullptr, 0};
};

TEST(AirportIndex, OrdersCodesLastCharacterFirst) {
  // The nine codes all differ in their fourth byte, which alone settles the order here: K12 has a
  // zero there and comes first, then A, F, G, L, M, O, S and X.
  const AirportList list({"KLAX", "EGLL", "KSEA", "EHAM", "K12", "KBOS", "EDDF", "LFPG", "KSFO"});
  EXPECT_EQ(list.order(), (std::vector<std::string>{"K12", "KSEA", "EDDF", "LFPG", "EGLL", "EHAM", "KSFO",
                                                    "KBOS", "KLAX"}));
}

TEST(AirportIndex, FindsEveryCodeAndOnlyThose) {
  const AirportList list({"KLAX", "EGLL", "KSEA", "EHAM", "K12", "KBOS", "EDDF", "LFPG", "KSFO"});
  for (const std::string& code : list.order()) {
    const AirportLookup found = list.find(code);
    EXPECT_EQ(found.status, kAirportFound) << code;
    ASSERT_NE(found.airport, nullptr);
    EXPECT_STREQ(found.airport->icao, code.c_str());
  }
  // KSEB differs from KSEA in the last character only, AAAA shares its last character, K1 and K123
  // are a shorter and a longer neighbour of K12, and ZZZZ sorts past KLAX.
  for (const char* absent : {"KSEB", "K1", "AAAA", "ZZZZ", "", "K123"}) {
    const AirportLookup missing = list.find(absent);
    EXPECT_EQ(missing.status, kAirportNotFound) << absent;
    EXPECT_EQ(missing.airport, nullptr);
  }
}

// With a single record no ordering step can steer the search away from it, so the lower-case key
// reaches the check that ignores case.
TEST(AirportIndex, LowerCaseKeyFoundThroughTheFinalCheck) {
  const AirportList single({"KSEA"});
  EXPECT_EQ(single.find("KSEA").status, kAirportFound);
  EXPECT_EQ(single.find("KSEB").status, kAirportNotFound);
  const AirportLookup lower = single.find("ksea");
  EXPECT_EQ(lower.status, kAirportFound);
  EXPECT_EQ(lower.airport, single.head);
}

TEST(AirportIndex, DuplicatesAreKeptAndOneOfThemFound) {
  const AirportList list({"KSEA", "EDDF", "KSEA"});
  EXPECT_EQ(list.index.count, 3);
  // Which of the two equal records comes back is left open, so the test compares the code and not
  // the pointer.
  const AirportLookup found = list.find("KSEA");
  ASSERT_EQ(found.status, kAirportFound);
  EXPECT_STREQ(found.airport->icao, "KSEA");
}

TEST(AirportIndex, EmptyListGivesEmptyIndex) {
  const AirportList empty({});
  // Even an empty index has a non-null records array. The last check below passes a null array
  // with count 0, which must also give no airport.
  EXPECT_NE(empty.index.records, nullptr);
  EXPECT_EQ(empty.index.count, 0);
  EXPECT_EQ(empty.find("KSEA").status, kAirportNotFound);
  EXPECT_EQ(findAirport("KSEA", nullptr, 0).airport, nullptr);
}

TEST(AirportIndex, ClearsBytesAfterTheCodesEnd) {
  AirportList list({"KSEA"});
  // An X left behind the terminator would count as the fourth character, the first one the order
  // looks at, and the zero-padded key AB would not match it.
  std::memcpy(list.head->icao, "AB\0X", 4);
  // The old index is released before it is overwritten; the destructor later releases the new one.
  releaseAirportIndex(&list.index);
  list.index = buildAirportIndex(list.head);
  // Compares five bytes with memcmp because a string comparison would stop at the first zero.
  EXPECT_EQ(std::memcmp(list.head->icao, "AB\0\0\0", 5), 0);
  EXPECT_EQ(list.find("AB").status, kAirportFound);
}

// More codes than the cache has slots, so that codes share slots; lower-case
// keys (found through the final check or not, depending on the search path)
// and absent codes too. Every answer must be findAirport's, asked once or
// again, and follow the index the cache is given.
TEST(AirportCodeCache, AnswersAsFindAirportDoes) {
  std::vector<std::string> codes;
  for (int i = 0; i < 6000; ++i) {
    // The first three characters repeat only after 26 * 26 * 10 = 6760 values, so all 6000 codes
    // differ. For i = 705 they are D, B and 1, and as 705 divides by 3 an F follows: DB1F.
    std::string code = {static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26 % 26),
                        static_cast<char>('0' + i / 676 % 10)};
    if (i % 3 == 0) code += static_cast<char>('A' + i % 7);
    codes.push_back(code);
  }
  const AirportList list(codes);
  const AirportList other({"KSEA", "EDDF", "ksea"});
  std::vector<std::string> keys = codes;
  for (int i = 0; i < 6000; i += 5) {
    std::string lower = codes[static_cast<std::size_t>(i)];
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    keys.push_back(lower);
  }
  for (const char* absent : {"ZZZZ", "", "K1", "KSEA", "eddf"}) keys.push_back(absent);

  auto cache = std::make_unique<AirportCodeCache>();
  // One cache serves all three passes. Going to the other list and back would expose an answer
  // kept from the previous index, since the airport pointers differ between lists.
  for (const AirportList* index : {&list, &other, &list}) {
    for (int round = 0; round < 2; ++round) {
      for (const std::string& code : keys) {
        char key[5] = {};
        std::memcpy(key, code.data(), code.size() < 4 ? code.size() : 4);
        const AirportLookup expected = findAirport(key, index->index.records, index->index.count);
        const AirportLookup cached = cache->find(key, index->index);
        ASSERT_EQ(cached.status, expected.status) << code;
        ASSERT_EQ(cached.airport, expected.airport) << code;
      }
    }
  }
}

TEST(AirportPoint, ConvertsDegreesAndMinutesToRadians) {
  struct Case {
    std::int32_t latitudeDegrees;
    float latitudeMinutes;
    std::int32_t longitudeDegrees;
    float longitudeMinutes;
    double latitude;
    double longitude;
  };
  // Minutes carry the same sign as the degrees: -122 degrees and -18 minutes make -122.3 degrees.
  const Case cases[] = {
      {45, 0.0f, -122, -18.0f, 0.7853981633974483, -2.134537675189065},
      {-33, -30.0f, 0, 0.0f, -33.5 * 0.017453292519943295, 0.0},
      {90, 0.0f, -180, 0.0f, 1.5707963267948966, -3.141592653589793},
  };
  for (const Case& c : cases) {
    const GeoPoint point =
        degreesMinutesToRadians(c.latitudeDegrees, c.latitudeMinutes, c.longitudeDegrees, c.longitudeMinutes);
    EXPECT_DOUBLE_EQ(point.latitude, c.latitude);
    EXPECT_DOUBLE_EQ(point.longitude, c.longitude);
  }
  AirportRecord airport{};
  airport.latitudeDegrees = 45;
  airport.longitudeDegrees = -122;
  airport.longitudeMinutes = -18.0f;
  EXPECT_EQ(airportPoint(airport).longitude, -2.134537675189065);
}

}  // namespace
}  // namespace velmor
