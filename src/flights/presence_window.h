#pragma once
// The presence window test of placement and activation.
#include <cstdint>

namespace velmor {

// Whether `t` (seconds in the period) lies in the presence window from
// `windowStart` to `windowEnd`. A plain window holds its start but not its
// end; a window that wraps past the end of the period (end below start)
// holds both.
inline bool insideWindow(std::uint32_t t, std::uint32_t windowStart, std::uint32_t windowEnd) {
  if (windowStart <= t && t < windowEnd) return true;
  return windowEnd < windowStart && (t >= windowStart || t <= windowEnd);
}

}  // namespace velmor
