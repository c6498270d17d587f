#pragma once
// Compares two host-call records of the same scenario, made by two builds of
// the plug-in (the Windows DLL under Wine and the Linux library). What the
// plug-in decided must be the same call for call: which service, on which
// object, with which text and integer, in which frame. The numbers may
// differ only by floating-point noise: the two builds use different compilers
// and mathematical libraries, whose sin, cos and atan2 may round differently
// in the last bit.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "emulated_host.h"

namespace velmor::test {

// A number pair agrees when |a - b| <= absolute + relative * max(|a|, |b|).
// Arcseconds of a position (up to 648000) with the relative bound of 1e-9 may
// differ by 6.5e-4", which is 2 cm on the ground.
struct NoiseBound {
  double relative = 1e-9;
  double absolute = 1e-9;
};

struct ComparisonResult {
  bool same = false;
  std::size_t callsCompared = 0;
  std::size_t numbersCompared = 0;
  double largestRelative = 0.0;  // largest |a - b| / max(|a|, |b|) among the numbers that differ
  double largestAbsolute = 0.0;
  std::string firstDifference;  // the call and field where the records part, when they do
};

ComparisonResult compareHostCalls(const std::vector<host::HostCall>& expected,
                                  const std::vector<host::HostCall>& actual, const NoiseBound& bound);

}  // namespace velmor::test
