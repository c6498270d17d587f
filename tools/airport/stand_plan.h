#pragma once
// Stands given out so that no two aircraft hold one at the same time, over
// the whole day and across midnight: the stays of the aircraft at an
// airport are the arcs of a circle of one day, and stands are colours of
// the graph of stays that overlap. Stays are coloured in the order they
// begin, starting from the quietest second of the day.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmor::airport {

constexpr double kDaySeconds = 86400.0;

// An aircraft on a stand: one arc of the day or, for a plan repeating
// within the day, one arc each time it repeats; every arc needs the same
// stand. Seconds of the day; an arc past midnight ends beyond 86400.
struct StandStay {
  struct Arc {
    double start = 0.0;
    double end = 0.0;  // after start, at most a day after it
  };
  std::vector<Arc> arcs;
};

// The arcs of a stay from `start` to `end` (seconds on a plan's forward
// time line, end after start) of a plan repeating every `periodSeconds`:
// once a day for a day or longer, else each repetition within the day.
StandStay stayOf(double start, double end, double periodSeconds);

bool staysOverlap(const StandStay& a, const StandStay& b);

struct StandPlan {
  std::vector<std::size_t> standOfStay;  // 0-based, below `stands`
  std::size_t coloursNeeded = 0;         // the stands it would take for none to share
  std::size_t shared = 0;                // stays put on a stand another holds, for lack of stands
};

// Gives each stay a stand of `stands` (unlimited when 0).
StandPlan planStands(const std::vector<StandStay>& stays, std::size_t stands);

// The most stays held at one second.
std::size_t mostAtOnce(const std::vector<StandStay>& stays);

}  // namespace velmor::airport
