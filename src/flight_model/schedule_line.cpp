/*
 * Handles times that wrap around a repeat period by moving them one period later, so that plain
 * comparisons give their order.
 */
#include "flight_model/schedule_line.h"

#include "data/traffic_records.h"

namespace velmor {

std::uint32_t periodSecondsOfCode(std::uint8_t code) {
  return code < 8 ? RepeatPeriodHours[code] * 3600u : 0u;
}

LegOnLine layLegOnLine(std::uint32_t departure, std::uint32_t arrival, std::int64_t previousArrival,
                       std::uint32_t period) {
  LegOnLine leg{departure, arrival};
  // With period 86400, a leg 80000 to 1000 arrives at 87400; a following departure at 5000 becomes
  // 91400. The arrival test must come second, because it compares with the moved departure.
  if (previousArrival != 0 && leg.departure < previousArrival) leg.departure += period;
  if (leg.arrival < leg.departure) leg.arrival += period;
  return leg;
}

bool legInFlightAt(const LegOnLine& leg, std::int64_t seconds, std::uint32_t period) {
  const std::int64_t later = seconds + period;
  // Second 500 matches that wrapped leg as 86900.
  return (leg.departure < seconds && seconds < leg.arrival) || (leg.departure < later && later < leg.arrival);
}

std::uint32_t reduceIntoPeriod(std::uint32_t seconds, std::uint32_t period) {
  if (period == 0) return seconds;
  if (seconds > period) seconds = (seconds - 1) % period + 1;  // the same as subtracting P while t > P
  return seconds;
}

std::int64_t clockOnLeg(std::uint32_t secondsInPeriod, std::uint32_t legDeparture, std::uint32_t period) {
  std::int64_t t = secondsInPeriod;
  if (t < legDeparture) t += period;
  return t;
}

}  // namespace velmor
