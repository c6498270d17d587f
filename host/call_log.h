#pragma once
// Recording: every call the plug-in makes through the table, in order and
// with the frame and clock it came at; what it did wrong; the table entries
// it called that have no service; the messages it showed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host_clock.h"
#include "host_records.h"

namespace velmor::host {

struct CallLog {
  explicit CallLog(const HostClock& now) : clock(now) {}

  // A call made now; its index in `calls`, where the service fills in the
  // arguments and the result.
  std::size_t record(int index, const char* name, std::int64_t object = -1);
  void violation(std::string what);

  const HostClock& clock;
  std::vector<HostCall> calls;
  std::vector<HostViolation> violations;
  std::vector<int> traps;
  std::vector<std::string> messages;
};

}  // namespace velmor::host
