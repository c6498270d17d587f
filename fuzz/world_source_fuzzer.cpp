// The world compiler on any text: parsed as a world source and, when that
// succeeds, compiled in memory and written back as JSON. A bad source may be
// refused with diagnostics, never crash or hang the compiler; a source that
// gives a key twice or holds a NUL in a text is refused.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "json_keys.h"
#include "world/world_compiler.h"
#include "world/world_json.h"

namespace {

bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

bool anyTextHoldsNul(const velmor::world::WorldSource& source) {
  for (const auto& airport : source.airports) {
    if (holdsNul(airport.icao)) return true;
  }
  for (const auto& aircraft : source.aircraft) {
    if (holdsNul(aircraft.title)) return true;
  }
  for (const auto& plan : source.flightPlans) {
    if (holdsNul(plan.registration)) return true;
    for (const auto& leg : plan.legs) {
      if (holdsNul(leg.destination)) return true;
    }
  }
  for (const auto& path : source.taxiPaths) {
    if (holdsNul(path.airport)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  velmor::world::WorldSource source;
  std::vector<velmor::world::Diagnostic> diagnostics;
  if (!velmor::world::parseWorldJson(text, &source, &diagnostics)) {
    if (diagnostics.empty()) velmor::fuzz::fail("a source was refused without a diagnostic");
    return 0;
  }
  if (anyTextHoldsNul(source)) velmor::fuzz::fail("a source with a NUL in a text was accepted");
  if (velmor::fuzz::hasDuplicateKey(text)) velmor::fuzz::fail("a source giving a key twice was accepted");
  // Keep each input's work bounded: the compiler follows every plan through
  // its whole period, second by second.
  std::size_t legs = 0;
  for (const auto& plan : source.flightPlans) legs += plan.legs.size();
  if (source.flightPlans.size() > 40 || legs > 200 || source.taxiPaths.size() > 200) return 0;
  velmor::world::CompiledWorld compiled;
  const bool ok = velmor::world::compileWorld(source, &compiled, &diagnostics);
  if (!ok && !velmor::world::hasErrors(diagnostics)) velmor::fuzz::fail("compile failed without an error");
  volatile std::size_t written = velmor::world::worldToJson(source).size();
  (void)written;
  return 0;
}
