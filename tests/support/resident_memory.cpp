/*
 * Reads the second number of /proc/self/statm, the resident pages, and multiplies it by the page
 * size: 1000 pages of 4096 bytes give 4,096,000.
 */
#include "support/resident_memory.h"

#include <unistd.h>

#include <cstdio>

namespace velmor::test {

std::uint64_t residentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long long size = 0, resident = 0;
  const int read = std::fscanf(statm, "%llu %llu", &size, &resident);
  std::fclose(statm);
  return read == 2 ? resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace velmor::test
