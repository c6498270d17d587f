#include "os/heap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace velmor {
namespace {

// Each block carries its size in front of it so usage can be counted and
// reallocation can zero-fill the part it adds. 16 bytes keep the payload
// aligned for doubles on every target.
constexpr std::size_t kHeaderBytes = 16;

HeapUsage gUsage{0, 0};

// The failure hook: allocations counted since it was set, and the one that
// fails (0: none).
std::uint64_t gAllocationsCounted = 0;
std::uint64_t gFailingAllocation = 0;

// True when the hook makes this allocation fail.
bool hookRefuses() {
  if (gFailingAllocation == 0) return false;
  return ++gAllocationsCounted == gFailingAllocation;
}

// `mustSucceed`: the Windows heap raises its out-of-memory exception itself
// (HEAP_GENERATE_EXCEPTIONS) instead of returning null.
void* rawAllocate(std::size_t total, bool mustSucceed, bool zeroed) {
#if defined(_WIN32)
  const DWORD flags = (zeroed ? HEAP_ZERO_MEMORY : 0) | (mustSucceed ? HEAP_GENERATE_EXCEPTIONS : 0);
  return HeapAlloc(GetProcessHeap(), flags, total);
#else
  (void)mustSucceed;
  return zeroed ? std::calloc(1, total) : std::malloc(total);
#endif
}

void* rawReallocate(void* raw, std::size_t total) {
#if defined(_WIN32)
  return HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, raw, total);
#else
  return std::realloc(raw, total);
#endif
}

void rawRelease(void* raw) {
#if defined(_WIN32)
  HeapFree(GetProcessHeap(), 0, raw);
#else
  std::free(raw);
#endif
}

std::size_t& sizeOf(void* raw) { return *static_cast<std::size_t*>(raw); }

void* payload(void* raw) { return static_cast<unsigned char*>(raw) + kHeaderBytes; }

void* rawOf(void* block) { return static_cast<unsigned char*>(block) - kHeaderBytes; }

void* allocateBlock(std::size_t byteCount, bool mustSucceed, bool zeroed) {
  if (hookRefuses()) return nullptr;
  if (byteCount > static_cast<std::size_t>(-1) - kHeaderBytes) return nullptr;
  void* raw = rawAllocate(byteCount + kHeaderBytes, mustSucceed, zeroed);
  if (raw == nullptr) return nullptr;
  sizeOf(raw) = byteCount;
  gUsage.blocks += 1;
  gUsage.bytes += byteCount;
  return payload(raw);
}

}  // namespace

void* tryAllocateZeroed(std::size_t byteCount) { return allocateBlock(byteCount, false, true); }

void* tryAllocateUninitialised(std::size_t byteCount) { return allocateBlock(byteCount, false, false); }

void* allocateZeroed(std::size_t byteCount) {
  void* block = allocateBlock(byteCount, true, true);
  // Reached only for a size no heap can give (or a heap that returns null).
  if (block == nullptr) {
    std::fprintf(stderr, "velmor_traffic: out of memory (%zu bytes)\n", byteCount);
    std::abort();
  }
  return block;
}

void* tryReallocateZeroed(void* block, std::size_t byteCount) {
  if (block == nullptr) return tryAllocateZeroed(byteCount);
  if (hookRefuses()) return nullptr;
  if (byteCount > static_cast<std::size_t>(-1) - kHeaderBytes) return nullptr;
  void* raw = rawOf(block);
  const std::size_t oldSize = sizeOf(raw);
  void* grown = rawReallocate(raw, byteCount + kHeaderBytes);
  if (grown == nullptr) return nullptr;
  if (byteCount > oldSize) {
    std::memset(static_cast<unsigned char*>(payload(grown)) + oldSize, 0, byteCount - oldSize);
  }
  sizeOf(grown) = byteCount;
  gUsage.bytes = gUsage.bytes - oldSize + byteCount;
  return payload(grown);
}

void releaseBlock(void* block) {
  if (block == nullptr) return;
  void* raw = rawOf(block);
  gUsage.blocks -= 1;
  gUsage.bytes -= sizeOf(raw);
  rawRelease(raw);
}

HeapUsage heapUsage() { return gUsage; }

void failAllocation(std::uint64_t nth) {
  gAllocationsCounted = 0;
  gFailingAllocation = nth;
}

std::uint64_t allocationsCounted() { return gAllocationsCounted; }

}  // namespace velmor
