/*
 * Connects the host to the plug-in: one call installs the host's function table, another fills in
 * the description block and registers the callback that runs the traffic each frame.
 */
#include "shell/exports.h"

#include <cstring>

#include "host_interface/host_function_table.h"
#include "os/code_address.h"
#include "shell/frame_callback.h"
#include "shell/plugin_blocks.h"

namespace {

// Copies the text and its NUL, nothing else of the 128-byte field.
void writeInfoText(char* infoBlock, std::size_t offset, const char* text) {
  // The length is not checked here: beyond 127 characters a text would run into the next field.
  std::memcpy(infoBlock + offset, text, std::strlen(text) + 1);
}

}  // namespace

VELMOR_EXPORT std::int32_t DLLInitPrivate(void** hostTable, std::int32_t referenceNumber) {
  velmor::installHostTable(hostTable, referenceNumber);
  return referenceNumber;
}

VELMOR_EXPORT std::int32_t DLLInit(void** callbackBlock, char* infoBlock) {
  using namespace velmor;
  writeInfoText(infoBlock, kInfoDisplayNameOffset, kDisplayName);
  writeInfoText(infoBlock, kInfoCopyrightOffset, kCopyrightText);
  writeInfoText(infoBlock, kInfoAuthorOffset, kAuthorText);
  writeInfoText(infoBlock, kInfoVersionOffset, kVersionText);
  writeInfoText(infoBlock, kInfoContactOffset, kContactText);
  const std::int32_t integer = kInfoInteger;
  std::memcpy(infoBlock + kInfoIntegerOffset, &integer, sizeof(integer));
  callbackBlock[kCallbackNoOpWord] = codeAddress(&NoOpCallback);
  // Frames that come before DLLInitPrivate are harmless, as FrameCallback returns until the table
  // is installed.
  callbackBlock[kCallbackFrameWord] = codeAddress(&FrameCallback);
  return 1;
}

VELMOR_EXPORT std::int32_t DLLGetSDKVersion(void) { return velmor::kSdkVersion; }

VELMOR_EXPORT std::int32_t DLLGetReferenceNumber(void) { return velmor::referenceNumber(); }

// Empty because the manager is a static object: its destructor destroys the host objects at
// unload.
VELMOR_EXPORT void DLLKill(void) {}
