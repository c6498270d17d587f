#pragma once
// The five entry points the host calls, under its fixed names.
#include <cstdint>

#include "os/export.h"

VELMOR_EXPORT std::int32_t DLLInitPrivate(void** hostTable, std::int32_t referenceNumber);
VELMOR_EXPORT std::int32_t DLLInit(void** callbackBlock, char* infoBlock);
VELMOR_EXPORT std::int32_t DLLGetSDKVersion(void);
VELMOR_EXPORT std::int32_t DLLGetReferenceNumber(void);
VELMOR_EXPORT void DLLKill(void);
