#include "data/file_cursor.h"

#include <climits>

#include "os/heap.h"

namespace velmor {
namespace {

constexpr std::size_t kReadBufferBytes = std::size_t{1} << 18;

}  // namespace

ReadBuffer::ReadBuffer(std::FILE* file) : buffer_(tryAllocateZeroed(kReadBufferBytes)) {
  if (buffer_ != nullptr && std::setvbuf(file, static_cast<char*>(buffer_), _IOFBF, kReadBufferBytes) != 0) {
    releaseBlock(buffer_);
    buffer_ = nullptr;
  }
}

// The stream must be closed before: it uses the buffer until then.
ReadBuffer::~ReadBuffer() { releaseBlock(buffer_); }

FileCursor::FileCursor(std::FILE* file) : file_(file) {
  const long start = std::ftell(file_);
  if (start < 0 || std::fseek(file_, 0, SEEK_END) != 0) return;  // unmeasurable: nothing to read
  const long end = std::ftell(file_);
  if (end < 0 || std::fseek(file_, start, SEEK_SET) != 0) return;
  size_ = static_cast<std::uint64_t>(end);
  position_ = static_cast<std::uint64_t>(start);
}

void FileCursor::seek(std::uint64_t position) {
  // Past the end nothing is read, so the stream itself need not move there
  // (the position may not even fit the seek's offset type).
  position_ = position;
  seekPending_ = true;
}

bool FileCursor::skip(std::uint64_t byteCount) {
  if (byteCount > remaining()) {
    position_ = position_ > size_ ? position_ : size_;
    seekPending_ = true;
    return false;
  }
  position_ += byteCount;
  seekPending_ = true;
  return true;
}

bool FileCursor::read(void* buffer, std::size_t byteCount) {
  if (byteCount == 0 || byteCount > remaining()) {
    // A short read delivers what is there; nothing of it is used, so only the
    // position moves, to the end.
    position_ = position_ > size_ ? position_ : size_;
    seekPending_ = true;
    return false;
  }
  if (seekPending_) {
    if (position_ > static_cast<std::uint64_t>(LONG_MAX) ||
        std::fseek(file_, static_cast<long>(position_), SEEK_SET) != 0) {
      return false;
    }
    seekPending_ = false;
  }
  const std::size_t delivered = std::fread(buffer, 1, byteCount, file_);
  position_ += delivered;
  return delivered == byteCount;
}

}  // namespace velmor
