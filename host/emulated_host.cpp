// The table's functions take no context, so they reach the host through the
// active one: the host whose table was handed out last (or, before that, the
// last one constructed) and is still alive.
//
// Object blocks are 64 bytes: the first 32-bit word is the host's "live" mark
// (the plug-in zeroes it before destroying), the HostObjectRef starts at byte
// 8 and carries a mark and the object id, so any copy of a ref maps back to
// its object. Blocks stay allocated until the host dies, so a call on a
// destroyed object is caught instead of touching freed memory.
//
// Every service is noexcept: nothing thrown in the host may unwind through
// the plug-in's frames.
#include "emulated_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "geodesy.h"
#include "host_interface/host_function_table.h"

namespace velmor::host {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr double kMetresPerNauticalMile = 1852.0;
constexpr double kLatitudeLimitArcseconds = 90.0 * kArcsecondsPerDegree;

constexpr std::size_t kBlockWords = 8;  // 64 bytes
constexpr std::size_t kRefOffset = 8;
constexpr std::uint32_t kLiveMark = 0x4556494cu;  // "LIVE"
constexpr std::uint32_t kRefMark = 0x46455248u;   // "HREF"

GeoFix toFix(const HostPosition& p) {
  return GeoFix{p.latitude / kArcsecondsPerDegree, signedLongitude(p.longitude) / kArcsecondsPerDegree,
                p.altitude * kMetresPerFoot};
}

// `fix` in host units, its longitude in the form (turns) of `formOf`.
HostPosition toHost(const GeoFix& fix, double formOf) {
  return HostPosition{fix.latitude * kArcsecondsPerDegree,
                      longitudeInForm(fix.longitude * kArcsecondsPerDegree, longitudeTurns(formOf)),
                      fix.height / kMetresPerFoot};
}

double wrapClock(double seconds) {
  double value = std::fmod(seconds, kSecondsPerDay);
  if (value < 0.0) value += kSecondsPerDay;
  if (value >= kSecondsPerDay) value = 0.0;
  return value;
}

bool finite3(double a, double b, double c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

void writeRef(unsigned char* ref, std::int64_t id) {
  std::memcpy(ref, &kRefMark, sizeof(kRefMark));
  std::memcpy(ref + sizeof(kRefMark), &id, sizeof(id));
}

template <typename Fn>
void* codeAddress(Fn fn) {
  void* address = nullptr;
  static_assert(sizeof(fn) == sizeof(address), "code and data pointers have one size");
  std::memcpy(&address, &fn, sizeof(address));
  return address;
}

}  // namespace

struct EmulatedHost::Impl {
  const EmulatedHost* owner = nullptr;  // for the geodesy the services share with callers
  std::array<void*, kHostFunctionCount> table{};
  std::unique_ptr<Geodesy> spherical = makeSphericalGeodesy();
  std::unique_ptr<Geodesy> ellipsoid = makeGeographicLibGeodesy();
  const Geodesy* geo = nullptr;
  GeodesyBackend backend = GeodesyBackend::Spherical;

  double clock = 0.0;  // seconds of the day
  double rate = 1.0;
  double framesPerSecond = 30.0;
  std::int64_t frame = 0;

  HostPosition user{0.0, 0.0, 0.0};  // signed longitude
  std::vector<Waypoint> route;
  double routeMetresPerSecond = 0.0;
  bool routeLoops = false;
  bool routeFlying = false;
  std::size_t routeLeg = 0;  // waypoint the user left last
  double routeAlong = 0.0;   // metres flown from it

  bool hasCatalog = false;
  std::set<std::string> catalog;
  std::function<bool(const std::string&)> refuse;
  std::int32_t expectedReference = 0;

  std::vector<HostObject> objects;
  // Ids of the objects not yet destroyed, in id order: motion and snapshots
  // walk these, not every object ever made.
  std::set<std::int64_t> live;
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks;
  std::map<const void*, std::int64_t> blockIds;

  std::vector<HostCall> calls;
  std::vector<HostViolation> violations;
  std::vector<int> traps;
  std::vector<std::string> messages;
  bool recordStates = false;
  std::vector<ObjectSnapshot> snapshots;

  explicit Impl(const EmulatedHost* host) : owner(host) {
    geo = ellipsoid ? ellipsoid.get() : spherical.get();
    backend = ellipsoid ? GeodesyBackend::GeographicLib : GeodesyBackend::Spherical;
  }

