#pragma once
// What the airport planner moved, as `import`, `plan` and `generate` print it.
#include "planning/planned_airports.h"

namespace velmor::tools {

// Counts by rule and the most moved; with `verbose` every move.
void printSlotMoves(const planning::AirportPlanSummary& planned, bool verbose);

}  // namespace velmor::tools
