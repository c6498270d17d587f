#pragma once
// The plug-in's copy of the host function table: 547 pointer-sized entries
// handed over by DLLInitPrivate. Only the Host… wrappers read it.
#include <cstdint>

#include "host_interface/host_types.h"

namespace velmor {

constexpr int kHostFunctionCount = 547;

// Zero-based indices of the entries the plug-in calls.
enum HostFunctionIndex : int {
  kHostCreateObject = 2,
  kHostDestroyObject = 4,
  kHostGetUserObject = 115,
  kHostGetPosition = 118,
  kHostSetPosition = 119,
  kHostSetOrientation = 121,
  kHostSetSpeed = 129,
  kHostShowPart = 142,
  kHostHidePart = 143,
  kHostSetObjectName = 147,
  kHostInitObject = 177,
  kHostOffsetPosition = 211,
  kHostOrientationToward = 216,
  kHostShowMessage = 229,
  kHostGetTimeOfDay = 245,
};

// Signatures of the table entries (the platform's default C calling
// convention; records by pointer, results by value).
extern "C" {
using HostCreateObjectFn = void* (*)(const char* title, std::int32_t referenceNumber);
using HostDestroyObjectFn = void (*)(void* block);
using HostRefFn = void (*)(HostObjectRef* ref);
using HostGetPositionFn = void (*)(HostObjectRef* ref, HostPosition* out);
using HostSetPositionFn = void (*)(HostObjectRef* ref, const HostPosition* position);
using HostSetOrientationFn = void (*)(HostObjectRef* ref, const HostOrientation* orientation);
using HostSetSpeedFn = void (*)(HostObjectRef* ref, const float* feetPerSecond);
using HostPartFn = void (*)(HostObjectRef* ref, const char* part);
using HostSetObjectNameFn = void (*)(HostObjectRef* ref, const char* name, const char* label);
using HostOffsetPositionFn = HostPosition (*)(const HostPosition* from, const HostVector* offset);
using HostOrientationTowardFn = HostOrientation (*)(const HostPosition* from, const HostPosition* to);
using HostShowMessageFn = void (*)(const char* text, std::int32_t kind);
using HostGetTimeOfDayFn = HostTimeOfDay (*)(void);
}

// Copies the 547 entries of `hostTable` (the host's table is not kept) and
// stores the reference number, then shows the messages held since load.
void installHostTable(void* const* hostTable, std::int32_t referenceNumber);

// Empties the copy again (entries null, reference number 0, nothing held);
// used when the library is unloaded and by tests that install a fake host.
void resetHostTable();

// Whether DLLInitPrivate has handed over a table.
bool hostTableInstalled();

std::int32_t referenceNumber();

// The raw entry at `index`; null before the table is handed over.
void* hostEntry(int index);

}  // namespace velmor
