/*
 * Builds a table of stub services and hands it to installHostTable, so that plug-in calls land in
 * the small functions here. Each stub adds to the shared gCounters; the position and time stubs
 * answer from gUser and gClock, which the setters change between runs. Blocks go round between
 * noopCreate and noopDestroy through the list headed by gFree. This state is plain globals without
 * locks, so one thread is expected to use it.
 */
#include "noop_host.h"

#include <cstring>
#include <vector>

#include "host_interface/host_function_table.h"

namespace velmor::bench {
namespace {

// An object block: the first word (zeroed by the plug-in before destroy), the
// HostObjectRef 8 bytes in, and the free-list link after it.
struct ObjectBlock {
  std::uint32_t firstWord;
  std::uint32_t padding;
  HostObjectRef ref;
  ObjectBlock* nextFree;
};

NoopHostCounters gCounters;
HostPosition gUser{0.0, 0.0, 0.0};
std::int32_t gClock = 0;
ObjectBlock* gFree = nullptr;
std::vector<ObjectBlock*> gAllBlocks;  // kept for the life of the process

extern "C" {
void* noopCreate(const char*, std::int32_t) {
  ++gCounters.calls;
  ++gCounters.created;
  ObjectBlock* block = gFree;
  if (block != nullptr) {
    // Blocks come back last in, first out, and a reused one keeps its old ref contents. New blocks
    // are made only when the list is empty: three creates, three destroys and three more creates
    // use three blocks.
    gFree = block->nextFree;
  } else {
    block = new ObjectBlock{};
    gAllBlocks.push_back(block);
  }
  block->firstWord = 1;
  return block;
}
// The pointer must be a block from noopCreate, given back once; pushing it twice in a row would
// link it to itself.
void noopDestroy(void* block) {
  ++gCounters.calls;
  ++gCounters.destroyed;
  auto* b = static_cast<ObjectBlock*>(block);
  b->nextFree = gFree;
  gFree = b;
}
// Fills two slots, object initialisation and the user object, and leaves the ref unwritten. That
// is enough because noopGetPosition ignores its ref.
void noopRef(HostObjectRef*) { ++gCounters.calls; }
void noopGetPosition(HostObjectRef*, HostPosition* out) {
  ++gCounters.calls;
  *out = gUser;
}
void noopSetPosition(HostObjectRef*, const HostPosition*) { ++gCounters.calls; }
void noopSetOrientation(HostObjectRef*, const HostOrientation*) { ++gCounters.calls; }
void noopSetSpeed(HostObjectRef*, const float*) { ++gCounters.calls; }
void noopPart(HostObjectRef*, const char*) { ++gCounters.calls; }
void noopName(HostObjectRef*, const char*, const char*) { ++gCounters.calls; }
HostPosition noopOffset(const HostPosition* from, const HostVector*) {
  ++gCounters.calls;
  return *from;
}
HostOrientation noopToward(const HostPosition*, const HostPosition*) {
  ++gCounters.calls;
  return HostOrientation{0.0, 0.0, 0.0};
}
void noopMessage(const char*, std::int32_t) { ++gCounters.calls; }
HostTimeOfDay noopTime() {
  ++gCounters.calls;
  // Splits seconds of the day: 45296 gives 12, 34 and 56.
  return HostTimeOfDay{gClock / 3600, gClock % 3600 / 60, gClock % 60, 0};
}
}

template <typename F>
void* entry(F function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace

void installNoopHost() {
  // Static, so the array outlives this call; slots not assigned below stay null.
  static void* table[kHostFunctionCount] = {};
  table[kHostCreateObject] = entry(&noopCreate);
  table[kHostDestroyObject] = entry(&noopDestroy);
  table[kHostInitObject] = entry(&noopRef);
  table[kHostGetUserObject] = entry(&noopRef);
  table[kHostGetPosition] = entry(&noopGetPosition);
  table[kHostSetPosition] = entry(&noopSetPosition);
  table[kHostSetOrientation] = entry(&noopSetOrientation);
  table[kHostSetSpeed] = entry(&noopSetSpeed);
  table[kHostShowPart] = entry(&noopPart);
  table[kHostHidePart] = entry(&noopPart);
  table[kHostSetObjectName] = entry(&noopName);
  table[kHostOffsetPosition] = entry(&noopOffset);
  table[kHostOrientationToward] = entry(&noopToward);
  table[kHostShowMessage] = entry(&noopMessage);
  table[kHostGetTimeOfDay] = entry(&noopTime);
  installHostTable(table, 1);
}

void setNoopUserPosition(const HostPosition& position) { gUser = position; }
void setNoopClock(std::int32_t secondsOfDay) { gClock = secondsOfDay; }
NoopHostCounters& noopCounters() { return gCounters; }
void resetNoopCounters() { gCounters = NoopHostCounters{}; }

HostPosition tileCentre(std::uint16_t column, std::uint16_t row) {
  const double longitudeDegrees = -180.0 + (column + 0.5) * 0.9375;
  const double latitudeDegrees = 90.0 - (row + 0.5) * 0.703125;
  return HostPosition{latitudeDegrees * 3600.0, longitudeDegrees * 3600.0, 3000.0};
}

}  // namespace velmor::bench
