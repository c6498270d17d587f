#pragma once
// What the emulated host records of a run and reports to its callers: the
// calls the plug-in made, the objects it created, what it did wrong, and the
// per-frame snapshots of the live objects.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "host_interface/host_types.h"

namespace velmor::host {

// One call the plug-in made through the table.
struct HostCall {
  std::int64_t frame = 0;                       // frame number when the call was made
  double clock = 0.0;                           // simulated seconds of the day
  int index = 0;                                // table index
  std::string name;                             // "HostSetPosition", …, or "trap"
  std::int64_t object = -1;                     // object id, -1 when none
  std::string text;                             // title, name, part or message text
  std::array<double, 3> values{0.0, 0.0, 0.0};  // position, orientation, vector or speed in [0]
  std::int32_t integer = 0;                     // reference number or message kind
  // The second record argument (the offset of HostOffsetPosition, the target
  // of HostOrientationToward) and what the host gave back (position,
  // orientation, or hours, minutes, seconds).
  std::array<double, 3> second{0.0, 0.0, 0.0};
  std::array<double, 3> result{0.0, 0.0, 0.0};
};

// Object id of the user aircraft in HostCall::object; created objects have
// ids 0, 1, 2, … in creation order.
constexpr std::int64_t kUserObjectId = -2;

// What the host knows of one object it created.
struct HostObject {
  std::int64_t id = 0;
  std::string title;
  std::string name;
  std::string label;                     // second text of HostSetObjectName
  HostPosition position{0.0, 0.0, 0.0};  // longitude kept as given (0..1296000 or signed)
  HostOrientation orientation{0.0, 0.0, 0.0};
  float speed = 0.0f;                 // feet per second, as read during the last HostSetSpeed
  std::map<std::string, bool> parts;  // part name -> visible, for parts named so far
  bool initialised = false;
  bool destroyed = false;
  std::int64_t createdFrame = 0;
  std::int64_t destroyedFrame = -1;
  void* block = nullptr;  // as returned by HostCreateObject; kept until the host dies
};

// Something the plug-in did that a real host would not forgive.
struct HostViolation {
  std::int64_t frame = 0;
  std::string what;
};

// One live object at the end of a frame, for the trace file.
struct ObjectSnapshot {
  std::int64_t frame;
  double clock;
  std::int64_t object;
  HostPosition position;
  HostOrientation orientation;
  float speed;
};

}  // namespace velmor::host
