#pragma once
// The emulated host's clock: simulated seconds of the day (wrapping at
// midnight), the time rate, the frame rate of wall time and the frames run.
#include <cmath>
#include <cstdint>

namespace velmor::host {

constexpr double kSecondsPerDay = 86400.0;

// `seconds` brought into [0, 86400).
inline double wrapClock(double seconds) {
  double value = std::fmod(seconds, kSecondsPerDay);
  if (value < 0.0) value += kSecondsPerDay;
  if (value >= kSecondsPerDay) value = 0.0;
  return value;
}

struct HostClock {
  double secondsOfDay = 0.0;
  double rate = 1.0;  // simulated seconds per wall second
  double framesPerSecond = 30.0;
  std::int64_t frame = 0;

  double frameSeconds() const { return rate / framesPerSecond; }  // simulated seconds one frame advances
};

}  // namespace velmor::host
