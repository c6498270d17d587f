#include "flights/schedule_clock.h"

#include "flight_model/schedule_line.h"
#include "host_interface/host_services.h"

namespace velmor {

std::int32_t clockSeconds() {
  const HostTimeOfDay clock = HostGetTimeOfDay();
  return clock.hours * 3600 + clock.minutes * 60 + clock.seconds;
}

std::uint32_t clockDaySeconds() {
  const HostTimeOfDay clock = HostGetTimeOfDay();
  return static_cast<std::uint32_t>(clock.hours) * 3600u + static_cast<std::uint32_t>(clock.minutes) * 60u +
         static_cast<std::uint32_t>(clock.seconds);
}

std::uint32_t timeInPeriod(const ActiveFlight& flight) {
  // A flight without a period is never placed; the reduction guards it anyway.
  return reduceIntoPeriod(clockDaySeconds(), static_cast<std::uint32_t>(flight.periodHours) * 3600u);
}

}  // namespace velmor