  // --- recording -------------------------------------------------------

  std::size_t record(int index, const char* name, std::int64_t object = -1) {
    HostCall call;
    call.frame = frame;
    call.clock = clock;
    call.index = index;
    call.name = name;
    call.object = object;
    calls.push_back(std::move(call));
    return calls.size() - 1;
  }

  void violation(std::string what) { violations.push_back(HostViolation{frame, std::move(what)}); }

  // What a ref names. `usable` is false (with a violation recorded) when the
  // call must not act: a ref the host never gave, a destroyed object, or a
  // change to the user aircraft.
  struct Target {
    std::int64_t id = -1;
    HostObject* object = nullptr;  // null for the user
    bool usable = false;
  };

  Target resolve(const char* service, const HostObjectRef* ref, bool userAllowed) {
    Target target;
    if (ref == nullptr) {
      violation(std::string(service) + ": null object reference");
      return target;
    }
    std::uint32_t mark = 0;
    std::int64_t id = 0;
    std::memcpy(&mark, ref->bytes, sizeof(mark));
    std::memcpy(&id, ref->bytes + sizeof(mark), sizeof(id));
    const bool known = mark == kRefMark &&
                       (id == kUserObjectId || (id >= 0 && id < static_cast<std::int64_t>(objects.size())));
    if (!known) {
      violation(std::string(service) + ": an object reference the host never gave");
      return target;
    }
    target.id = id;
    if (id == kUserObjectId) {
      target.usable = userAllowed;
      if (!userAllowed) violation(std::string(service) + ": called on the user aircraft");
      return target;
    }
    target.object = &objects[static_cast<std::size_t>(id)];
    if (target.object->destroyed) {
      violation(std::string(service) + ": object " + std::to_string(id) + " used after destroy");
      return target;
    }
    target.usable = true;
    return target;
  }

  bool validPosition(const char* service, const HostPosition* p) {
    if (p == nullptr) {
      violation(std::string(service) + ": null position");
      return false;
    }
    if (!finite3(p->latitude, p->longitude, p->altitude)) {
      violation(std::string(service) + ": non-finite position");
      return false;
    }
    if (std::fabs(p->latitude) > kLatitudeLimitArcseconds) {
      violation(std::string(service) + ": latitude beyond a pole");
      return false;
    }
    return true;
  }

  // --- services ----------------------------------------------------------

  void* createObject(const char* title, std::int32_t number) {
    const std::size_t call = record(kHostCreateObject, "HostCreateObject");
    calls[call].integer = number;
    if (title == nullptr) {
      violation("HostCreateObject: null title");
      return nullptr;
    }
    calls[call].text = title;
    if (expectedReference != 0 && number != expectedReference) {
      violation("HostCreateObject: reference number " + std::to_string(number) + ", expected " +
                std::to_string(expectedReference));
    }
    if (hasCatalog && catalog.count(title) == 0) return nullptr;
    if (refuse && refuse(title)) return nullptr;

    const auto id = static_cast<std::int64_t>(objects.size());
    auto block = std::make_unique<std::uint64_t[]>(kBlockWords);
    auto* bytes = reinterpret_cast<unsigned char*>(block.get());
    std::memcpy(bytes, &kLiveMark, sizeof(kLiveMark));
    writeRef(bytes + kRefOffset, id);
    HostObject object;
    object.id = id;
    object.title = title;
    object.createdFrame = frame;
    object.block = bytes;
    objects.push_back(std::move(object));
    live.insert(id);
    blocks.push_back(std::move(block));
    blockIds[bytes] = id;
    calls[call].object = id;
    return bytes;
  }

  void destroyObject(void* block) {
    const std::size_t call = record(kHostDestroyObject, "HostDestroyObject");
    if (block == nullptr) {
      violation("HostDestroyObject: null block");
      return;
    }
    const auto found = blockIds.find(block);
    if (found == blockIds.end()) {
      violation("HostDestroyObject: a block the host never gave");
      return;
    }
    HostObject& object = objects[static_cast<std::size_t>(found->second)];
    calls[call].object = object.id;
    if (object.destroyed) {
      violation("HostDestroyObject: object " + std::to_string(object.id) + " destroyed twice");
      return;
    }
    std::uint32_t firstWord = 0;
    std::memcpy(&firstWord, block, sizeof(firstWord));
    if (firstWord != 0) {
      violation("HostDestroyObject: object " + std::to_string(object.id) +
                " destroyed without its first word zeroed");
    }
    object.destroyed = true;
    object.destroyedFrame = frame;
    live.erase(object.id);
  }

