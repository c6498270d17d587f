// The velmor-sim scenario reader on any text. A bad scenario may be refused
// with a message, never crash or hang the reader; one it accepts gives no key
// twice and runs a number of frames that fits the cap it enforces.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "json_keys.h"
#include "scenario.h"

namespace {
constexpr std::int64_t kMostFrames = 20'000'000;  // the reader's cap on a run
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto scenario = velmor::sim::parseScenario(text, "fuzz/scenario.json", &error);
  if (!scenario) {
    if (error.empty()) velmor::fuzz::fail("a scenario was refused without a message");
    return 0;
  }
  if (velmor::fuzz::hasDuplicateKey(text)) velmor::fuzz::fail("a scenario giving a key twice was accepted");
  const std::int64_t frames = scenario->frameCount();
  if (frames < 0 || frames > kMostFrames) {
    velmor::fuzz::fail("a scenario of " + std::to_string(frames) + " frames was accepted");
  }
  if (!std::isfinite(scenario->startSeconds) || !std::isfinite(scenario->durationSeconds)) {
    velmor::fuzz::fail("a scenario with a non-finite time was accepted");
  }
  return 0;
}
