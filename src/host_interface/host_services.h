#pragma once
// Typed wrappers of the host services, one per table entry the plug-in uses.
// Nothing else calls through the host function table.
#include <cstdint>

#include "host_interface/host_types.h"

namespace velmor {

// The number every message is shown with.
constexpr std::int32_t kMessageKind = 35;

// Block of the new object (its HostObjectRef 8 bytes in), null on failure.
void* HostCreateObject(const char* title, std::int32_t referenceNumber);
void HostDestroyObject(void* block);
void HostInitObject(HostObjectRef* ref);
void HostGetUserObject(HostObjectRef* ref);
void HostGetPosition(HostObjectRef* ref, HostPosition* out);
void HostSetPosition(HostObjectRef* ref, const HostPosition* position);
void HostSetOrientation(HostObjectRef* ref, const HostOrientation* orientation);
// The host reads the float during the call and keeps no pointer to it: the
// address of a record's field and of a local serve alike, and a later change
// to the float does not reach the host.
void HostSetSpeed(HostObjectRef* ref, const float* feetPerSecond);
void HostShowPart(HostObjectRef* ref, const char* part);
void HostHidePart(HostObjectRef* ref, const char* part);
void HostSetObjectName(HostObjectRef* ref, const char* name, const char* label);
HostPosition HostOffsetPosition(const HostPosition* from, const HostVector* offset);
HostOrientation HostOrientationToward(const HostPosition* from, const HostPosition* to);
HostTimeOfDay HostGetTimeOfDay();

// Shows `text` with `kind` through the host. Before the host has handed over
// its table (the data files are read at library load) the message is held and
// shown, in order, as soon as the table arrives; none is lost.
void HostShowMessage(const char* text, std::int32_t kind);

// Messages raised before the table arrived and not yet shown.
int heldMessageCount();

}  // namespace velmor
