#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host_interface/host_function_table.h"

namespace velmor::fuzz {
namespace {

std::size_t gMessages = 0;

extern "C" void countMessage(const char*, std::int32_t) { ++gMessages; }

}  // namespace

const std::string& scratchFolder() {
  // Never destroyed, so the clean-up at exit can still read it.
  static const std::string* folder = [] {
    const auto path = std::filesystem::temp_directory_path() / ("velmor-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path / "database");
    auto* name = new std::string(path.string());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratchFolder(), ignored);
    });
    return name;
  }();
  return *folder;
}

std::string writeScratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = scratchFolder() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) fail("cannot write " + path);
  if (size > 0 && std::fwrite(data, 1, size, file) != size) fail("cannot write " + path);
  std::fclose(file);
  return path;
}

std::string writeScratch(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  return writeScratch(name, bytes.data(), bytes.size());
}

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
