#pragma once
// The function table handed to DLLInitPrivate: the 15 services, and at every
// other index a trap that records the index as a violation.
//
// The table's functions take no context, so they reach the host through the
// active one: the services whose table was handed out last (or, before
// that, the last made) and that are still alive. Every entry is noexcept:
// nothing thrown in the host may unwind through the plug-in's frames.
#include <array>

#include "host_interface/host_function_table.h"
#include "services.h"

namespace velmor::host {

std::array<void*, kHostFunctionCount> makeFunctionTable();

// `services` answers the table's calls from now on, until another is
// activated or it is retired.
void activateServices(Services* services);
// `services` answers no more calls; the one active before it takes over.
void retireServices(Services* services);

}  // namespace velmor::host
