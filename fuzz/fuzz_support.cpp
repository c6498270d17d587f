#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "host_interface/host_function_table.h"

namespace velmor::fuzz {
namespace {

std::size_t gMessages = 0;

extern "C" void countMessage(const char*, std::int32_t) { ++gMessages; }

}  // namespace

MemoryFile::MemoryFile(const std::uint8_t* data, std::size_t size) {
  static std::uint8_t nothing = 0;  // an empty input may come without a buffer
  // Read only: the buffer is never written through the stream.
  file_ = ::fmemopen(size == 0 ? &nothing : const_cast<std::uint8_t*>(data), size, "rb");
  if (file_ == nullptr) fail("cannot open a stream in memory");
}

MemoryFile::~MemoryFile() { std::fclose(file_); }

void installMessageOnlyHost() {
  static void* table[kHostFunctionCount] = {};
  table[kHostShowMessage] = reinterpret_cast<void*>(&countMessage);
  installHostTable(table, 1);
}

std::size_t messagesShown() { return gMessages; }

void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

}  // namespace velmor::fuzz
