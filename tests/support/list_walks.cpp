/*
 * Answers both questions by a linear walk that stops at the first match, so a later record with
 * the same typeId is never reached. An empty list gives the not-found answer.
 */
#include "support/list_walks.h"

#include <cstring>

namespace velmor::test {

CruiseSpeedLookup findCruiseSpeed(std::uint32_t typeId, const AircraftTypeRecord* aircraftTypes) {
  for (const AircraftTypeRecord* type = aircraftTypes; type != nullptr; type = type->next) {
    if (static_cast<std::uint32_t>(type->typeId) == typeId) return CruiseSpeedLookup{0, type->cruiseKnots};
  }
  return CruiseSpeedLookup{1, 0};
}

int findModelTitle(std::uint32_t typeId, const AircraftTypeRecord* aircraftTypes, char* destination) {
  constexpr std::size_t kTitleCharacters = 100;
  for (const AircraftTypeRecord* type = aircraftTypes; type != nullptr; type = type->next) {
    if (static_cast<std::uint32_t>(type->typeId) == typeId) {
      // The bounded length lets a title fill all 100 characters without a terminator; the next
      // line but one then writes it at index 100.
      const std::size_t length = strnlen(type->title, kTitleCharacters);
      std::memcpy(destination, type->title, length);
      destination[length] = '\0';
      return 0;
    }
  }
  // Five bytes, so the terminator is copied too.
  std::memcpy(destination, "NULL", 5);
  return 1;
}

}  // namespace velmor::test
