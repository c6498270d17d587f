#include "aircraft_size.h"

namespace velmor::world {
namespace {

struct SizeFacts {
  const char* name;
  double typicalSpanFeet;
  int minimumTurnaroundSeconds;
};

// Spans of the largest common types of each class (a stand laid out for it
// fits the rest); turnarounds as airlines plan the short ones.
constexpr SizeFacts kFacts[] = {
    {"light", 40.0, 10 * 60},
    {"regional", 95.0, 25 * 60},
    {"narrowbody", 118.0, 25 * 60},
    {"widebody", 213.0, 25 * 60},
};

const SizeFacts& facts(SizeClass size) { return kFacts[static_cast<int>(size)]; }

}  // namespace

const char* sizeClassName(SizeClass size) { return facts(size).name; }

std::optional<SizeClass> parseSizeClass(std::string_view name) {
  for (int i = 0; i < 4; ++i) {
    if (name == kFacts[i].name) return static_cast<SizeClass>(i);
  }
  return std::nullopt;
}

SizeClass sizeClassForCruise(std::uint16_t cruiseKnots) {
  if (cruiseKnots == 0) return SizeClass::Narrowbody;
  if (cruiseKnots < 200) return SizeClass::Light;
  if (cruiseKnots < 380) return SizeClass::Regional;
  return SizeClass::Narrowbody;
}

double typicalSpanFeet(SizeClass size) { return facts(size).typicalSpanFeet; }

int minimumTurnaroundSeconds(SizeClass size) { return facts(size).minimumTurnaroundSeconds; }

}  // namespace velmor::world
