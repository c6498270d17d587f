/*
 * Appends calls and violations stamped with the clock's current frame; record returns an index,
 * which stays good when the vector grows and moves its elements.
 */
#include "call_log.h"

#include <utility>

namespace velmor::host {

std::size_t CallLog::record(int index, const char* name, std::int64_t object) {
  HostCall call;
  call.frame = clock.frame;
  call.clock = clock.secondsOfDay;
  call.index = index;
  call.name = name;
  call.object = object;
  calls.push_back(std::move(call));
  return calls.size() - 1;
}

void CallLog::violation(std::string what) {
  violations.push_back(HostViolation{clock.frame, std::move(what)});
}

}  // namespace velmor::host