  void initObject(HostObjectRef* ref) {
    const std::size_t call = record(kHostInitObject, "HostInitObject");
    const Target target = resolve("HostInitObject", ref, false);
    calls[call].object = target.id;
    if (target.usable) target.object->initialised = true;
  }

  void getUserObject(HostObjectRef* ref) {
    record(kHostGetUserObject, "HostGetUserObject", kUserObjectId);
    if (ref == nullptr) {
      violation("HostGetUserObject: null object reference");
      return;
    }
    writeRef(ref->bytes, kUserObjectId);
  }

  void getPosition(HostObjectRef* ref, HostPosition* out) {
    const std::size_t call = record(kHostGetPosition, "HostGetPosition");
    const Target target = resolve("HostGetPosition", ref, true);
    calls[call].object = target.id;
    if (out == nullptr) {
      violation("HostGetPosition: null position to fill");
      return;
    }
    if (!target.usable) return;
    *out = target.object != nullptr ? target.object->position : user;
    calls[call].result = {out->latitude, out->longitude, out->altitude};
  }

  void setPosition(HostObjectRef* ref, const HostPosition* position) {
    const std::size_t call = record(kHostSetPosition, "HostSetPosition");
    const Target target = resolve("HostSetPosition", ref, false);
    calls[call].object = target.id;
    if (position != nullptr)
      calls[call].values = {position->latitude, position->longitude, position->altitude};
    if (!validPosition("HostSetPosition", position) || !target.usable) return;
    target.object->position = *position;
  }

  void setOrientation(HostObjectRef* ref, const HostOrientation* orientation) {
    const std::size_t call = record(kHostSetOrientation, "HostSetOrientation");
    const Target target = resolve("HostSetOrientation", ref, false);
    calls[call].object = target.id;
    if (orientation == nullptr) {
      violation("HostSetOrientation: null orientation");
      return;
    }
    calls[call].values = {orientation->pitch, orientation->heading, orientation->bank};
    if (!finite3(orientation->pitch, orientation->heading, orientation->bank)) {
      violation("HostSetOrientation: non-finite orientation");
      return;
    }
    if (target.usable) target.object->orientation = *orientation;
  }

  void setSpeed(HostObjectRef* ref, const float* feetPerSecond) {
    const std::size_t call = record(kHostSetSpeed, "HostSetSpeed");
    const Target target = resolve("HostSetSpeed", ref, false);
    calls[call].object = target.id;
    if (feetPerSecond == nullptr) {
      violation("HostSetSpeed: null speed");
      return;
    }
    const float speed = *feetPerSecond;  // read now: the plug-in may reuse the float
    calls[call].values[0] = speed;
    if (!std::isfinite(speed)) {
      violation("HostSetSpeed: non-finite speed");
      return;
    }
    if (target.usable) target.object->speed = speed;
  }

  void setPart(int index, const char* name, HostObjectRef* ref, const char* part, bool visible) {
    const std::size_t call = record(index, name);
    const Target target = resolve(name, ref, false);
    calls[call].object = target.id;
    if (part == nullptr) {
      violation(std::string(name) + ": null part name");
      return;
    }
    calls[call].text = part;
    if (target.usable) target.object->parts[part] = visible;
  }

  void setObjectName(HostObjectRef* ref, const char* name, const char* label) {
    const std::size_t call = record(kHostSetObjectName, "HostSetObjectName");
    const Target target = resolve("HostSetObjectName", ref, false);
    calls[call].object = target.id;
    if (name == nullptr || label == nullptr) {
      violation("HostSetObjectName: null text");
      return;
    }
    calls[call].text = name;
    if (!target.usable) return;
    target.object->name = name;
    target.object->label = label;
  }

