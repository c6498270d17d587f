#pragma once
// Storage for the records read from the data files: large blocks from the
// heap layer, handed out in pieces and released all at once with the arena.
// A piece is zero-filled when it is handed out, unless the caller overwrites
// it at once (the bulk of a file's bytes), so no byte is written twice. The number of heap blocks grows with
// the bytes held, not with the number of records (each block is twice the one before, up to a ceiling).
#include <cstddef>
#include <cstdint>

namespace velmor {

class RecordArena {
 public:
  RecordArena() = default;
  ~RecordArena();
  RecordArena(const RecordArena&) = delete;
  RecordArena& operator=(const RecordArena&) = delete;

  // `byteCount` zero-filled bytes aligned for any record; null when the heap
  // cannot give them (nothing else changes then).
  void* allocate(std::size_t byteCount);
  // The same, but the bytes are left as they are: the caller writes every
  // byte before anything reads it.
  void* allocateForOverwrite(std::size_t byteCount);

  // Gives back the end of the piece allocated last, keeping its first
  // `keptBytes`, so a piece sized for what a file announces can shrink to
  // what was really read. Any other piece is left as it is.
  void shrinkLast(void* piece, std::size_t keptBytes);

  template <typename Record>
  Record* make() {
    return static_cast<Record*>(allocate(sizeof(Record)));
  }

  // `count` zero-filled records in one piece; null when `count` is 0 or the
  // heap refuses.
  template <typename Record>
  Record* makeArray(std::uint64_t count) {
    if (count == 0 || count > kMaxPieceBytes / sizeof(Record)) return nullptr;
    return static_cast<Record*>(allocate(static_cast<std::size_t>(count) * sizeof(Record)));
  }
  // `count` records in one piece, not zero-filled (see allocateForOverwrite).
  template <typename Record>
  Record* makeArrayForOverwrite(std::uint64_t count) {
    if (count == 0 || count > kMaxPieceBytes / sizeof(Record)) return nullptr;
    return static_cast<Record*>(allocateForOverwrite(static_cast<std::size_t>(count) * sizeof(Record)));
  }

  // Releases every block; the arena can be used again.
  void release();

  // Heap blocks and bytes handed out (not the blocks' slack).
  std::size_t blockCount() const { return blockCount_; }
  std::size_t bytesHeld() const { return bytesHeld_; }

  // No piece is larger than this (beyond any 32-bit process anyway).
  static constexpr std::uint64_t kMaxPieceBytes = std::uint64_t{1} << 31;

 private:
  struct Block;
  Block* blocks_ = nullptr;  // newest first
  std::size_t nextBlockBytes_ = 0;
  std::size_t blockCount_ = 0;
  std::size_t bytesHeld_ = 0;
  unsigned char* last_ = nullptr;  // the piece allocated last
};

}  // namespace velmor
