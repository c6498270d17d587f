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
  // Measures the file once and continues from its current position.
  explicit FileCursor(std::FILE* file);

  // Moves to an absolute position. A position past the end is allowed (as a
  // seek is) but leaves nothing to read.
  void seek(std::uint64_t position);

  // Reads exactly `byteCount` bytes; false when fewer were delivered. A read
  // of 0 bytes delivers nothing and so is short too.
  bool read(void* buffer, std::size_t byteCount);

  // Moves on by `byteCount` bytes without reading them; false, moving to
  // the end, when fewer are left.
  bool skip(std::uint64_t byteCount);

  // Bytes between the position and the end of the file.
  std::uint64_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }

 private:
  std::FILE* file_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  bool seekPending_ = false;  // the stream is not at position_ yet
};

// A larger stream buffer for reading a data file record by record, from the
// heap layer (none when the heap refuses: the stream keeps its own).
class ReadBuffer {
 public:
  explicit ReadBuffer(std::FILE* file);
  ~ReadBuffer();
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

 private:
  void* buffer_;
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
