#pragma once
// The emulated simulator host: our own stand-in for the closed host, written
// from what the plug-in expects of it. It fills the 547-entry function table,
// keeps the objects the plug-in creates, moves them between frames, runs the
// clock and the user aircraft, and records every call.
//
// Model: objects move along their heading on a constant-heading (rhumb) line
// of the WGS84 ellipsoid at the speed last given, and vertically at
// -speed * tan(pitch) (pitch positive nose-down). Offsets are exact local
// east/up/north offsets. The table's functions have no context argument, so
// one host at a time is the active one in a process.
//
// A service reads what its pointer arguments point to during the call and
// keeps none of them. In particular HostSetSpeed takes the speed's value
// then: the plug-in may pass the address of a local, and a later change to
// the float it passed does not reach the host.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host_geometry.h"
#include "host_interface/host_types.h"
#include "host_records.h"
#include "user_aircraft.h"

namespace velmor::host {

class EmulatedHost {
 public:
  EmulatedHost();
  ~EmulatedHost();
  EmulatedHost(const EmulatedHost&) = delete;
  EmulatedHost& operator=(const EmulatedHost&) = delete;

  // The table handed to DLLInitPrivate: the 15 services, and at every other
  // index a trap that records the index as a violation.
  void** functionTable();

  // Clock: simulated seconds of the day (wraps at midnight), time rate
  // (acceleration) and frames per second of wall time.
  void setClock(double secondsOfDay);
  double clock() const;
  void setTimeRate(double rate);
  void setFrameRate(double framesPerSecond);
  double frameSeconds() const;  // simulated seconds one frame advances: rate / fps

  // The user aircraft: parked at a position, or flying waypoints at a speed
  // (knots of 1852 m) along the great circles between them; an open route
  // ends parked at its last waypoint, a loop flies back to the first.
  void setUserPosition(const Waypoint& where);
  void setUserRoute(const std::vector<Waypoint>& route, double knots, bool loop);
  HostPosition userPosition() const;  // arcseconds, signed longitude, feet

  // Object creation policy: with a catalog, only its titles can be created;
  // `refuse` may refuse any title (return true to refuse).
  void setModelCatalog(const std::set<std::string>& titles);
  void setCreateRefusal(std::function<bool(const std::string& title)> refuse);
  // The reference number HostCreateObject must receive (the one handed to
  // DLLInitPrivate); another is a violation. 0, the default, checks nothing.
  void setReferenceNumber(std::int32_t number);

  // One frame of host time: objects and the user move, the clock advances by
  // frameSeconds(). Call after the plug-in's frame callback.
  void advanceFrame();
  // Moves everything by `seconds` of simulated time without counting a frame.
  // Negative seconds only set the clock back; nothing moves backwards.
  void advance(double seconds);
  std::int64_t frame() const;

  const std::vector<HostCall>& calls() const;
  void clearCalls();
  const std::vector<HostObject>& objects() const;  // every object ever created; objects()[id].id == id
  const HostObject* object(std::int64_t id) const;
  // Pointers into objects(): valid until the plug-in creates the next object.
  std::vector<const HostObject*> liveObjects() const;
  // What the plug-in did wrong: a trap entry called, a ref or block the host
  // never gave, use after destroy, double destroy, destroy without the first
  // word zeroed, a null or non-finite argument, a latitude beyond a pole, a
  // change to the user aircraft, another reference number. A rejected value
  // is not applied.
  const std::vector<HostViolation>& violations() const;
  const std::vector<int>& trapsHit() const;
  const std::vector<std::string>& messages() const;

  // Per-frame snapshots of live objects, for the trace file (off by default),
  // taken at the end of advanceFrame: `frame` is the frame about to start.
  void setRecordStates(bool on);
  using ObjectSnapshot = host::ObjectSnapshot;
  const std::vector<ObjectSnapshot>& snapshots() const;

  void setGeodesy(GeodesyBackend backend);
  GeodesyBackend geodesy() const;

  // The geodesy the services use, with the chosen backend; public so it can
  // be tested on its own.
  HostPosition offsetPosition(const HostPosition& from, const HostVector& offset) const;
  HostOrientation orientationToward(const HostPosition& from, const HostPosition& to) const;
  // Moves `position` `feet` along a rhumb line of true heading `heading` (radians).
  HostPosition rhumbMove(const HostPosition& position, double heading, double feet) const;

  struct Impl;

 private:
  Impl* impl_;
};

}  // namespace velmor::host
