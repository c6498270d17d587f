#pragma once
// Validation: what a real host would not forgive, checked before a service
// acts. A failed check is recorded as a violation, and the rejected value is
// not applied.
#include <cstdint>

#include "call_log.h"
#include "host_interface/host_types.h"
#include "object_registry.h"

namespace velmor::host {

// What a ref names. `usable` is false (with a violation recorded) when the
// call must not act: a ref the host never gave, a destroyed object, or a
// change to the user aircraft.
struct Target {
  std::int64_t id = -1;
  HostObject* object = nullptr;  // null for the user
  bool usable = false;
};

Target resolveTarget(CallLog& log, ObjectRegistry& registry, const char* service, const HostObjectRef* ref,
                     bool userAllowed);

// A position that is given, finite and not beyond a pole.
bool validPosition(CallLog& log, const char* service, const HostPosition* position);

bool finite3(double a, double b, double c);

}  // namespace velmor::host
