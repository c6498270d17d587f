#pragma once
// Which leg of a plan is in flight at a second of the plan's time line,
// answered by binary search instead of a walk of the legs.
//
// The legs are laid on one forward time line as schedule resolution lays
// them (flight_model/schedule_line.h). A leg is in flight
// at second q when its moved departure d and arrival a have d < q < a. Where
// several legs are (a plan whose legs overlap), the last one in the list
// counts, as a walk that lets later matches overwrite earlier ones finds.
#include <cstdint>

#include "data/record_arena.h"
#include "data/traffic_records.h"

namespace velmor {

// From second `from` of the time line up to the next segment's `from`, the
// last leg in flight is `leg` (kNoLegInFlight when none). `departsFromLast`
// says that some leg in flight there is the first leg or follows a leg
// without a destination: schedule resolution then takes the plan's last
// destination as the departure airport.
struct LegTimeSegment {
  std::uint32_t from;
  std::uint32_t leg : 31;
  std::uint32_t departsFromLast : 1;
};

constexpr std::uint32_t kNoLegInFlight = 0x7FFFFFFFu;

// Builds the plans' indices, one after another, reusing its working memory.
class LegTimeIndexer {
 public:
  LegTimeIndexer();
  ~LegTimeIndexer();
  LegTimeIndexer(const LegTimeIndexer&) = delete;
  LegTimeIndexer& operator=(const LegTimeIndexer&) = delete;

  // Builds plan.legTimes from plan.legs (legCount of them) with the plan's
  // period (0 for the codes without one). False when the storage or the
  // working memory cannot be had; the plan then has no index.
  bool build(FlightPlanRecord& plan, RecordArena& storage);

 private:
  struct Scratch;
  Scratch* scratch_;
};

struct LegInFlight {
  std::uint32_t leg;     // index into plan.legs; kNoLegInFlight when none
  bool departsFromLast;  // see LegTimeSegment
};

// The leg in flight at second `s` or at `s` + P, P the plan's period; of
// two, the later in the list.
LegInFlight legInFlight(const FlightPlanRecord& plan, std::uint32_t s);

}  // namespace velmor
