// The emulated host put together: its clock, the objects and their blocks,
// the user aircraft, the earth model, the record of calls and the services
// that the function table reaches. Each part lives in a unit of its own;
// this one holds them and runs the frames.
#include "emulated_host.h"

#include <array>
#include <cmath>
#include <utility>

#include "call_log.h"
#include "function_table.h"
#include "host_clock.h"
#include "object_motion.h"
#include "object_registry.h"
#include "object_snapshots.h"
#include "services.h"

namespace velmor::host {

// Members are built in the order declared, and log and services are handed members that stand
// above them, so both must stay below what they are given.
struct EmulatedHost::Impl {
  std::array<void*, kHostFunctionCount> table = makeFunctionTable();
  HostClock clock;
  HostGeometry geometry;
  UserAircraft user;
  CreationPolicy policy;
  ObjectRegistry registry;
  CallLog log{clock};
  bool recordStates = false;
  std::vector<ObjectSnapshot> snapshots;
  Services services{clock, log, registry, user, geometry, policy};
};

// The services become active here, so table calls find a host even before functionTable() is asked
// for. Impl sits on the heap and the host cannot be copied, so the registered address holds until
// the destructor.
EmulatedHost::EmulatedHost() : impl_(new Impl) { activateServices(&impl_->services); }

EmulatedHost::~EmulatedHost() {
  // Must come before the delete: the list of living services holds a bare pointer into Impl, and a
  // later table call would otherwise follow it into freed memory.
  retireServices(&impl_->services);
  delete impl_;
}

void** EmulatedHost::functionTable() {
  // Asking for the table also makes this host the active one. With A made before B, calls go to B
  // until A.functionTable() brings them back to A.
  activateServices(&impl_->services);
  return impl_->table.data();
}

void EmulatedHost::setClock(double secondsOfDay) {
  // A NaN or infinite time is ignored, and the clock keeps the value it had.
  if (std::isfinite(secondsOfDay)) impl_->clock.secondsOfDay = wrapClock(secondsOfDay);
}
double EmulatedHost::clock() const { return impl_->clock.secondsOfDay; }
void EmulatedHost::setTimeRate(double rate) {
  // A rate of 0 is accepted and freezes simulated time: frames are still counted, but each
  // advances 0 seconds and moves nothing.
  if (std::isfinite(rate) && rate >= 0.0) impl_->clock.rate = rate;
}
void EmulatedHost::setFrameRate(double framesPerSecond) {
  // Zero is refused here, unlike for the rate, because the frame length divides by this value:
  // rate 2 at 40 frames per second gives 0.05 s a frame.
  if (std::isfinite(framesPerSecond) && framesPerSecond > 0.0) impl_->clock.framesPerSecond = framesPerSecond;
}
double EmulatedHost::frameSeconds() const { return impl_->clock.frameSeconds(); }

void EmulatedHost::setUserPosition(const Waypoint& where) { impl_->user.park(where); }

void EmulatedHost::setUserRoute(const std::vector<Waypoint>& route, double knots, bool loop) {
  impl_->user.fly(route, knots, loop, impl_->geometry.earth());
}

HostPosition EmulatedHost::userPosition() const { return impl_->user.position(); }

void EmulatedHost::setModelCatalog(const std::set<std::string>& titles) {
  // The flag is kept apart from the set so that an empty set still counts as a catalog, one that
  // holds no title, and not as the absence of one.
  impl_->policy.hasCatalog = true;
  impl_->policy.catalog = titles;
}

void EmulatedHost::setCreateRefusal(std::function<bool(const std::string& title)> refuse) {
  impl_->policy.refuse = std::move(refuse);
}

void EmulatedHost::setReferenceNumber(std::int32_t number) { impl_->policy.expectedReference = number; }

void EmulatedHost::advanceFrame() {
  // Motion comes first, then the count, then the snapshot, so a snapshot pairs the positions after
  // the move with the next frame's number. When frame 7 ends, it is taken with the counter at 8.
  advance(frameSeconds());
  impl_->clock.frame += 1;
  if (impl_->recordStates) snapshotLiveObjects(impl_->registry, impl_->clock, impl_->snapshots);
}

void EmulatedHost::advance(double seconds) {
  if (!std::isfinite(seconds)) return;
  // Zero and negative steps skip the motion but still reach the clock: advance(-60) at 30 seconds
  // of the day hands -30 to wrapClock, and every object stays where it is.
  if (seconds > 0.0) {
    moveObjects(impl_->registry, impl_->geometry, seconds);
    impl_->user.move(seconds, impl_->geometry.earth());
  }
  impl_->clock.secondsOfDay = wrapClock(impl_->clock.secondsOfDay + seconds);
}

std::int64_t EmulatedHost::frame() const { return impl_->clock.frame; }

const std::vector<HostCall>& EmulatedHost::calls() const { return impl_->log.calls; }
void EmulatedHost::clearCalls() { impl_->log.calls.clear(); }
const std::vector<HostObject>& EmulatedHost::objects() const { return impl_->registry.objects(); }

const HostObject* EmulatedHost::object(std::int64_t id) const {
  const std::vector<HostObject>& all = impl_->registry.objects();
  // An id is an index into objects(), so destroyed objects are found too. The check runs on the
  // signed value, before the cast could turn a negative id into a huge index: with three objects,
  // 0 to 2 answer and -1 or 3 give null.
  if (id < 0 || id >= static_cast<std::int64_t>(all.size())) return nullptr;
  return &all[static_cast<std::size_t>(id)];
}

std::vector<const HostObject*> EmulatedHost::liveObjects() const {
  std::vector<const HostObject*> live;
  for (const std::int64_t id : impl_->registry.live()) live.push_back(object(id));
  return live;
}

const std::vector<HostViolation>& EmulatedHost::violations() const { return impl_->log.violations; }
const std::vector<int>& EmulatedHost::trapsHit() const { return impl_->log.traps; }
const std::vector<std::string>& EmulatedHost::messages() const { return impl_->log.messages; }

void EmulatedHost::setRecordStates(bool on) { impl_->recordStates = on; }
const std::vector<EmulatedHost::ObjectSnapshot>& EmulatedHost::snapshots() const { return impl_->snapshots; }

void EmulatedHost::setGeodesy(GeodesyBackend backend) {
  // The selection comes first because the next line reads earth() anew, to hand the user aircraft
  // the model now in use.
  impl_->geometry.select(backend);
  impl_->user.replace(impl_->geometry.earth());
}

GeodesyBackend EmulatedHost::geodesy() const { return impl_->geometry.backend(); }

HostPosition EmulatedHost::offsetPosition(const HostPosition& from, const HostVector& offset) const {
  return impl_->geometry.offsetPosition(from, offset);
}

HostOrientation EmulatedHost::orientationToward(const HostPosition& from, const HostPosition& to) const {
  return impl_->geometry.orientationToward(from, to);
}

HostPosition EmulatedHost::rhumbMove(const HostPosition& position, double heading, double feet) const {
  return impl_->geometry.rhumbMove(position, heading, feet);
}

}  // namespace velmor::host
