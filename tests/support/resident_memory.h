#pragma once
// What the kernel holds of this process, for the measures of the memory a
// load adds (tests and benchmarks).
#include <cstdint>

namespace velmor::test {

// Resident bytes of this process; 0 when the system does not tell.
std::uint64_t residentBytes();

}  // namespace velmor::test
