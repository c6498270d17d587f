// The taxi path file reader on any bytes, read from memory: read, every node
// walked, released. Every path and node kept holds finite values within the
// ranges the host can take.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "data/taxi_path_file.h"
#include "data/value_ranges.h"
#include "fuzz_support.h"

namespace {
std::FILE* gProgress = nullptr;  // the progress lines, thrown away
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gProgress = std::fopen("/dev/null", "w");
  velmor::fuzz::installMessageOnlyHost();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const velmor::fuzz::MemoryFile file(data, size);
  velmor::TaxiPath* paths = nullptr;
  velmor::RecordArena storage;
  velmor::ReadReport report;
  velmor::readTaxiPathStream(file.get(), storage, &paths, &report, gProgress);
  // The sequences compute with these and hand the results to the host.
  for (const velmor::TaxiPath* p = paths; p != nullptr; p = p->next) {
    if (!std::isfinite(p->originLatitude) || !std::isfinite(p->originLongitude)) {
      velmor::fuzz::fail("a path with a non-finite origin was kept");
    }
    if (!velmor::latitudeInRange(p->originLatitude) || !velmor::longitudeInRange(p->originLongitude)) {
      velmor::fuzz::fail("a path with its origin off the globe was kept");
    }
    for (const velmor::TaxiPathNode* n = p->nodes; n != nullptr; n = n->next) {
      if (!std::isfinite(n->heading) || !std::isfinite(n->length) || !std::isfinite(n->endLatitude) ||
          !std::isfinite(n->endLongitude)) {
        velmor::fuzz::fail("a node with a non-finite value was kept");
      }
      if (!velmor::headingInRange(n->heading) || !velmor::nodeLengthInRange(n->length) ||
          !velmor::latitudeInRange(n->endLatitude) || !velmor::longitudeInRange(n->endLongitude)) {
        velmor::fuzz::fail("a node with a value out of range was kept");
      }
    }
  }
  return 0;
}
