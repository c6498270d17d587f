// The taxi path lookup must answer exactly as a walk of the list does: the
// first path in file order of the code (at most 4 characters compared), the
// number and one of the kind's two letters, or none.
#include "data/taxi_path_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "os/heap.h"

namespace velmor {
namespace {

// Paths kept in a deque so that their addresses stay put as they are added.
struct PathList {
  std::deque<TaxiPath> paths;
  void add(const char* icao, char letter, std::uint16_t number) {
    TaxiPath path{};
    // At most 4 characters; the fifth byte stays the terminator.
    std::memcpy(path.icao, icao, std::min<std::size_t>(std::strlen(icao), 4));
    path.letter = letter;
    path.number = number;
    if (!paths.empty()) paths.back().next = nullptr;
    paths.push_back(path);
    for (std::size_t i = 0; i + 1 < paths.size(); ++i) paths[i].next = &paths[i + 1];
  }
  const TaxiPath* head() const { return paths.empty() ? nullptr : &paths.front(); }
};

const TaxiPath* walk(const TaxiPath* head, const char* icao, std::uint16_t number, GroundPathKind kind) {
  const char upper = kind == GroundPathKind::kArrival ? 'A' : 'D';
  const char lower = kind == GroundPathKind::kArrival ? 'a' : 'd';
  for (const TaxiPath* p = head; p != nullptr; p = p->next) {
    if ((p->letter == upper || p->letter == lower) && p->number == number &&
        std::strncmp(p->icao, icao, 4) == 0)
      return p;
  }
  return nullptr;
}

void expectAnswersAsTheWalk(const TaxiPathLookup& lookup, const PathList& list,
                            const std::vector<std::string>& codes,
                            const std::vector<std::uint16_t>& numbers) {
  for (const std::string& code : codes) {
    for (const std::uint16_t number : numbers) {
      for (const GroundPathKind kind : {GroundPathKind::kArrival, GroundPathKind::kDeparture}) {
        EXPECT_EQ(lookup.first(code.c_str(), number, kind), walk(list.head(), code.c_str(), number, kind))
            << "\"" << code << "\" " << number
            << (kind == GroundPathKind::kArrival ? " arrival" : " departure");
      }
    }
  }
}

// Codes of one to four characters, a fifth character the comparison never
// reaches, case that it does, several paths of one key in either letter,
// letters of neither kind, the extreme numbers.
PathList shapes() {
  PathList list;
  list.add("EDDF", 'a', 1);
  list.add("EDDF", 'A', 1);  // the lower-case one before it wins
  list.add("EDDF", 'D', 1);
  list.add("EDDF", 'd', 1);
  list.add("EDDF", 'X', 2);  // never taken
  list.add("EDD", 'A', 1);
  list.add("E", 'D', 0);
  list.add("", 'A', 65535);
  list.add("eddf", 'A', 1);
  list.add("EDDF", 'A', 65535);
  list.add("LSZH", 'D', 7);
  list.add("LSZH", 'A', 7);
  list.add("EDDF", 'A', 1);  // a third of the key, never taken
  return list;
}

const std::vector<std::string> kCodes = {"EDDF", "EDDFX", "EDD",  "E",   "",
                                         "eddf", "EDDf",  "LSZH", "LSZ", "ZZZZ"};
const std::vector<std::uint16_t> kNumbers = {0, 1, 2, 7, 65535};

TEST(TaxiPathLookup, AnswersAsTheWalkOfTheList) {
  const PathList list = shapes();
  TaxiPathLookup lookup;
  ASSERT_TRUE(lookup.build(list.head()));
  expectAnswersAsTheWalk(lookup, list, kCodes, kNumbers);
  EXPECT_EQ(lookup.first("EDDF", 1, GroundPathKind::kArrival), &list.paths[0]);
  EXPECT_EQ(lookup.first("EDDF", 1, GroundPathKind::kDeparture), &list.paths[2]);
  // The index holds one slot for each key of a path that can be taken.
  EXPECT_GT(lookup.bytes(), 0u);
}

TEST(TaxiPathLookup, AnswersAsTheWalkOnRandomListsToo) {
  std::mt19937 random(20270103);
  const char letters[] = {'A', 'a', 'D', 'd', 'X'};
  const std::vector<std::string> pool = {"AAAA", "AAAB", "AAA", "AA", "BAAA", "ABAA"};
  for (int round = 0; round < 20; ++round) {
    PathList list;
    const int count = static_cast<int>(random() % 200);
    for (int i = 0; i < count; ++i) {
      list.add(pool[random() % pool.size()].c_str(), letters[random() % 5],
               static_cast<std::uint16_t>(random() % 4));
    }
    TaxiPathLookup lookup;
    ASSERT_TRUE(lookup.build(list.head()));
    expectAnswersAsTheWalk(lookup, list, pool, {0, 1, 2, 3, 4});
  }
}

// Built again over another list, it answers for that list only; without
// room for the index it walks, with the same answers; an empty list has none.
TEST(TaxiPathLookup, RebuiltWithoutRoomOrOverNothingStillAnswersAsTheWalk) {
  const PathList list = shapes();
  TaxiPathLookup lookup;
  PathList other;
  other.add("LSZH", 'A', 7);
  ASSERT_TRUE(lookup.build(other.head()));
  failAllocation(1);
  EXPECT_FALSE(lookup.build(list.head()));
  failAllocation(0);
  EXPECT_EQ(lookup.bytes(), 0u);
  expectAnswersAsTheWalk(lookup, list, kCodes, kNumbers);
  failAllocation(2);  // the second block, after the first was taken
  EXPECT_FALSE(lookup.build(list.head()));
  failAllocation(0);
  expectAnswersAsTheWalk(lookup, list, kCodes, kNumbers);
  ASSERT_TRUE(lookup.build(nullptr));
  EXPECT_EQ(lookup.first("EDDF", 1, GroundPathKind::kArrival), nullptr);
}

}  // namespace
}  // namespace velmor
