/*
 * Carries out the services the plug-in calls through the host's table. Each one logs its call
 * first and then checks its arguments before it touches the registry or computes an answer, so a
 * rejected call still shows in the log. Bad arguments become violations and the service returns
 * early, with no change to the objects. Two faults are noted without stopping the work: a wrong
 * reference number on creation and an uncleared live mark on destruction. Log entries are reached
 * by index, which stays right as the list grows.
 */
#include "services.h"

#include <cmath>
#include <string>

#include "call_checks.h"
#include "host_interface/host_function_table.h"

namespace velmor::host {

void* Services::createObject(const char* title, std::int32_t number) {
  const std::size_t call = log_.record(kHostCreateObject, "HostCreateObject");
  log_.calls[call].integer = number;
  // Checked before the title is copied, since a std::string cannot be built from a null pointer.
  if (title == nullptr) {
    log_.violation("HostCreateObject: null title");
    return nullptr;
  }
  log_.calls[call].text = title;
  // An expected reference of 0 switches the check off. A mismatch is only recorded, and creation
  // goes on.
  if (policy_.expectedReference != 0 && number != policy_.expectedReference) {
    log_.violation("HostCreateObject: reference number " + std::to_string(number) + ", expected " +
                   std::to_string(policy_.expectedReference));
  }
  // A refusal is a normal answer, not a violation: the plug-in gets null and the logged object id
  // stays -1. With hasCatalog set and an empty catalog, every title is refused.
  if (policy_.hasCatalog && policy_.catalog.count(title) == 0) return nullptr;
  if (policy_.refuse && policy_.refuse(title)) return nullptr;

  void* block = registry_.create(title, clock_.frame);
  // create() appends, so the last record is the new object.
  log_.calls[call].object = registry_.objects().back().id;
  return block;
}

void Services::destroyObject(void* block) {
  const std::size_t call = log_.record(kHostDestroyObject, "HostDestroyObject");
  if (block == nullptr) {
    log_.violation("HostDestroyObject: null block");
    return;
  }
  // The block is looked up by address before its contents are read, so an unknown pointer is never
  // dereferenced.
  HostObject* object = registry_.objectOfBlock(block);
  if (object == nullptr) {
    log_.violation("HostDestroyObject: a block the host never gave");
    return;
  }
  log_.calls[call].object = object->id;
  // Returning here keeps the destroyedFrame of the first destroy.
  if (object->destroyed) {
    log_.violation("HostDestroyObject: object " + std::to_string(object->id) + " destroyed twice");
    return;
  }
  if (!ObjectRegistry::liveMarkCleared(block)) {
    log_.violation("HostDestroyObject: object " + std::to_string(object->id) +
                   " destroyed without its first word zeroed");
  }
  registry_.markDestroyed(*object, clock_.frame);
}

void Services::initObject(HostObjectRef* ref) {
  const std::size_t call = log_.record(kHostInitObject, "HostInitObject");
  // The last argument is false here and true in getPosition, the one service that also handles a
  // usable target without an object. Services passing false dereference target.object once
  // `usable` is set, so resolveTarget must not report a null object as usable to them.
  const Target target = resolveTarget(log_, registry_, "HostInitObject", ref, false);
  log_.calls[call].object = target.id;
  if (target.usable) target.object->initialised = true;
}

void Services::getUserObject(HostObjectRef* ref) {
  // The user's id is logged with the call itself, so it is there even when the ref turns out to be
  // null.
  log_.record(kHostGetUserObject, "HostGetUserObject", kUserObjectId);
  if (ref == nullptr) {
    log_.violation("HostGetUserObject: null object reference");
    return;
  }
  ObjectRegistry::writeUserRef(*ref);
}

void Services::getPosition(HostObjectRef* ref, HostPosition* out) {
  const std::size_t call = log_.record(kHostGetPosition, "HostGetPosition");
  const Target target = resolveTarget(log_, registry_, "HostGetPosition", ref, true);
  log_.calls[call].object = target.id;
  if (out == nullptr) {
    log_.violation("HostGetPosition: null position to fill");
    return;
  }
  // `out` is left as the caller had it and the logged result stays zero. Past this point a null
  // target.object stands for the user aircraft.
  if (!target.usable) return;
  *out = target.object != nullptr ? target.object->position : user_.position();
  log_.calls[call].result = {out->latitude, out->longitude, out->altitude};
}

void Services::setPosition(HostObjectRef* ref, const HostPosition* position) {
  const std::size_t call = log_.record(kHostSetPosition, "HostSetPosition");
  const Target target = resolveTarget(log_, registry_, "HostSetPosition", ref, false);
  log_.calls[call].object = target.id;
  // Logged before validation, so the log shows the values of a rejected position too.
  if (position != nullptr)
    log_.calls[call].values = {position->latitude, position->longitude, position->altitude};
  // validPosition comes first, so the position is checked even when the ref is unusable.
  if (!validPosition(log_, "HostSetPosition", position) || !target.usable) return;
  // The longitude is stored in the form given; rhumbMove later keeps that form.
  target.object->position = *position;
}

void Services::setOrientation(HostObjectRef* ref, const HostOrientation* orientation) {
  const std::size_t call = log_.record(kHostSetOrientation, "HostSetOrientation");
  const Target target = resolveTarget(log_, registry_, "HostSetOrientation", ref, false);
  log_.calls[call].object = target.id;
  if (orientation == nullptr) {
    log_.violation("HostSetOrientation: null orientation");
    return;
  }
  log_.calls[call].values = {orientation->pitch, orientation->heading, orientation->bank};
  // A NaN stored here would spread into the object's position at the next moveObjects with a
  // non-zero speed.
  if (!finite3(orientation->pitch, orientation->heading, orientation->bank)) {
    log_.violation("HostSetOrientation: non-finite orientation");
    return;
  }
  if (target.usable) target.object->orientation = *orientation;
}

void Services::setSpeed(HostObjectRef* ref, const float* feetPerSecond) {
  const std::size_t call = log_.record(kHostSetSpeed, "HostSetSpeed");
  const Target target = resolveTarget(log_, registry_, "HostSetSpeed", ref, false);
  log_.calls[call].object = target.id;
  if (feetPerSecond == nullptr) {
    log_.violation("HostSetSpeed: null speed");
    return;
  }
  // Read now and never again: the plug-in hands over the address of a
  // record's field or of a local alike, and may change or drop the float
  // as soon as the call returns.
  const float speed = *feetPerSecond;
  // The rejected value is logged as well; widening a float to double is exact.
  log_.calls[call].values[0] = speed;
  if (!std::isfinite(speed)) {
    log_.violation("HostSetSpeed: non-finite speed");
    return;
  }
  if (target.usable) target.object->speed = speed;
}

// The caller supplies the table index and name, so several table entries can share this body and
// still be logged apart.
void Services::setPart(int index, const char* name, HostObjectRef* ref, const char* part, bool visible) {
  const std::size_t call = log_.record(index, name);
  const Target target = resolveTarget(log_, registry_, name, ref, false);
  log_.calls[call].object = target.id;
  if (part == nullptr) {
    log_.violation(std::string(name) + ": null part name");
    return;
  }
  log_.calls[call].text = part;
  // The first mention of a part adds it to the map and later ones overwrite its visibility.
  if (target.usable) target.object->parts[part] = visible;
}

void Services::setObjectName(HostObjectRef* ref, const char* name, const char* label) {
  const std::size_t call = log_.record(kHostSetObjectName, "HostSetObjectName");
  const Target target = resolveTarget(log_, registry_, "HostSetObjectName", ref, false);
  log_.calls[call].object = target.id;
  // Both texts are required before either is stored, so an object never gets a new name with an
  // old label. Only the name goes into the call log.
  if (name == nullptr || label == nullptr) {
    log_.violation("HostSetObjectName: null text");
    return;
  }
  log_.calls[call].text = name;
  if (!target.usable) return;
  target.object->name = name;
  target.object->label = label;
}

HostPosition Services::offsetPosition(const HostPosition* from, const HostVector* offset) {
  const std::size_t call = log_.record(kHostOffsetPosition, "HostOffsetPosition");
  if (from != nullptr) log_.calls[call].values = {from->latitude, from->longitude, from->altitude};
  // The logged order is east, up, north.
  if (offset != nullptr) log_.calls[call].second = {offset->east, offset->up, offset->north};
  // `from` has to pass before the offset is looked at, because the bad-offset branch dereferences
  // it. A bad `from` yields the zero position and a bad offset yields `from` unchanged; in both
  // cases the logged result stays zero.
  if (!validPosition(log_, "HostOffsetPosition", from)) return HostPosition{0.0, 0.0, 0.0};
  if (offset == nullptr || !finite3(offset->east, offset->up, offset->north)) {
    log_.violation("HostOffsetPosition: null or non-finite offset");
    return *from;
  }
  const HostPosition result = geometry_.offsetPosition(*from, *offset);
  log_.calls[call].result = {result.latitude, result.longitude, result.altitude};
  return result;
}

HostOrientation Services::orientationToward(const HostPosition* from, const HostPosition* to) {
  const std::size_t call = log_.record(kHostOrientationToward, "HostOrientationToward");
  if (from != nullptr) log_.calls[call].values = {from->latitude, from->longitude, from->altitude};
  if (to != nullptr) log_.calls[call].second = {to->latitude, to->longitude, to->altitude};
  // Once `from` fails, `to` is not checked, so a call with two bad positions is only examined up
  // to the first.
  if (!validPosition(log_, "HostOrientationToward", from) ||
      !validPosition(log_, "HostOrientationToward", to)) {
    return HostOrientation{0.0, 0.0, 0.0};
  }
  const HostOrientation result = geometry_.orientationToward(*from, *to);
  log_.calls[call].result = {result.pitch, result.heading, result.bank};
  return result;
}

void Services::showMessage(const char* text, std::int32_t kind) {
  const std::size_t call = log_.record(kHostShowMessage, "HostShowMessage");
  log_.calls[call].integer = kind;
  if (text == nullptr) {
    log_.violation("HostShowMessage: null text");
    return;
  }
  log_.calls[call].text = text;
  // `messages` gathers the texts alone, in call order; the kind is found only in the call's entry.
  log_.messages.emplace_back(text);
}

HostTimeOfDay Services::timeOfDay() {
  const std::size_t call = log_.record(kHostGetTimeOfDay, "HostGetTimeOfDay");
  // The fraction is dropped, not rounded: 45296.9 becomes 45296, which is 12 hours, 34 minutes and
  // 56 seconds. Hours stay within 0 to 23 as long as secondsOfDay is in [0, 86400).
  const auto whole = static_cast<std::int32_t>(std::floor(clock_.secondsOfDay));
  const HostTimeOfDay time{whole / 3600, whole % 3600 / 60, whole % 60, 0};
  log_.calls[call].result = {static_cast<double>(time.hours), static_cast<double>(time.minutes),
                             static_cast<double>(time.seconds)};
  return time;
}

// The call returns normally after being noted in the calls, the traps and the violations, so the
// run goes on and one stray call does not hide later ones.
void Services::trap(int index) {
  log_.record(index, "trap");
  log_.traps.push_back(index);
  log_.violation("table entry " + std::to_string(index) + " called: the host has no service there");
}

}  // namespace velmor::host
