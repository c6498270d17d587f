#pragma once
// The compiler's stands for legs whose taxi path is "auto": each leg gets a
// stand of its destination (an arrival and a departure path of one number)
// that no other aircraft holds from its touchdown until it has left for its
// next leg, over the whole day and across midnight. Stands whose paths touch
// down at one point and whose take-off rolls end at one point form a lane
// (a planned runway's bands of stands are lanes of their own); a leg takes a
// stand of the lane its plan and leg spread it to (as the planner spread
// its slots), of its aircraft's size where the stands have sizes. Stands a
// leg names by number are left to the legs that name them.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "world_compiler.h"
#include "world_source.h"

namespace velmor::world {

void assignAutoStands(const WorldSource& source, CompiledWorld* compiled,
                      std::vector<Diagnostic>* diagnostics);

// The stands of a world source's airports as the compiler groups them, by
// the airport's code as compared (normaliseIcao): each stand's number, size
// and lane, lanes numbered in the order of their first stand.
struct SourceStand {
  std::uint16_t number = 0;
  std::optional<SizeClass> size;
  std::size_t lane = 0;
};
struct SourceStands {
  std::vector<SourceStand> stands;  // by number
  std::size_t lanes = 0;
};
std::map<std::string, SourceStands> standsOfSource(const WorldSource& source);

}  // namespace velmor::world
