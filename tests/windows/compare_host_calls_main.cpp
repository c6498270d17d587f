// velmor-compare-host-calls EXPECTED.csv ACTUAL.csv: whether two host-call
// records of one scenario agree apart from floating-point noise. Prints the
// largest differences seen and, when the records part, where.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host_call_comparison.h"
#include "host_call_csv.h"

namespace {

bool readRecord(const std::string& path, std::vector<velmor::host::HostCall>* calls) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "velmor-compare-host-calls: cannot open %s\n", path.c_str());
    return false;
  }
  std::string error;
  if (!velmor::host::readHostCallsCsv(in, calls, &error)) {
    std::fprintf(stderr, "velmor-compare-host-calls: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string expectedPath;
  std::string actualPath;
  velmor::test::NoiseBound bound;
  CLI::App app{"Compares two host-call records apart from floating-point noise"};
  app.add_option("expected", expectedPath, "the reference record (CSV)")->required();
  app.add_option("actual", actualPath, "the record to check (CSV)")->required();
  app.add_option("--arcseconds", bound.arcseconds, "noise bound of latitudes and longitudes")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--feet", bound.feet, "noise bound of altitudes and offsets")->check(CLI::NonNegativeNumber);
  app.add_option("--radians", bound.radians, "noise bound of angles")->check(CLI::NonNegativeNumber);
  CLI11_PARSE(app, argc, argv);

  std::vector<velmor::host::HostCall> expected;
  std::vector<velmor::host::HostCall> actual;
  if (!readRecord(expectedPath, &expected) || !readRecord(actualPath, &actual)) return 2;
  if (expected.empty()) {
    std::fprintf(stderr, "velmor-compare-host-calls: %s holds no call: nothing to compare\n",
                 expectedPath.c_str());
    return 1;
  }
  const velmor::test::ComparisonResult result = velmor::test::compareHostCalls(expected, actual, bound);
  std::printf("%zu calls and %zu numbers compared\n", result.callsCompared, result.numbersCompared);
  for (std::size_t q = 0; q < velmor::test::kQuantityCount; ++q) {
    const auto quantity = static_cast<velmor::test::Quantity>(q);
    std::printf("  %-16s largest difference %.3g (bound %.3g)\n", velmor::test::quantityName(quantity),
                result.largest[q], bound.of(quantity));
  }
  if (!result.same) {
    std::printf("the records differ: %s\n", result.firstDifference.c_str());
    return 1;
  }
  std::printf("the records agree\n");
  return 0;
}
