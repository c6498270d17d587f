#pragma once
// The one place the data readers touch the open file: exact reads, absolute
// seeks and the bytes left, so that a short read, a position past the end or
// a size larger than the rest of the file are all handled here. Little-endian
// fields are assembled byte by byte, so alignment and host byte order do not
// matter.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace velmor {

class FileCursor {
 public:
  // Measures the file once and continues from its current position. The
  // cursor reads ahead through a window of its own (from the heap layer;
  // without one when the heap refuses, every read then going to the stream),
  // so the many small reads of a record by record walk cost a copy each, and
  // the stream is asked for large pieces only. The stream's own position is
  // the cursor's business from here on.
  explicit FileCursor(std::FILE* file);
  ~FileCursor();
  FileCursor(const FileCursor&) = delete;
  FileCursor& operator=(const FileCursor&) = delete;

  // Moves to an absolute position. A position past the end is allowed (as a
  // seek is) but leaves nothing to read.
  void seek(std::uint64_t position) { position_ = position; }

  // Reads exactly `byteCount` bytes; false when fewer were delivered. A read
  // of 0 bytes delivers nothing and so is short too.
  bool read(void* buffer, std::size_t byteCount) {
    // Bytes the window holds are in the file: no further check is needed.
    // Before the window the offset wraps and fails the test.
    const std::uint64_t offset = position_ - windowStart_;
    if (byteCount != 0 && offset < windowBytes_ && byteCount <= windowBytes_ - offset) {
      std::memcpy(buffer, window_ + offset, byteCount);
      position_ += byteCount;
      return true;
    }
    return readBeyondWindow(static_cast<unsigned char*>(buffer), byteCount);
  }

  // Moves on by `byteCount` bytes without reading them; false, moving to
  // the end, when fewer are left.
  bool skip(std::uint64_t byteCount);

  // Bytes between the position and the end of the file.
  std::uint64_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }

 private:
  bool readBeyondWindow(unsigned char* buffer, std::size_t byteCount);
  // Reads from the stream at position_, moving it there first when needed.
  bool readStream(unsigned char* buffer, std::size_t byteCount, std::size_t* delivered);

  std::FILE* file_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t streamPosition_ = 0;  // where the stream is
  bool streamKnown_ = false;          // false: the stream must be moved before a read
  unsigned char* window_ = nullptr;
  std::size_t windowCapacity_ = 0;
  std::uint64_t windowStart_ = 0;  // file position of window_[0]
  std::size_t windowBytes_ = 0;    // file bytes the window holds
};

inline std::uint16_t loadU16(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t loadU32(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
         (std::uint32_t{bytes[3]} << 24);
}

inline std::int32_t loadI32(const unsigned char* bytes) {
  const std::uint32_t bits = loadU32(bytes);
  std::int32_t value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline double loadF64(const unsigned char* bytes) {
  const std::uint64_t bits = std::uint64_t{loadU32(bytes)} | (std::uint64_t{loadU32(bytes + 4)} << 32);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Copies a NUL-padded text field of `width` bytes into `out` (at least
// width + 1 bytes), stopping at its first NUL; `out` is always terminated.
inline void copyText(char* out, const unsigned char* field, std::size_t width) {
  std::size_t length = 0;
  while (length < width && field[length] != 0) {
    out[length] = static_cast<char>(field[length]);
    ++length;
  }
  out[length] = '\0';
}

}  // namespace velmor
