#pragma once
// What the fuzz targets share: a reader of the fuzzer's bytes, a stream over
// bytes in memory for the readers (so no input touches the disk), and a host
// table that only takes messages (so the readers' reports are neither held
// forever nor shown through an empty entry).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace velmor::fuzz {

// Takes numbers from the input, little-endian; zeros once it is used up, so
// every input, however short, is a valid scenario.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  template <typename T>
  T take() {
    T value{};
    const std::size_t n = sizeof(T) < remaining() ? sizeof(T) : remaining();
    std::memcpy(&value, data_ + offset_, n);
    offset_ += n;
    return value;
  }
  // 0 to count - 1 (0 when count is 0).
  std::uint32_t below(std::uint32_t count) { return count == 0 ? 0 : take<std::uint32_t>() % count; }
  bool flag() { return (take<std::uint8_t>() & 1) != 0; }
  // A value from low to high, in 65536 steps.
  double between(double low, double high) { return low + (high - low) * take<std::uint16_t>() / 65535.0; }
  std::vector<std::uint8_t> rest() {
    std::vector<std::uint8_t> bytes(data_ + offset_, data_ + size_);
    offset_ = size_;
    return bytes;
  }
  std::size_t remaining() const { return size_ - offset_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

// A read-only stream over `size` bytes at `data` (which must outlive it), so
// a reader sees them as a file without any of them reaching the disk.
class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

// Installs a host table whose only service is the message (the others stay
// empty: a reader must not call them).
void installMessageOnlyHost();
std::size_t messagesShown();

// Stops the process with `what` on standard error: libFuzzer keeps the input.
[[noreturn]] void fail(const std::string& what);

}  // namespace velmor::fuzz
