#pragma once
// The two records the host hands to DLLInit. Their layout is the host's:
// byte offsets are fixed, and everything not written here stays as the host
// gave it.
#include <cstddef>
#include <cstdint>

namespace velmor {

constexpr std::size_t kInfoTextBytes = 128;
constexpr std::size_t kInfoDisplayNameOffset = 0;
constexpr std::size_t kInfoCopyrightOffset = 128;
constexpr std::size_t kInfoAuthorOffset = 256;
constexpr std::size_t kInfoVersionOffset = 384;
constexpr std::size_t kInfoContactOffset = 512;
constexpr std::size_t kInfoIntegerOffset = 640;
constexpr std::size_t kInfoBlockBytes = 644;

constexpr const char* kDisplayName = "Velmor_TRAFFIC DLL";
constexpr const char* kVersionText = "1.00, 03/03/03 2000Z";
constexpr const char* kCopyrightText = "Copyright Velmor Traffic developers";
constexpr const char* kAuthorText = "Velmor Traffic developers";
constexpr const char* kContactText = "traffic@velmor.invalid";
constexpr std::int32_t kInfoInteger = 100;

// Word indices of the callback block (pointer-sized words): bytes 4 and 24
// on the 32-bit host.
constexpr std::size_t kCallbackNoOpWord = 1;
constexpr std::size_t kCallbackFrameWord = 6;

constexpr std::int32_t kSdkVersion = 200;

}  // namespace velmor
