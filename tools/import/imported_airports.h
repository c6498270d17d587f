#pragma once
// The airports of an imported world planned as the airport planner lays
// them out: each airport's runway configuration, the timetable's
// departures moved where they break a slot or a turnaround (and reported),
// stands enough for the most aircraft on the ground at once plus a margin,
// and every leg's taxi path left "auto" for the compiler to give a stand.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "airport/movement_slots.h"
#include "open_airports.h"
#include "world/world_source.h"

namespace velmor::import {

struct AirportPlanOptions {
  std::optional<double> windDegrees;  // where the wind comes from; as the longest runway when not given
};

struct AirportPlanSummary {
  std::size_t airportsWithPaths = 0;
  std::size_t stands = 0;
  std::size_t runwaysInUse = 0;
  std::vector<std::string> airportsWithoutRunway;
  airport::SlotReport slots;
  // One line per moved departure: "D-ABCD leg 3 EDDF-EGLL 12:00:00 -> 12:03:11 (take-off spacing)".
  std::vector<std::string> moves;
  std::string worst;                   // the same for the move of the most seconds; empty when nothing moved
  std::vector<std::string> notFitted;  // "D-ABCD leg 3": legs no slot was found for
  // Legs left out of days that, mended, ran into the next day's first flight.
  std::size_t legsDropped = 0;
};

// Plans the airports of `world` (found in `airports` by their codes),
// writing the taxi paths and the legs' "auto" numbers into it.
void planImportedAirports(world::WorldSource* world,
                          const std::map<std::string, const OpenAirport*>& airports,
                          const AirportPlanOptions& options, AirportPlanSummary* summary,
                          std::vector<world::Diagnostic>* diagnostics);

}  // namespace velmor::import