  HostPosition offsetService(const HostPosition* from, const HostVector* offset) {
    const std::size_t call = record(kHostOffsetPosition, "HostOffsetPosition");
    if (from != nullptr) calls[call].values = {from->latitude, from->longitude, from->altitude};
    if (offset != nullptr) calls[call].second = {offset->east, offset->up, offset->north};
    if (!validPosition("HostOffsetPosition", from)) return HostPosition{0.0, 0.0, 0.0};
    if (offset == nullptr || !finite3(offset->east, offset->up, offset->north)) {
      violation("HostOffsetPosition: null or non-finite offset");
      return *from;
    }
    const HostPosition result = owner->offsetPosition(*from, *offset);
    calls[call].result = {result.latitude, result.longitude, result.altitude};
    return result;
  }

  HostOrientation towardService(const HostPosition* from, const HostPosition* to) {
    const std::size_t call = record(kHostOrientationToward, "HostOrientationToward");
    if (from != nullptr) calls[call].values = {from->latitude, from->longitude, from->altitude};
    if (to != nullptr) calls[call].second = {to->latitude, to->longitude, to->altitude};
    if (!validPosition("HostOrientationToward", from) || !validPosition("HostOrientationToward", to)) {
      return HostOrientation{0.0, 0.0, 0.0};
    }
    const HostOrientation result = owner->orientationToward(*from, *to);
    calls[call].result = {result.pitch, result.heading, result.bank};
    return result;
  }

  void showMessage(const char* text, std::int32_t kind) {
    const std::size_t call = record(kHostShowMessage, "HostShowMessage");
    calls[call].integer = kind;
    if (text == nullptr) {
      violation("HostShowMessage: null text");
      return;
    }
    calls[call].text = text;
    messages.emplace_back(text);
  }

  HostTimeOfDay timeOfDay() {
    const std::size_t call = record(kHostGetTimeOfDay, "HostGetTimeOfDay");
    const auto whole = static_cast<std::int32_t>(std::floor(clock));
    const HostTimeOfDay time{whole / 3600, whole % 3600 / 60, whole % 60, 0};
    calls[call].result = {static_cast<double>(time.hours), static_cast<double>(time.minutes),
                          static_cast<double>(time.seconds)};
    return time;
  }

  void trap(int index) {
    record(index, "trap");
    traps.push_back(index);
    violation("table entry " + std::to_string(index) + " called: the host has no service there");
  }

  // --- motion -------------------------------------------------------------

  void moveObjects(double seconds) {
    for (const std::int64_t id : live) {
      HostObject& object = objects[static_cast<std::size_t>(id)];
      if (object.speed == 0.0f) continue;
      const double speed = object.speed;
      const double climb = -speed * std::tan(object.orientation.pitch) * seconds;
      object.position = owner->rhumbMove(object.position, object.orientation.heading, speed * seconds);
      object.position.altitude += climb;
    }
  }

  GeoFix waypointFix(std::size_t index) const {
    const Waypoint& w = route[index];
    return GeoFix{w.latitudeDegrees, w.longitudeDegrees, w.altitudeFeet * kMetresPerFoot};
  }

  // The waypoint after `index`, or route.size() at the end of an open route.
  std::size_t nextWaypoint(std::size_t index) const {
    if (index + 1 < route.size()) return index + 1;
    return routeLoops ? 0 : route.size();
  }

  void placeUserOnRoute() {
    const std::size_t next = nextWaypoint(routeLeg);
    GeoFix at = waypointFix(routeLeg);
    double altitudeFeet = route[routeLeg].altitudeFeet;
    if (next < route.size() && routeAlong > 0.0) {
      const GeoFix to = waypointFix(next);
      const GeoInverse leg = geo->inverse(at, to);
      const double fraction = leg.metres > 0.0 ? routeAlong / leg.metres : 1.0;
      at = geo->direct(at, leg.azimuth, routeAlong);
      altitudeFeet += (route[next].altitudeFeet - altitudeFeet) * fraction;
    }
    user = HostPosition{at.latitude * kArcsecondsPerDegree,
                        signedLongitude(at.longitude * kArcsecondsPerDegree), altitudeFeet};
  }

