/*
 * Builds a table of plain function pointers and routes each call made through it to the services
 * of one host. A process-wide list orders the living services, and an entry looks up the last of
 * them at the time of the call, so a table already handed out follows whichever host is active.
 * With the list empty, entries do nothing or return null or zeros. The list owns nothing it points
 * to, so services must be retired before they are destroyed. It has no lock, so activation,
 * retirement and table calls must not overlap across threads.
 */
#include "function_table.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "os/code_address.h"

namespace velmor::host {
namespace {

// Services alive, the active one last.
std::vector<Services*>& alive() {
  // A static inside the function is built on first use, so a host constructed during static
  // initialisation elsewhere still finds the list ready.
  static std::vector<Services*> all;
  return all;
}

Services* active() { return alive().empty() ? nullptr : alive().back(); }

// The pattern for all entries: look up the active services, forward the arguments unchanged, and
// fall back when there are none, here to a null block. Since the entry is noexcept, an exception
// that escapes the service ends the process through std::terminate.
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
  // Showing and hiding share setPart; the index and name say which entry was called, and the last
  // argument is true to show and false to hide.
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
  // The result is returned by value, so the caller gets a position even with no active host: all
  // zeros.
  return host != nullptr ? host->offsetPosition(from, offset) : HostPosition{0.0, 0.0, 0.0};
}
HostOrientation serviceOrientationToward(const HostPosition* from, const HostPosition* to) noexcept {
  auto* host = active();
  return host != nullptr ? host->orientationToward(from, to) : HostOrientation{0.0, 0.0, 0.0};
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
  // The index is a template argument, so each trap is a function of its own with its number built
  // in. With no active host the call leaves no record.
  if (auto* host = active()) host->trap(Index);
}

// The pack expands to one initialiser per index, in order, so slot i holds trapEntry<i>. The cast
// is there because the sequence counts in size_t while the trap takes an int.
template <std::size_t... Index>
std::array<void*, kHostFunctionCount> trapTable(std::index_sequence<Index...>) {
  return {{codeAddress(&trapEntry<static_cast<int>(Index)>)...}};
}

}  // namespace

std::array<void*, kHostFunctionCount> makeFunctionTable() {
  // Traps go into every slot first and the services then overwrite theirs, so a service left out
  // of the lines below stays a trap instead of a null pointer.
  std::array<void*, kHostFunctionCount> t = trapTable(std::make_index_sequence<kHostFunctionCount>{});
  // The typedefs check each service's signature against the table's.
  t[kHostCreateObject] = codeAddress(static_cast<HostCreateObjectFn>(&serviceCreateObject));
  t[kHostDestroyObject] = codeAddress(static_cast<HostDestroyObjectFn>(&serviceDestroyObject));
  // This entry and the next share one typedef, so the cast would not catch the two being swapped;
  // the same holds for the show and hide entries.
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
  return t;
}

void activateServices(Services* services) {
  // Removing the pointer first keeps it in the list at most once, so one retirement takes it out
  // fully. With A, B in the list, activating A gives B, A; retiring A then makes B active again.
  retireServices(services);
  alive().push_back(services);
}

void retireServices(Services* services) {
  auto& all = alive();
  // The order of the others is kept, which is what hands the calls back to the one active before.
  // A pointer that is not in the list changes nothing.
  all.erase(std::remove(all.begin(), all.end(), services), all.end());
}

}  // namespace velmor::host
