// velmor-compare-host-calls EXPECTED.csv ACTUAL.csv: whether two host-call
// records of one scenario agree apart from floating-point noise. Prints the
// largest differences seen and, when the records part, where.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <string>

#include "host_call_comparison.h"
#include "host_call_csv.h"

// Exits with 0 when the records agree, 1 when they differ or hold no call, and 2 when a file
// cannot be opened or its reader reports an error; CLI11 picks the code for bad arguments. The
// records are read in step, one call of each at a time.
int main(int argc, char** argv) {
  std::string expectedPath;
  std::string actualPath;
  // Holds the default bounds until the options overwrite them; the comparer copies it, so parsing
  // has to come first. Speeds and the clock have no option and keep their defaults.
  velmor::test::NoiseBound bound;
  CLI::App app{"Compares two host-call records apart from floating-point noise"};
  app.add_option("expected", expectedPath, "the reference record (CSV; a pipe will do)")->required();
  app.add_option("actual", actualPath, "the record to check (CSV; a pipe will do)")->required();
  app.add_option("--arcseconds", bound.arcseconds, "noise bound of latitudes and longitudes")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--feet", bound.feet, "noise bound of altitudes and offsets")->check(CLI::NonNegativeNumber);
  app.add_option("--radians", bound.radians, "noise bound of angles")->check(CLI::NonNegativeNumber);
  CLI11_PARSE(app, argc, argv);

  std::ifstream expectedFile(expectedPath, std::ios::binary);
  std::ifstream actualFile(actualPath, std::ios::binary);
  for (const auto* file : {&expectedFile, &actualFile}) {
    if (!*file) {
      std::fprintf(stderr, "velmor-compare-host-calls: cannot open %s\n",
                   (file == &expectedFile ? expectedPath : actualPath).c_str());
      return 2;
    }
  }
  velmor::host::HostCallCsvReader expectedReader(expectedFile);
  velmor::host::HostCallCsvReader actualReader(actualFile);
  velmor::test::HostCallComparer comparer(bound);
  velmor::host::HostCall expected;
  velmor::host::HostCall actual;
  std::size_t calls = 0;
  for (;;) {
    const bool moreExpected = expectedReader.next(&expected);
    const bool moreActual = actualReader.next(&actual);
    // Errors are looked at before the ends of the records: a reader that stopped on a fault would
    // otherwise pass for a record that ended early.
    for (const auto* reader : {&expectedReader, &actualReader}) {
      if (!reader->error().empty()) {
        std::fprintf(stderr, "velmor-compare-host-calls: %s: %s\n",
                     (reader == &expectedReader ? expectedPath : actualPath).c_str(),
                     reader->error().c_str());
        return 2;
      }
    }
    if (moreExpected && moreActual) {
      ++calls;
      if (!comparer.next(expected, actual)) break;
      continue;
    }
    // When just one record has ended, the call last read from the longer one is reported. When
    // both end together there is nothing to report.
    if (moreExpected != moreActual) comparer.ended(!moreExpected, calls, moreExpected ? expected : actual);
    break;
  }
  const velmor::test::ComparisonResult& result = comparer.finish();
  // With no pair compared, same is true only if both records were empty; if one had a call, ended
  // has marked them as parted.
  if (result.callsCompared == 0 && result.same) {
    std::fprintf(stderr, "velmor-compare-host-calls: %s holds no call: nothing to compare\n",
                 expectedPath.c_str());
    return 1;
  }
  std::printf("%zu calls and %zu numbers compared\n", result.callsCompared, result.numbersCompared);
  // The table is printed for differing records too, so a largest difference may exceed the bound
  // beside it.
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
