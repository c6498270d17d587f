#pragma once
// The size of an aircraft as the airport planner and the importers see it:
// a class that sets its stand, its turnaround and its runway spacing, and a
// wingspan that sets how far apart stands are. A world source may give
// both; where it does not, the class follows from the cruise speed.
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmor::world {

enum class SizeClass : std::uint8_t { Light, Regional, Narrowbody, Widebody };

// "light", "regional", "narrowbody", "widebody": the world source's names.
const char* sizeClassName(SizeClass size);
std::optional<SizeClass> parseSizeClass(std::string_view name);

// The class a type without one is taken to be, from its cruise speed
// (0 when the type gives none: an airliner).
SizeClass sizeClassForCruise(std::uint16_t cruiseKnots);

// A span that fits most types of the class, feet.
double typicalSpanFeet(SizeClass size);

// The least time on the stand between the end of a taxi-in and the next
// taxi-out, seconds.
int minimumTurnaroundSeconds(SizeClass size);

}  // namespace velmor::world
