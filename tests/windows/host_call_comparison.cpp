/*
 * Decides whether two host calls match, field by field, and remembers the first place where two
 * records part. A caller hands pairs to next in record order, reports an uneven end through ended,
 * and asks finish for the verdict; compareHostCalls does the same for two whole vectors. For each
 * number in a triple, the service's table index gives its quantity and the quantity gives its
 * bound, which numbersAgree applies while recording the largest difference. Once the records have
 * parted, the first difference is kept and later pairs are ignored.
 */
#include "host_call_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host_interface/host_function_table.h"

namespace velmor::test {
namespace {

using Q = Quantity;
constexpr std::array<Q, 3> kNone = {Q::Exact, Q::Exact, Q::Exact};
// A position is two angles and a height, so its third number is judged in feet.
constexpr std::array<Q, 3> kPosition = {Q::Arcseconds, Q::Arcseconds, Q::Feet};
constexpr std::array<Q, 3> kOrientation = {Q::Radians, Q::Radians, Q::Radians};
constexpr std::array<Q, 3> kVector = {Q::Feet, Q::Feet, Q::Feet};
constexpr std::array<Q, 3> kSpeed = {Q::FeetPerSecond, Q::Exact, Q::Exact};

std::string describe(const host::HostCall& call) {
  char numbers[512];
  // Seventeen significant digits tell any two different finite doubles apart, so a difference in
  // the last bit shows. Nine numbers of at most 24 characters and their punctuation take about 240
  // of the 512 characters.
  std::snprintf(numbers, sizeof numbers,
                "(%.17g, %.17g, %.17g) (%.17g, %.17g, %.17g) -> (%.17g, %.17g, %.17g)", call.values[0],
                call.values[1], call.values[2], call.second[0], call.second[1], call.second[2],
                call.result[0], call.result[1], call.result[2]);
  return "frame " + std::to_string(call.frame) + " " + call.name + " object " + std::to_string(call.object) +
         " integer " + std::to_string(call.integer) + " \"" + call.text + "\" " + numbers;
}

bool numbersAgree(double a, double b, Quantity quantity, const NoiseBound& bound, ComparisonResult* result) {
  // Equal infinities are settled here, as their difference would be NaN, and two NaNs count as
  // agreeing.
  if (a == b || (std::isnan(a) && std::isnan(b))) return true;
  const double difference = std::fabs(a - b);
  // A NaN or an infinity against a finite number ends here, which keeps it out of the largest
  // difference.
  if (!std::isfinite(difference)) return false;
  double& largest = result->largest[static_cast<std::size_t>(quantity)];
  // Recorded before the verdict, so a difference beyond the bound shows too: 100 against 100.02
  // feet records 0.02 and fails the default bound of 0.01.
  largest = std::max(largest, difference);
  return difference <= bound.of(quantity);
}

}  // namespace

const char* quantityName(Quantity quantity) {
  switch (quantity) {
    case Q::Exact:
      return "exact numbers";
    case Q::Arcseconds:
      return "arcseconds";
    case Q::Feet:
      return "feet";
    case Q::Radians:
      return "radians";
    case Q::FeetPerSecond:
      return "feet per second";
    case Q::Seconds:
      return "clock seconds";
  }
  return "?";
}

double NoiseBound::of(Quantity quantity) const {
  switch (quantity) {
    case Q::Exact:
      return 0.0;
    case Q::Arcseconds:
      return arcseconds;
    case Q::Feet:
      return feet;
    case Q::Radians:
      return radians;
    case Q::FeetPerSecond:
      return feetPerSecond;
    case Q::Seconds:
      return seconds;
  }
  return 0.0;
}

// A triple marked kNone must match exactly, since the bound of Exact is 0. A service without a
// case of its own gets this strict treatment for all nine numbers.
CallQuantities quantitiesOf(int tableIndex) {
  switch (tableIndex) {
    case kHostGetPosition:
      return {kNone, kNone, kPosition};
    case kHostSetPosition:
      return {kPosition, kNone, kNone};
    case kHostSetOrientation:
      return {kOrientation, kNone, kNone};
    case kHostSetSpeed:
      return {kSpeed, kNone, kNone};
    case kHostOffsetPosition:
      return {kPosition, kVector, kPosition};
    case kHostOrientationToward:
      return {kPosition, kPosition, kOrientation};
    default:
      return {kNone, kNone, kNone};  // the clock's hours, minutes, seconds among them
  }
}

bool HostCallComparer::next(const host::HostCall& e, const host::HostCall& a) {
  if (parted_) return false;
  ComparisonResult& result = result_;
  std::string field;
  bool numeric = false;
  if (e.frame != a.frame) {
    field = "frame";
  } else if (e.index != a.index || e.name != a.name) {
    field = "service";
  } else if (e.object != a.object) {
    field = "object";
  } else if (e.text != a.text) {
    field = "text";
  } else if (e.integer != a.integer) {
    field = "integer";
  }
  // Numbers are compared only when the call itself matches, so unrelated calls cannot distort the
  // largest differences. An agreeing pair adds ten numbers: the clock and three triples.
  if (field.empty()) {
    ++result.numbersCompared;
    numeric = true;
    if (!numbersAgree(e.clock, a.clock, Q::Seconds, bound_, &result)) field = "clock";
  }
  const CallQuantities kinds = quantitiesOf(e.index);
  const std::array<double, 3>* expectedTriples[] = {&e.values, &e.second, &e.result};
  const std::array<double, 3>* actualTriples[] = {&a.values, &a.second, &a.result};
  const std::array<Q, 3>* tripleKinds[] = {&kinds.values, &kinds.second, &kinds.result};
  const char* tripleNames[] = {"argument", "second argument", "result"};
  for (std::size_t t = 0; t < 3 && field.empty(); ++t) {
    for (std::size_t k = 0; k < 3 && field.empty(); ++k) {
      ++result.numbersCompared;
      const Q quantity = (*tripleKinds[t])[k];
      if (!numbersAgree((*expectedTriples[t])[k], (*actualTriples[t])[k], quantity, bound_, &result)) {
        field =
            std::string(tripleNames[t]) + " " + std::to_string(k + 1) + " (" + quantityName(quantity) + ")";
      }
    }
  }
  // The parting pair is counted as well, which makes the number in the message count from 1: after
  // two agreeing pairs, a difference in the next is reported as call 3.
  ++result.callsCompared;
  if (field.empty()) return true;
  parted_ = true;
  result.firstDifference = "call " + std::to_string(result.callsCompared) + ": " + field +
                           (numeric ? " differs beyond the noise bound" : " differs") + ":\n  expected " +
                           describe(e) + "\n  actual   " + describe(a);
  return false;
}

void HostCallComparer::ended(bool expectedEnded, std::size_t calls, const host::HostCall& extra) {
  if (parted_) return;
  parted_ = true;
  result_.firstDifference = std::string("the ") + (expectedEnded ? "expected" : "actual") +
                            " record ends after " + std::to_string(calls) +
                            " calls, the other goes on with: " + describe(extra);
}

const ComparisonResult& HostCallComparer::finish() {
  // Before finish runs, same keeps its initial false, so result() gives no verdict on records that
  // have agreed so far.
  result_.same = !parted_;
  return result_;
}

ComparisonResult compareHostCalls(const std::vector<host::HostCall>& expected,
                                  const std::vector<host::HostCall>& actual, const NoiseBound& bound) {
  HostCallComparer comparer(bound);
  const std::size_t common = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (!comparer.next(expected[i], actual[i])) return comparer.finish();
  }
  if (expected.size() != actual.size()) {
    const bool expectedEnded = expected.size() < actual.size();
    // The index common is valid in the longer vector because the sizes differ here.
    comparer.ended(expectedEnded, common, expectedEnded ? actual[common] : expected[common]);
  }
  return comparer.finish();
}

}  // namespace velmor::test