  // Great circles (geodesics) between waypoints, at constant ground speed.
  void moveUser(double seconds) {
    if (!routeFlying) return;
    double remaining = routeMetresPerSecond * seconds;
    if (routeLoops) {
      double lap = 0.0;
      for (std::size_t i = 0; i < route.size(); ++i) {
        lap += geo->inverse(waypointFix(i), waypointFix(nextWaypoint(i))).metres;
      }
      if (lap <= 0.0) return;
      // Whole laps change nothing; a long jump costs no more than one lap.
      if (remaining > lap) remaining = std::fmod(remaining, lap);
    }
    while (remaining > 0.0) {
      const std::size_t next = nextWaypoint(routeLeg);
      if (next >= route.size()) {
        routeFlying = false;  // parked at the last waypoint
        routeAlong = 0.0;
        break;
      }
      const double legMetres = geo->inverse(waypointFix(routeLeg), waypointFix(next)).metres;
      if (routeAlong + remaining < legMetres) {
        routeAlong += remaining;
        break;
      }
      remaining -= legMetres - routeAlong;
      routeLeg = next;
      routeAlong = 0.0;
    }
    placeUserOnRoute();
  }

  void snapshot() {
    for (const std::int64_t id : live) {
      const HostObject& object = objects[static_cast<std::size_t>(id)];
      snapshots.push_back(
          ObjectSnapshot{frame, clock, object.id, object.position, object.orientation, object.speed});
    }
  }
};

namespace {

// Hosts alive, the active one last.
std::vector<EmulatedHost::Impl*>& hosts() {
  static std::vector<EmulatedHost::Impl*> all;
  return all;
}

EmulatedHost::Impl* active() { return hosts().empty() ? nullptr : hosts().back(); }

void activate(EmulatedHost::Impl* impl) {
  auto& all = hosts();
  all.erase(std::remove(all.begin(), all.end(), impl), all.end());
  all.push_back(impl);
}

void* serviceCreateObject(const char* title, std::int32_t number) noexcept {
  auto* host = active();
  return host != nullptr ? host->createObject(title, number) : nullptr;
}
void serviceDestroyObject(void* block) noexcept {
  if (auto* host = active()) host->destroyObject(block);
}
void serviceInitObject(HostObjectRef* ref) noexcept {
  if (auto* host = active()) host->initObject(ref);
}
void serviceGetUserObject(HostObjectRef* ref) noexcept {
  if (auto* host = active()) host->getUserObject(ref);
}
void serviceGetPosition(HostObjectRef* ref, HostPosition* out) noexcept {
  if (auto* host = active()) host->getPosition(ref, out);
}
void serviceSetPosition(HostObjectRef* ref, const HostPosition* position) noexcept {
  if (auto* host = active()) host->setPosition(ref, position);
}
void serviceSetOrientation(HostObjectRef* ref, const HostOrientation* orientation) noexcept {
  if (auto* host = active()) host->setOrientation(ref, orientation);
}
void serviceSetSpeed(HostObjectRef* ref, const float* feetPerSecond) noexcept {
  if (auto* host = active()) host->setSpeed(ref, feetPerSecond);
}
void serviceShowPart(HostObjectRef* ref, const char* part) noexcept {
  if (auto* host = active()) host->setPart(kHostShowPart, "HostShowPart", ref, part, true);
}
void serviceHidePart(HostObjectRef* ref, const char* part) noexcept {
  if (auto* host = active()) host->setPart(kHostHidePart, "HostHidePart", ref, part, false);
}
void serviceSetObjectName(HostObjectRef* ref, const char* name, const char* label) noexcept {
  if (auto* host = active()) host->setObjectName(ref, name, label);
}
HostPosition serviceOffsetPosition(const HostPosition* from, const HostVector* offset) noexcept {
  auto* host = active();
  return host != nullptr ? host->offsetService(from, offset) : HostPosition{0.0, 0.0, 0.0};
}
HostOrientation serviceOrientationToward(const HostPosition* from, const HostPosition* to) noexcept {
  auto* host = active();
  return host != nullptr ? host->towardService(from, to) : HostOrientation{0.0, 0.0, 0.0};
}
void serviceShowMessage(const char* text, std::int32_t kind) noexcept {
  if (auto* host = active()) host->showMessage(text, kind);
}
HostTimeOfDay serviceGetTimeOfDay() noexcept {
  auto* host = active();
  return host != nullptr ? host->timeOfDay() : HostTimeOfDay{0, 0, 0, 0};
}

// One distinct trap per index, so the index is known without a context.
template <int Index>
void trapEntry() noexcept {
  if (auto* host = active()) host->trap(Index);
}

template <std::size_t... Index>
std::array<void*, kHostFunctionCount> trapTable(std::index_sequence<Index...>) {
  return {{codeAddress(&trapEntry<static_cast<int>(Index)>)...}};
}

}  // namespace

EmulatedHost::EmulatedHost() : impl_(new Impl(this)) {
  impl_->table = trapTable(std::make_index_sequence<kHostFunctionCount>{});
  // The typedefs check each service's signature against the table's.
  auto& t = impl_->table;
  t[kHostCreateObject] = codeAddress(static_cast<HostCreateObjectFn>(&serviceCreateObject));
  t[kHostDestroyObject] = codeAddress(static_cast<HostDestroyObjectFn>(&serviceDestroyObject));
  t[kHostInitObject] = codeAddress(static_cast<HostRefFn>(&serviceInitObject));
  t[kHostGetUserObject] = codeAddress(static_cast<HostRefFn>(&serviceGetUserObject));
  t[kHostGetPosition] = codeAddress(static_cast<HostGetPositionFn>(&serviceGetPosition));
  t[kHostSetPosition] = codeAddress(static_cast<HostSetPositionFn>(&serviceSetPosition));
  t[kHostSetOrientation] = codeAddress(static_cast<HostSetOrientationFn>(&serviceSetOrientation));
  t[kHostSetSpeed] = codeAddress(static_cast<HostSetSpeedFn>(&serviceSetSpeed));
  t[kHostShowPart] = codeAddress(static_cast<HostPartFn>(&serviceShowPart));
  t[kHostHidePart] = codeAddress(static_cast<HostPartFn>(&serviceHidePart));
  t[kHostSetObjectName] = codeAddress(static_cast<HostSetObjectNameFn>(&serviceSetObjectName));
  t[kHostOffsetPosition] = codeAddress(static_cast<HostOffsetPositionFn>(&serviceOffsetPosition));
  t[kHostOrientationToward] = codeAddress(static_cast<HostOrientationTowardFn>(&serviceOrientationToward));
  t[kHostShowMessage] = codeAddress(static_cast<HostShowMessageFn>(&serviceShowMessage));
  t[kHostGetTimeOfDay] = codeAddress(static_cast<HostGetTimeOfDayFn>(&serviceGetTimeOfDay));
  activate(impl_);
}

EmulatedHost::~EmulatedHost() {
  auto& all = hosts();
  all.erase(std::remove(all.begin(), all.end(), impl_), all.end());
  delete impl_;
}

void** EmulatedHost::functionTable() {
  activate(impl_);
  return impl_->table.data();
}

void EmulatedHost::setClock(double secondsOfDay) {
  if (std::isfinite(secondsOfDay)) impl_->clock = wrapClock(secondsOfDay);
}
double EmulatedHost::clock() const { return impl_->clock; }
void EmulatedHost::setTimeRate(double rate) {
  if (std::isfinite(rate) && rate >= 0.0) impl_->rate = rate;
}
void EmulatedHost::setFrameRate(double framesPerSecond) {
  if (std::isfinite(framesPerSecond) && framesPerSecond > 0.0) impl_->framesPerSecond = framesPerSecond;
}
double EmulatedHost::frameSeconds() const { return impl_->rate / impl_->framesPerSecond; }

void EmulatedHost::setUserPosition(const Waypoint& where) {
  impl_->routeFlying = false;
  impl_->route.clear();
  impl_->user =
      HostPosition{where.latitudeDegrees * kArcsecondsPerDegree,
                   signedLongitude(where.longitudeDegrees * kArcsecondsPerDegree), where.altitudeFeet};
}

void EmulatedHost::setUserRoute(const std::vector<Waypoint>& route, double knots, bool loop) {
  if (route.empty()) return;
  impl_->route = route;
  impl_->routeMetresPerSecond =
      std::isfinite(knots) && knots > 0.0 ? knots * kMetresPerNauticalMile / 3600.0 : 0.0;
  impl_->routeLoops = loop;
  impl_->routeLeg = 0;
  impl_->routeAlong = 0.0;
  impl_->routeFlying = route.size() > 1 && impl_->routeMetresPerSecond > 0.0;
  impl_->placeUserOnRoute();
}

HostPosition EmulatedHost::userPosition() const { return impl_->user; }

void EmulatedHost::setModelCatalog(const std::set<std::string>& titles) {
  impl_->hasCatalog = true;
  impl_->catalog = titles;
}

void EmulatedHost::setCreateRefusal(std::function<bool(const std::string& title)> refuse) {
  impl_->refuse = std::move(refuse);
}

void EmulatedHost::setReferenceNumber(std::int32_t number) { impl_->expectedReference = number; }

void EmulatedHost::advanceFrame() {
  advance(frameSeconds());
  impl_->frame += 1;
  if (impl_->recordStates) impl_->snapshot();
}

void EmulatedHost::advance(double seconds) {
  if (!std::isfinite(seconds)) return;
  if (seconds > 0.0) {
    impl_->moveObjects(seconds);
    impl_->moveUser(seconds);
  }
  impl_->clock = wrapClock(impl_->clock + seconds);
}

std::int64_t EmulatedHost::frame() const { return impl_->frame; }

const std::vector<HostCall>& EmulatedHost::calls() const { return impl_->calls; }
void EmulatedHost::clearCalls() { impl_->calls.clear(); }
const std::vector<HostObject>& EmulatedHost::objects() const { return impl_->objects; }

const HostObject* EmulatedHost::object(std::int64_t id) const {
  if (id < 0 || id >= static_cast<std::int64_t>(impl_->objects.size())) return nullptr;
  return &impl_->objects[static_cast<std::size_t>(id)];
}

std::vector<const HostObject*> EmulatedHost::liveObjects() const {
  std::vector<const HostObject*> live;
  for (const HostObject& object : impl_->objects) {
    if (!object.destroyed) live.push_back(&object);
  }
  return live;
}

const std::vector<HostViolation>& EmulatedHost::violations() const { return impl_->violations; }
const std::vector<int>& EmulatedHost::trapsHit() const { return impl_->traps; }
const std::vector<std::string>& EmulatedHost::messages() const { return impl_->messages; }

void EmulatedHost::setRecordStates(bool on) { impl_->recordStates = on; }
const std::vector<EmulatedHost::ObjectSnapshot>& EmulatedHost::snapshots() const { return impl_->snapshots; }

void EmulatedHost::setGeodesy(GeodesyBackend backend) {
  if (backend == GeodesyBackend::GeographicLib && impl_->ellipsoid) {
    impl_->geo = impl_->ellipsoid.get();
    impl_->backend = backend;
  } else {
    impl_->geo = impl_->spherical.get();
    impl_->backend = GeodesyBackend::Spherical;
  }
  if (impl_->routeFlying) impl_->placeUserOnRoute();
}

GeodesyBackend EmulatedHost::geodesy() const { return impl_->backend; }

HostPosition EmulatedHost::offsetPosition(const HostPosition& from, const HostVector& offset) const {
  const GeoFix to = impl_->geo->localOffset(toFix(from), offset.east * kMetresPerFoot,
                                            offset.north * kMetresPerFoot, offset.up * kMetresPerFoot);
  HostPosition result = toHost(to, from.longitude);
  // Feet to metres and back would move an unchanged altitude by a rounding.
  if (offset.east == 0.0 && offset.north == 0.0 && offset.up == 0.0) result.altitude = from.altitude;
  return result;
}

HostOrientation EmulatedHost::orientationToward(const HostPosition& from, const HostPosition& to) const {
  const GeoInverse path = impl_->geo->inverse(toFix(from), toFix(to));
  double heading = std::fmod(path.azimuth / kDegreesPerRadian, kTwoPi);
  if (heading < 0.0) heading += kTwoPi;
  if (heading >= kTwoPi) heading = 0.0;
  const double rise = to.altitude - from.altitude;  // feet
  const double horizontal = path.metres / kMetresPerFoot;
  // atan2 with a non-negative run is -atan(rise / run), and defined when
  // the run is 0.
  return HostOrientation{-std::atan2(rise, horizontal), heading, 0.0};
}

HostPosition EmulatedHost::rhumbMove(const HostPosition& position, double heading, double feet) const {
  if (feet == 0.0) return position;
  const GeoFix to =
      impl_->geo->rhumbDirect(toFix(position), heading * kDegreesPerRadian, feet * kMetresPerFoot);
  HostPosition result = toHost(to, position.longitude);
  result.altitude = position.altitude;
  return result;
}

}  // namespace velmor::host
