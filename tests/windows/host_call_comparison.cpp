#include "host_call_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmor::test {
namespace {

std::string describe(const host::HostCall& call) {
  char numbers[256];
  std::snprintf(numbers, sizeof numbers, "(%.17g, %.17g, %.17g)", call.values[0], call.values[1],
                call.values[2]);
  return "frame " + std::to_string(call.frame) + " " + call.name + " object " + std::to_string(call.object) +
         " \"" + call.text + "\" " + numbers;
}

bool numbersAgree(double a, double b, const NoiseBound& bound, ComparisonResult* result) {
  if (a == b || (std::isnan(a) && std::isnan(b))) return true;
  const double difference = std::fabs(a - b);
  const double scale = std::max(std::fabs(a), std::fabs(b));
  if (!std::isfinite(difference)) return false;
  result->largestAbsolute = std::max(result->largestAbsolute, difference);
  result->largestRelative = std::max(result->largestRelative, difference / scale);
  return difference <= bound.absolute + bound.relative * scale;
}

}  // namespace

ComparisonResult compareHostCalls(const std::vector<host::HostCall>& expected,
                                  const std::vector<host::HostCall>& actual, const NoiseBound& bound) {
  ComparisonResult result;
  const std::size_t common = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < common; ++i) {
    const host::HostCall& e = expected[i];
    const host::HostCall& a = actual[i];
    const std::string where = "call " + std::to_string(i + 1) + ": ";
    const char* field = nullptr;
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
    if (field == nullptr) {
      ++result.numbersCompared;
      if (!numbersAgree(e.clock, a.clock, bound, &result)) field = "clock";
    }
    const std::array<const std::array<double, 3>*, 3> expectedTriples = {&e.values, &e.second, &e.result};
    const std::array<const std::array<double, 3>*, 3> actualTriples = {&a.values, &a.second, &a.result};
    const char* tripleNames[] = {"argument", "second argument", "result"};
    for (std::size_t t = 0; t < 3 && field == nullptr; ++t) {
      for (std::size_t k = 0; k < 3 && field == nullptr; ++k) {
        ++result.numbersCompared;
        if (!numbersAgree((*expectedTriples[t])[k], (*actualTriples[t])[k], bound, &result))
          field = tripleNames[t];
      }
    }
    ++result.callsCompared;
    if (field != nullptr) {
      result.firstDifference = where + field + " differs beyond the noise bound:\n  expected " + describe(e) +
                               "\n  actual   " + describe(a);
      return result;
    }
  }
  if (expected.size() != actual.size()) {
    const bool expectedLonger = expected.size() > actual.size();
    result.firstDifference =
        "the records have " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
        " calls; the first extra one: " + describe(expectedLonger ? expected[common] : actual[common]);
    return result;
  }
  result.same = true;
  return result;
}

}  // namespace velmor::test
