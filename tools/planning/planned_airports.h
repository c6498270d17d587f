#pragma once
// The airports of a world source planned by the airport planner, for the
// importers, `velmor-bgl plan` and `velmor-bgl generate`: each airport's
// runway configuration (set by hand in the source, or chosen from its
// runways), the timetable's departures moved where they break a slot or a
// turnaround (and reported), and at every airport with runways but no taxi
// paths of its own a ground laid out with stands enough for the most
// aircraft on it at once plus a margin, the taxi paths of the legs to it
// left "auto" for the compiler to give a stand. Hand-written paths are kept
// as they are.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "airport/movement_slots.h"
#include "world/world_source.h"

namespace velmor::planning {

struct AirportPlanOptions {
  std::optional<double> windDegrees;  // where the wind comes from; as the longest runway when not given
  // A line in the summary for every moved departure (`moves`); without,
  // the counts and the most moved only: a big timetable moves hundreds of
  // thousands.
  bool moveLines = true;
};

struct AirportPlanSummary {
  std::size_t airportsWithPaths = 0;
  std::size_t stands = 0;
  std::size_t runwaysInUse = 0;
  std::vector<std::string> airportsWithoutRunway;
  airport::SlotReport slots;
  // One line per moved departure: "D-ABCD leg 3 EDDF-EGLL 12:00:00 -> 12:03:11 (take-off spacing)".
  std::vector<std::string> moves;
  std::string worst;  // the same for the move of the most seconds; empty when nothing moved
  // "D-ABCD leg 3": legs no slot was found for; their plans are left out.
  std::vector<std::string> notFitted;
  std::size_t plansLeftOut = 0;
  // Legs left out of days that, mended, ran into the next day's first flight.
  std::size_t legsDropped = 0;
};

// Plans the airports of `world`, writing the moved times, the taxi paths
// and the legs' "auto" numbers into it.
void planAirports(world::WorldSource* world, const AirportPlanOptions& options, AirportPlanSummary* summary,
                  std::vector<world::Diagnostic>* diagnostics);

}  // namespace velmor::planning
