// The taxi path index finds what the walk of the list finds: the first path
// in file order of the airport (4 characters, stopping at a terminator), the
// number and one of the two letters.
#include "data/taxi_path_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace velmor {
namespace {

const TaxiPath* walk(const TaxiPath* list, const char* icao, std::uint16_t number, char upper, char lower) {
  for (const TaxiPath* p = list; p != nullptr; p = p->next) {
    if ((p->letter == upper || p->letter == lower) && p->number == number &&
        std::strncmp(p->icao, icao, 4) == 0)
      return p;
  }
  return nullptr;
}

TEST(TaxiPathIndex, FindsWhatTheWalkFinds) {
  const struct {
    const char* icao;
    std::uint16_t number;
    char letter;
  } shapes[] = {{"EDDF", 1, 'D'}, {"EDDF", 1, 'a'}, {"EDDF", 1, 'A'}, {"EDDF", 2, 'A'}, {"KDFW", 1, 'A'},
                {"EDD", 1, 'A'},  {"EDDF", 1, 'd'}, {"KDFW", 1, 'a'}, {"EDDF", 0, 'A'}, {"A", 7, 'D'}};
  std::vector<TaxiPath> paths(sizeof shapes / sizeof shapes[0]);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    paths[i] = TaxiPath{};
    std::strncpy(paths[i].icao, shapes[i].icao, 4);
    paths[i].number = shapes[i].number;
    paths[i].letter = shapes[i].letter;
    paths[i].next = i + 1 < paths.size() ? &paths[i + 1] : nullptr;
  }
  TaxiPathIndex index;
  index.build(&paths[0]);
  TaxiPathIndex none;  // never built: walks nothing
  for (const char* icao : {"EDDF", "EDD", "KDFW", "A", "EDDFX", "ZZZZ", ""}) {
    for (std::uint16_t number = 0; number < 8; ++number) {
      for (const auto& letters : {std::pair{'A', 'a'}, std::pair{'D', 'd'}}) {
        SCOPED_TRACE(std::string(icao) + " " + std::to_string(number) + letters.first);
        EXPECT_EQ(index.find(icao, number, letters.first, letters.second),
                  walk(&paths[0], icao, number, letters.first, letters.second));
        EXPECT_EQ(none.find(icao, number, letters.first, letters.second), nullptr);
      }
    }
  }
  // The first in file order of two that match.
  EXPECT_EQ(index.find("EDDF", 1, 'A', 'a'), &paths[1]);
}

}  // namespace
}  // namespace velmor
