#pragma once
// The two readings of the simulator clock: seconds of the day, and seconds
// within a flight's repeat period.
#include <cstdint>

#include "flights/active_flight.h"

namespace velmor {

// hours * 3600 + minutes * 60 + seconds of HostGetTimeOfDay; no range enforced.
std::int32_t clockSeconds();

// Seconds of the day reduced into the flight's period, 0 to the period
// inclusive (a value equal to the period stays). The clock has no day of the
// week, so weekly plans are matched against the first day of their period.
std::uint32_t timeInPeriod(const ActiveFlight& flight);

// The clock's fields summed in unsigned arithmetic, as timeInPeriod reads them.
std::uint32_t clockDaySeconds();

}  // namespace velmor
