#include "data/record_arena.h"

#include <cstring>

#include "os/heap.h"

namespace velmor {
namespace {

constexpr std::size_t kAlignment = 16;
constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;
// Beyond this each block is as large as the one before: the slack of the
// last block stays below it.
constexpr std::size_t kLargestBlockBytes = std::size_t{16} << 20;

std::size_t roundUp(std::size_t bytes) { return (bytes + kAlignment - 1) & ~(kAlignment - 1); }

}  // namespace

struct RecordArena::Block {
  Block* next;
  std::size_t capacity;  // bytes after the header
  std::size_t used;
};

namespace {
constexpr std::size_t kBlockHeaderBytes = (sizeof(void*) + 2 * sizeof(std::size_t) + 15) & ~std::size_t{15};
}  // namespace

RecordArena::~RecordArena() { release(); }

void* RecordArena::allocate(std::size_t byteCount) {
  void* piece = allocateForOverwrite(byteCount);
  if (piece != nullptr) std::memset(piece, 0, byteCount);
  return piece;
}

void* RecordArena::allocateForOverwrite(std::size_t byteCount) {
  if (byteCount == 0 || byteCount > kMaxPieceBytes) return nullptr;
  const std::size_t wanted = roundUp(byteCount);
  Block* block = blocks_;
  if (block == nullptr || block->capacity - block->used < wanted) {
    if (nextBlockBytes_ == 0) nextBlockBytes_ = kFirstBlockBytes;
    // A piece larger than the next block gets a block of its own size.
    const std::size_t capacity = wanted > nextBlockBytes_ ? wanted : nextBlockBytes_;
    // Pieces are zero-filled as they are handed out: a block's pages are
    // touched only as far as it is used.
    void* raw = tryAllocateUninitialised(kBlockHeaderBytes + capacity);
    if (raw == nullptr) return nullptr;
    block = static_cast<Block*>(raw);
    block->capacity = capacity;
    block->used = 0;
    block->next = blocks_;
    blocks_ = block;
    ++blockCount_;
    if (capacity == nextBlockBytes_ && nextBlockBytes_ < kLargestBlockBytes) nextBlockBytes_ *= 2;
  }
  unsigned char* piece = reinterpret_cast<unsigned char*>(block) + kBlockHeaderBytes + block->used;
  block->used += wanted;
  bytesHeld_ += wanted;
  last_ = piece;
  return piece;
}

void RecordArena::shrinkLast(void* piece, std::size_t keptBytes) {
  Block* block = blocks_;
  if (piece == nullptr || piece != last_ || block == nullptr) return;
  unsigned char* start = reinterpret_cast<unsigned char*>(block) + kBlockHeaderBytes;
  const std::size_t offset = static_cast<std::size_t>(last_ - start);
  const std::size_t kept = roundUp(keptBytes);
  if (offset + kept >= block->used) return;
  const std::size_t freed = block->used - (offset + kept);
  block->used -= freed;
  bytesHeld_ -= freed;
  // A block of its own that is now empty goes back to the heap at release;
  // what was given back is never touched again, so it stays unused memory.
}

void RecordArena::release() {
  while (blocks_ != nullptr) {
    Block* next = blocks_->next;
    releaseBlock(blocks_);
    blocks_ = next;
  }
  nextBlockBytes_ = 0;
  blockCount_ = 0;
  bytesHeld_ = 0;
  last_ = nullptr;
}

}  // namespace velmor
