#include "flights/schedule_clock.h"

#include "flight_model/schedule_line.h"
#include "host_interface/host_services.h"

namespace velmor {

std::int32_t clockSeconds() {
  const HostTimeOfDay clock = HostGetTimeOfDay();
  return clock.hours * 3600 + clock.minutes * 60 + clock.seconds;
}

std::uint32_t timeInPeriod(const ActiveFlight& flight) {
  const HostTimeOfDay clock = HostGetTimeOfDay();
  std::uint32_t t = static_cast<std::uint32_t>(clock.hours) * 3600u +
                    static_cast<std::uint32_t>(clock.minutes) * 60u +
                    static_cast<std::uint32_t>(clock.seconds);
  const std::uint32_t period = static_cast<std::uint32_t>(flight.periodHours) * 3600u;
  // A flight without a period is never placed; the reduction guards it anyway.
  return reduceIntoPeriod(t, period);
}

}  // namespace velmor
