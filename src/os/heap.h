#pragma once
// The process heap: every data record and table of the plug-in lives in a
// block from here, zero-filled unless the caller overwrites it at once.
#include <cstddef>
#include <cstdint>

namespace velmor {

// A zero-filled block of `byteCount` bytes. Never returns null: when the heap
// is exhausted the process is stopped, as the Windows heap does with
// HEAP_GENERATE_EXCEPTIONS, so callers do not test the result.
void* allocateZeroed(std::size_t byteCount);

// As allocateZeroed, but returns null when the heap cannot give the block, for
// callers that can go on with less (the growable tables).
void* tryAllocateZeroed(std::size_t byteCount);

// As tryAllocateZeroed, but the bytes are left as the heap gives them: for
// buffers and record storage that are written before they are read, where
// zero-filling would only write every byte twice.
void* tryAllocateUninitialised(std::size_t byteCount);

// Grows or shrinks `block` (null allowed) to `byteCount` bytes, keeping its
// contents and zero-filling what is added. Null when the heap cannot give the
// block; `block` is then untouched and still owned by the caller.
void* tryReallocateZeroed(void* block, std::size_t byteCount);

// Releases a block from the functions above; null is allowed.
void releaseBlock(void* block);

// Blocks and bytes currently held by the plug-in; measured by the soak test.
struct HeapUsage {
  std::size_t blocks;
  std::size_t bytes;
};
HeapUsage heapUsage();

// Failure hook for tests: the `nth` allocation from now (1 the next one;
// every allocating function above counts) fails
// as an exhausted heap would, and the hook is spent; 0 switches it off.
void failAllocation(std::uint64_t nth);
// Allocations counted since the hook was last set (while it is armed).
std::uint64_t allocationsCounted();

}  // namespace velmor
