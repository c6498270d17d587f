#pragma once
// Compares two host-call records of the same scenario, made by two builds of
// the plug-in (the Windows DLL under Wine and the Linux library). What the
// plug-in decided must be the same call for call: which service, on which
// object, with which text and integer, in which frame. The numbers may
// differ only by floating-point noise: the two builds use different
// compilers and mathematical libraries, whose sin, cos and atan2 may round
// differently in the last bit, and the host's motion carries such a bit
// from frame to frame. Differences of large coordinates (a heading toward a
// point a few hundred feet away) magnify it, so the bound is set in the
// units of each number, not relative to its size.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "emulated_host.h"

namespace velmor::test {

// What a recorded number is; it decides the number's noise bound.
enum class Quantity { Exact, Arcseconds, Feet, Radians, FeetPerSecond, Seconds };
constexpr std::size_t kQuantityCount = 6;
const char* quantityName(Quantity quantity);

// The largest difference taken for noise, per quantity.
struct NoiseBound {
  double arcseconds = 1e-4;     // 3 mm of latitude
  double feet = 0.01;           // 3 mm
  double radians = 1e-5;        // 0.1 mm at the end of a 10 m wing
  double feetPerSecond = 1e-4;  // speeds are 32-bit floats: equal in practice
  double seconds = 1e-6;        // the host clock
  double of(Quantity quantity) const;
};

// Which quantities a call's three number triples hold (arguments, second
// argument, result), by the service's table index.
struct CallQuantities {
  std::array<Quantity, 3> values;
  std::array<Quantity, 3> second;
  std::array<Quantity, 3> result;
};
CallQuantities quantitiesOf(int tableIndex);

struct ComparisonResult {
  bool same = false;
  std::size_t callsCompared = 0;
  std::size_t numbersCompared = 0;
  std::array<double, kQuantityCount> largest{};  // the largest difference seen, per quantity
  std::string firstDifference;                   // the call and field where the records part, when they do
};

// Compares two records a call at a time, so that neither is ever held whole.
class HostCallComparer {
 public:
  explicit HostCallComparer(const NoiseBound& bound) : bound_(bound) {}
  // The next pair of calls; false once the records part, and from then on.
  bool next(const host::HostCall& expected, const host::HostCall& actual);
  // One record ended after `calls` calls while the other went on with
  // `extra`; `expectedEnded` tells which.
  void ended(bool expectedEnded, std::size_t calls, const host::HostCall& extra);
  // After both records ended together: they agree unless a pair differed.
  const ComparisonResult& finish();
  const ComparisonResult& result() const { return result_; }

 private:
  NoiseBound bound_;
  ComparisonResult result_;
  bool parted_ = false;
};

ComparisonResult compareHostCalls(const std::vector<host::HostCall>& expected,
                                  const std::vector<host::HostCall>& actual, const NoiseBound& bound);

}  // namespace velmor::test
