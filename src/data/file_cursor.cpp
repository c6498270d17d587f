#include "data/file_cursor.h"

#include <climits>

#include "os/heap.h"

namespace velmor {
namespace {

// Large enough that the stream is asked for few pieces, small enough to stay
// in the processor's second-level cache while the records are decoded; the
// heap keeps the pages of a freed block, so a larger window would also add to
// the memory the load leaves behind.
constexpr std::size_t kWindowBytes = std::size_t{1} << 17;

}  // namespace

FileCursor::FileCursor(std::FILE* file) : file_(file) {
  const long start = std::ftell(file_);
  if (start < 0 || std::fseek(file_, 0, SEEK_END) != 0) return;  // unmeasurable: nothing to read
  const long end = std::ftell(file_);
  if (end < 0 || std::fseek(file_, start, SEEK_SET) != 0) return;
  size_ = static_cast<std::uint64_t>(end);
  position_ = static_cast<std::uint64_t>(start);
  streamPosition_ = position_;
  streamKnown_ = true;
  // No larger than the file: a small file takes a small window.
  const std::uint64_t wanted = size_ < kWindowBytes ? size_ : kWindowBytes;
  if (wanted == 0) return;
  window_ = static_cast<unsigned char*>(tryAllocateUninitialised(static_cast<std::size_t>(wanted)));
  if (window_ != nullptr) windowCapacity_ = static_cast<std::size_t>(wanted);
}

FileCursor::~FileCursor() { releaseBlock(window_); }

bool FileCursor::skip(std::uint64_t byteCount) {
  if (byteCount > remaining()) {
    position_ = position_ > size_ ? position_ : size_;
    return false;
  }
  position_ += byteCount;
  return true;
}

bool FileCursor::readStream(unsigned char* buffer, std::size_t byteCount, std::size_t* delivered) {
  *delivered = 0;
  if (!streamKnown_ || streamPosition_ != position_) {
    if (position_ > static_cast<std::uint64_t>(LONG_MAX) ||
        std::fseek(file_, static_cast<long>(position_), SEEK_SET) != 0) {
      streamKnown_ = false;
      return false;
    }
    streamPosition_ = position_;
    streamKnown_ = true;
  }
  *delivered = std::fread(buffer, 1, byteCount, file_);
  streamPosition_ += *delivered;
  return *delivered == byteCount;
}

bool FileCursor::readBeyondWindow(unsigned char* buffer, std::size_t byteCount) {
  if (byteCount == 0 || byteCount > remaining()) {
    // A short read delivers what is there; nothing of it is used, so only the
    // position moves, to the end.
    position_ = position_ > size_ ? position_ : size_;
    return false;
  }
  // What the window holds from the position on comes first.
  const std::uint64_t offset = position_ - windowStart_;
  if (offset < windowBytes_) {
    const std::size_t held = windowBytes_ - static_cast<std::size_t>(offset);
    std::memcpy(buffer, window_ + offset, held);
    buffer += held;
    byteCount -= held;
    position_ += held;
  }
  std::size_t delivered = 0;
  if (byteCount >= windowCapacity_) {
    // Larger than the window (or no window): straight into the caller's
    // storage, one copy.
    const bool whole = readStream(buffer, byteCount, &delivered);
    position_ += delivered;
    return whole;
  }
  windowBytes_ = 0;
  windowStart_ = position_;
  const std::uint64_t left = size_ - position_;
  const std::size_t wanted = left < windowCapacity_ ? static_cast<std::size_t>(left) : windowCapacity_;
  readStream(window_, wanted, &delivered);
  windowBytes_ = delivered;
  const std::size_t taken = delivered < byteCount ? delivered : byteCount;
  std::memcpy(buffer, window_, taken);
  position_ += taken;
  return taken == byteCount;
}

}  // namespace velmor
