#pragma once
// After a run: the phase of every sample, seen as the host shows it, and the
// milestones (touchdowns, flights parked out of sight with their cause, …).
#include "run_record.h"
#include "world_info.h"

namespace velmor::sim {

// Fills the phases of every sample and the milestones of the record.
void analyseRun(RunRecord& record, const WorldInfo& world);

}  // namespace velmor::sim
