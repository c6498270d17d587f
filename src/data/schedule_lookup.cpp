// placeholder until the readers land
#include "data/schedule_lookup.h"

namespace velmor {
ScheduleLookup::~ScheduleLookup() = default;
}  // namespace velmor
