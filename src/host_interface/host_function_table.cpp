/*
 * Holds the copied host entries, the reference number and the installed flag as one shared state.
 * Installing or resetting changes all three together and then settles the messages held meanwhile,
 * while hostEntry answers null for an index out of range.
 */
#include "host_interface/host_function_table.h"

#include "host_interface/host_services.h"

namespace velmor {

// Defined in host_services.cpp: shows what was held before the table arrived.
void showHeldMessages();
void dropHeldMessages();

namespace {

void* gTable[kHostFunctionCount] = {};
std::int32_t gReferenceNumber = 0;
bool gInstalled = false;

}  // namespace

void installHostTable(void* const* hostTable, std::int32_t referenceNumber) {
  for (int i = 0; i < kHostFunctionCount; ++i) gTable[i] = hostTable[i];
  gReferenceNumber = referenceNumber;
  gInstalled = true;
  // Comes last because showing a message looks up its entry in gTable.
  showHeldMessages();
}

void resetHostTable() {
  for (int i = 0; i < kHostFunctionCount; ++i) gTable[i] = nullptr;
  gReferenceNumber = 0;
  gInstalled = false;
  dropHeldMessages();
}

bool hostTableInstalled() { return gInstalled; }

std::int32_t referenceNumber() { return gReferenceNumber; }

void* hostEntry(int index) {
  if (index < 0 || index >= kHostFunctionCount) return nullptr;
  return gTable[index];
}

}  // namespace velmor
