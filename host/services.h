#pragma once
// The 15 services of the emulated host: what each table entry the plug-in
// may call does. Each records the call, checks its arguments, then acts on
// the objects, the user aircraft or the clock. Pointer arguments are read
// during the call only; the host keeps none of them.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "call_log.h"
#include "host_clock.h"
#include "host_geometry.h"
#include "host_interface/host_types.h"
#include "object_registry.h"
#include "user_aircraft.h"

namespace velmor::host {

// Which objects HostCreateObject makes, and the reference number it expects.
struct CreationPolicy {
  bool hasCatalog = false;  // only titles of `catalog` can be created
  std::set<std::string> catalog;
  std::function<bool(const std::string&)> refuse;  // true refuses the title
  std::int32_t expectedReference = 0;              // 0 checks nothing
};

class Services {
 public:
  Services(const HostClock& clock, CallLog& log, ObjectRegistry& registry, const UserAircraft& user,
           const HostGeometry& geometry, const CreationPolicy& policy)
      : clock_(clock), log_(log), registry_(registry), user_(user), geometry_(geometry), policy_(policy) {}

  void* createObject(const char* title, std::int32_t number);
  void destroyObject(void* block);
  void initObject(HostObjectRef* ref);
  void getUserObject(HostObjectRef* ref);
  void getPosition(HostObjectRef* ref, HostPosition* out);
  void setPosition(HostObjectRef* ref, const HostPosition* position);
  void setOrientation(HostObjectRef* ref, const HostOrientation* orientation);
  void setSpeed(HostObjectRef* ref, const float* feetPerSecond);
  void setPart(int index, const char* name, HostObjectRef* ref, const char* part, bool visible);
  void setObjectName(HostObjectRef* ref, const char* name, const char* label);
  HostPosition offsetPosition(const HostPosition* from, const HostVector* offset);
  HostOrientation orientationToward(const HostPosition* from, const HostPosition* to);
  void showMessage(const char* text, std::int32_t kind);
  HostTimeOfDay timeOfDay();
  // Any other table entry.
  void trap(int index);

 private:
  const HostClock& clock_;
  CallLog& log_;
  ObjectRegistry& registry_;
  const UserAircraft& user_;
  const HostGeometry& geometry_;
  const CreationPolicy& policy_;
};

}  // namespace velmor::host
