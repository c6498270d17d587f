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
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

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
  float speed = 0.0f;                 // feet per second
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

// Which earth model the services and the motion use. The spherical one has
// no external dependency, so a Windows build of the host can use it; runs
// compared across platforms use it on both.
enum class GeodesyBackend { GeographicLib, Spherical };

struct Waypoint {
  double latitudeDegrees;
  double longitudeDegrees;
  double altitudeFeet;
};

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
  struct ObjectSnapshot {
    std::int64_t frame;
    double clock;
    std::int64_t object;
    HostPosition position;
    HostOrientation orientation;
    float speed;
  };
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

// Loads the plug-in the way the host does and drives it.
class PluginSession {
 public:
  PluginSession();
  ~PluginSession();  // unloads if still loaded
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  // Changes to `worldDir` (the folder holding database/), loads the library
  // (its data files are read here), then calls DLLGetSDKVersion,
  // DLLInitPrivate and DLLInit. False with `error` when any step fails.
  // `host` must outlive the loaded library: its unload still calls the host.
  bool load(const std::string& pluginPath, const std::string& worldDir, EmulatedHost& host,
            std::int32_t referenceNumber, std::string* error);
  // The frame callback, then host.advanceFrame(). Returns the wall seconds
  // the plug-in spent in its callback.
  double frame();
  // DLLKill, then unloads the library (destroying its objects), and goes back
  // to the previous working directory.
  void unload();

  std::int32_t sdkVersion() const;
  std::int32_t referenceNumberBefore() const;  // DLLGetReferenceNumber before DLLInitPrivate
  std::int32_t referenceNumberAfter() const;
  std::int32_t initPrivateResult() const;  // what DLLInitPrivate returned
  std::int32_t initResult() const;         // what DLLInit returned
  bool loaded() const;
  const std::array<unsigned char, 644>& infoBlock() const;  // as DLLInit left it
  const std::array<void*, 16>& callbackBlock() const;       // as DLLInit left it
  static constexpr unsigned char kInfoFill = 0xA5;          // what the host fills the info block with
  static void* callbackFill(std::size_t word);              // what the host fills each callback word with

  struct Impl;

 private:
  Impl* impl_;
};

}  // namespace velmor::host
