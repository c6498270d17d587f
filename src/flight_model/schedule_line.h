#pragma once
// A plan's legs on one forward time line, as schedule resolution lays them
// out: seconds within the period, a departure before the previous arrival
// or an arrival before its own departure taken one period later. Times here
// are whole seconds; every value stays below three periods.
#include <cstdint>

namespace velmor {

// The repeat period of a period code in seconds; 0 for codes 8 to 15, which
// have none.
std::uint32_t periodSecondsOfCode(std::uint8_t code);

struct LegOnLine {
  std::int64_t departure;
  std::int64_t arrival;
};

// The leg with the file's times `departure` and `arrival` after a leg that
// arrived at `previousArrival` on the line (0 for the first leg).
LegOnLine layLegOnLine(std::uint32_t departure, std::uint32_t arrival, std::int64_t previousArrival,
                       std::uint32_t period);

// Whether the leg is in flight at `seconds` (0 <= seconds <= period), the
// bounds strict: departure < seconds < arrival, or the same one period later.
bool legInFlightAt(const LegOnLine& leg, std::int64_t seconds, std::uint32_t period);

// Seconds of the day reduced into a period: 1 to the period inclusive for a
// positive clock (a value equal to the period stays), the clock itself for a
// period of 0.
std::uint32_t reduceIntoPeriod(std::uint32_t seconds, std::uint32_t period);

// The clock on the leg's own line: a clock before the leg's departure time
// is taken one period later.
std::int64_t clockOnLeg(std::uint32_t secondsInPeriod, std::uint32_t legDeparture, std::uint32_t period);

}  // namespace velmor
