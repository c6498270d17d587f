/*
 * Forwards calls to the host through entries looked up by index. Each wrapper fetches its entry
 * afresh on every call, so installing or resetting the table takes effect at once, and a null
 * entry gives no action or a neutral result. Messages take a second path: HostShowMessage queues
 * them in gHeld while they cannot be shown, and showHeldMessages empties that queue in order.
 */
#include "host_interface/host_services.h"

#include <cstring>

#include "host_interface/host_function_table.h"
#include "os/code_address.h"

namespace velmor {
namespace {

// An entry cast to its signature; null while the host has not handed it over,
// in which case the wrapper does nothing rather than call through null.
template <typename Fn>
Fn entry(int index) {
  // The cast checks nothing: Fn must be the signature belonging to this index, or the call passes
  // its arguments wrongly.
  return functionAt<Fn>(hostEntry(index));
}

constexpr int kMaxHeldMessages = 16;
constexpr int kHeldMessageBytes = 256;

struct HeldMessage {
  char text[kHeldMessageBytes];
  std::int32_t kind;
};

// Plain static storage: messages can be raised during static construction at
// library load, before any dynamic initialiser of this file would have run.
HeldMessage gHeld[kMaxHeldMessages];
int gHeldCount = 0;

}  // namespace

void showHeldMessages() {
  auto show = entry<HostShowMessageFn>(kHostShowMessage);
  const int count = gHeldCount;
  // The count is copied and cleared before the first call, so no held message can be shown twice.
  gHeldCount = 0;
  if (show == nullptr) return;
  for (int i = 0; i < count; ++i) show(gHeld[i].text, gHeld[i].kind);
}

// Only the count is reset; the old texts stay in gHeld until new messages overwrite them.
void dropHeldMessages() { gHeldCount = 0; }

int heldMessageCount() { return gHeldCount; }

void HostShowMessage(const char* text, std::int32_t kind) {
  auto show = entry<HostShowMessageFn>(kHostShowMessage);
  if (hostTableInstalled() && show != nullptr) {
    show(text, kind);
    return;
  }
  if (gHeldCount >= kMaxHeldMessages) return;
  HeldMessage& held = gHeld[gHeldCount++];
  std::strncpy(held.text, text, kHeldMessageBytes - 1);
  // strncpy adds no terminator when the text has 255 or more bytes, so the last byte is set here
  // and longer texts are cut to 255.
  held.text[kHeldMessageBytes - 1] = '\0';
  held.kind = kind;
}

void* HostCreateObject(const char* title, std::int32_t referenceNumber) {
  auto fn = entry<HostCreateObjectFn>(kHostCreateObject);
  // Null stands both for a missing entry and for a failure reported by the host, so callers have
  // one case to test.
  return fn != nullptr ? fn(title, referenceNumber) : nullptr;
}

void HostDestroyObject(void* block) {
  if (auto fn = entry<HostDestroyObjectFn>(kHostDestroyObject)) fn(block);
}

void HostInitObject(HostObjectRef* ref) {
  if (auto fn = entry<HostRefFn>(kHostInitObject)) fn(ref);
}

void HostGetUserObject(HostObjectRef* ref) {
  if (auto fn = entry<HostRefFn>(kHostGetUserObject)) fn(ref);
}

void HostGetPosition(HostObjectRef* ref, HostPosition* out) {
  if (auto fn = entry<HostGetPositionFn>(kHostGetPosition)) fn(ref, out);
}

void HostSetPosition(HostObjectRef* ref, const HostPosition* position) {
  if (auto fn = entry<HostSetPositionFn>(kHostSetPosition)) fn(ref, position);
}

void HostSetOrientation(HostObjectRef* ref, const HostOrientation* orientation) {
  if (auto fn = entry<HostSetOrientationFn>(kHostSetOrientation)) fn(ref, orientation);
}

void HostSetSpeed(HostObjectRef* ref, const float* feetPerSecond) {
  if (auto fn = entry<HostSetSpeedFn>(kHostSetSpeed)) fn(ref, feetPerSecond);
}

void HostShowPart(HostObjectRef* ref, const char* part) {
  if (auto fn = entry<HostPartFn>(kHostShowPart)) fn(ref, part);
}

void HostHidePart(HostObjectRef* ref, const char* part) {
  if (auto fn = entry<HostPartFn>(kHostHidePart)) fn(ref, part);
}

void HostSetObjectName(HostObjectRef* ref, const char* name, const char* label) {
  if (auto fn = entry<HostSetObjectNameFn>(kHostSetObjectName)) fn(ref, name, label);
}

HostPosition HostOffsetPosition(const HostPosition* from, const HostVector* offset) {
  if (auto fn = entry<HostOffsetPositionFn>(kHostOffsetPosition)) return fn(from, offset);
  // Without the entry the offset is ignored and the start comes back unchanged; `from` is read
  // even then and must not be null.
  return *from;
}

HostOrientation HostOrientationToward(const HostPosition* from, const HostPosition* to) {
  if (auto fn = entry<HostOrientationTowardFn>(kHostOrientationToward)) return fn(from, to);
  // Reads as level and facing true north.
  return HostOrientation{0.0, 0.0, 0.0};
}

HostTimeOfDay HostGetTimeOfDay() {
  if (auto fn = entry<HostGetTimeOfDayFn>(kHostGetTimeOfDay)) return fn();
  // Reads as midnight, so clockSeconds gives 0 without a host.
  return HostTimeOfDay{0, 0, 0, 0};
}

}  // namespace velmor
