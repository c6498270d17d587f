#include "daily_loops.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "data/traffic_file.h"
#include "world/leg_timing.h"
#include "world/schedule_time.h"

namespace velmor::import {
namespace {

constexpr std::uint32_t kDailyPeriodHours = 24;

std::uint8_t dailyCode() { return *world::periodCodeOfHours(kDailyPeriodHours); }

// Seconds of the day as the file holds them once packed.
std::uint32_t asPacked(std::uint32_t seconds) {
  return decodePackedTime(world::packScheduleTime(static_cast<double>(seconds), dailyCode()));
}

std::int64_t onLineAfter(std::uint32_t seconds, std::uint32_t departure) {
  return seconds >= departure ? std::int64_t{seconds} : std::int64_t{seconds} + kSecondsPerDay;
}

int busiestDay(const Timetable& timetable, std::size_t* count) {
  std::size_t perDay[7] = {};
  for (const ScheduledFlight& f : timetable.flights) {
    for (int d = 0; d < 7; ++d) perDay[d] += (f.days >> d) & 1u;
  }
  const int day = static_cast<int>(std::max_element(perDay, perDay + 7) - perDay);
  *count = perDay[day];
  return day;
}

class LoopBuilder {
 public:
  LoopBuilder(const Timetable& timetable, const AirportResolver& airports,
              std::vector<world::Diagnostic>* diagnostics, DailyLoops* out)
      : timetable_(timetable), airports_(airports), diagnostics_(diagnostics), out_(out) {}

  void leaveOut(const ScheduledFlight& flight, const std::string& message) {
    diagnostics_->push_back({world::Severity::Warning, flight.where, message + "; the flight is left out"});
    ++out_->leftOut;
  }

  // The flight as a leg, timed; nothing when an airport is unknown.
  std::optional<LoopLeg> timed(const ScheduledFlight& flight, const ScheduledAircraft& aircraft) {
    LoopLeg leg;
    leg.flight = &flight;
    std::string problem;
    leg.from = airports_(flight.from, &problem);
    if (leg.from != nullptr) leg.to = airports_(flight.to, &problem);
    if (leg.from == nullptr || leg.to == nullptr) {
      leaveOut(flight, problem);
      return std::nullopt;
    }
    leg.departure = asPacked(flight.departureSeconds);
    const std::optional<world::LegArrival> earliest = world::earliestArrival(
        leg.departure, leg.from->point, leg.to->point, aircraft.cruiseKnots, dailyCode());
    if (!earliest) {
      leaveOut(flight, "the flight from " + flight.from + " to " + flight.to + " at " +
                           std::to_string(aircraft.cruiseKnots) + " knots takes a day or more");
      return std::nullopt;
    }
    const std::int64_t earliestOnLine = onLineAfter(earliest->seconds, leg.departure);
    if (flight.arrivalSeconds) {
      leg.arrivalGiven = true;
      leg.arrival = onLineAfter(asPacked(*flight.arrivalSeconds), leg.departure);
      if (leg.arrival < earliestOnLine) {
        diagnostics_->push_back(
            {world::Severity::Warning, flight.where,
             "arrival " + timeOfLine(*flight.arrivalSeconds) + " is before the earliest the flight allows (" +
                 timeOfLine(earliestOnLine) +
                 "): the aircraft will jump ahead to its pattern; leave arrival empty to have it timed"});
      }
    } else {
      leg.arrival = earliestOnLine;
    }
    return leg;
  }

  void chainKey(const std::vector<const ScheduledAircraft*>& aircraft,
                const std::vector<const ScheduledFlight*>& flights) {
    std::vector<DailyLoop> chains;
    for (const ScheduledAircraft* a : aircraft) chains.push_back({a, {}});
    for (const ScheduledFlight* flight : flights) {
      // The aircraft of one key are of one type: the first one times them.
      const std::optional<LoopLeg> leg = timed(*flight, *aircraft.front());
      if (!leg) continue;
      DailyLoop* chosen = nullptr;
      const LoopLeg* busy = nullptr;  // the flight that keeps an aircraft at the airport from it
      for (DailyLoop& chain : chains) {
        if (chain.legs.empty()) {
          // An aircraft with no flight yet begins its day here, unless one
          // already here can fly it; one based here first.
          const bool based = chain.aircraft->homePort == flight->from;
          if (chosen == nullptr ||
              (based && chosen->legs.empty() && chosen->aircraft->homePort != flight->from)) {
            chosen = &chain;
          }
          continue;
        }
        const LoopLeg& last = chain.legs.back();
        if (last.to != leg->from) continue;
        if (last.arrival <= leg->departure) {
          chosen = &chain;
          break;
        }
        busy = &last;
      }
      if (chosen == nullptr) {
        if (busy != nullptr) {
          leaveOut(*flight, "leaves " + flight->from + " at " + timeOfLine(flight->departureSeconds) +
                                ", before " + aircraft.front()->registration + ", flying " +
                                busy->flight->where + ", arrives there at " + timeOfLine(busy->arrival) +
                                ": the flights overlap");
        } else {
          const LoopLeg& last = chains.front().legs.back();
          leaveOut(*flight, aircraft.size() == 1
                                ? aircraft.front()->registration + " is at " + last.to->icao + " after " +
                                      last.flight->where + ", not at " + flight->from + ": a gap in its loop"
                                : "no aircraft of \"" + flight->chainKey + "\" is at " + flight->from +
                                      " then: a gap in their loops");
        }
        continue;
      }
      chosen->legs.push_back(*leg);
    }
    for (DailyLoop& chain : chains) {
      close(chain);
      if (!chain.legs.empty()) out_->loops.push_back(std::move(chain));
    }
  }

  // Leaves out flights from the end until the loop returns to where it
  // begins in time for its first flight of the next day.
  void close(DailyLoop& chain) {
    while (!chain.legs.empty()) {
      const LoopLeg& first = chain.legs.front();
      const LoopLeg& last = chain.legs.back();
      if (last.to != first.from) {
        leaveOut(*last.flight, "after it " + chain.aircraft->registration + " is at " + last.to->icao +
                                   " and does not return to " + first.from->icao +
                                   ", where its day begins (" + first.flight->where + ")");
      } else if (last.arrival > std::int64_t{first.departure} + kSecondsPerDay) {
        leaveOut(*last.flight, "arrives at " + timeOfLine(last.arrival) + ", after " +
                                   chain.aircraft->registration + " leaves again the next day at " +
                                   timeOfLine(first.departure + std::int64_t{kSecondsPerDay}) + " (" +
                                   first.flight->where + "): the loop takes more than a day");
      } else {
        return;
      }
      chain.legs.pop_back();
    }
  }

  void build(int day) {
    std::map<std::string, std::vector<const ScheduledAircraft*>> aircraftOf;
    for (const ScheduledAircraft& a : timetable_.aircraft) aircraftOf[a.chainKey].push_back(&a);
    std::map<std::string, std::vector<const ScheduledFlight*>> flightsOf;
    for (const ScheduledFlight& f : timetable_.flights) {
      if (((f.days >> day) & 1u) == 0) continue;
      ++out_->flightsOfDay;
      if (aircraftOf.count(f.chainKey) == 0) {
        leaveOut(f, "no aircraft flies \"" + f.chainKey + "\"");
        continue;
      }
      flightsOf[f.chainKey].push_back(&f);
    }
    // Keys in the order their first aircraft was read, so that the output
    // follows the input.
    std::vector<std::string> keys;
    std::set<std::string> listed;
    for (const ScheduledAircraft& a : timetable_.aircraft) {
      if (flightsOf.count(a.chainKey) != 0 && listed.insert(a.chainKey).second) keys.push_back(a.chainKey);
    }
    for (const std::string& key : keys) {
      std::vector<const ScheduledFlight*>& flights = flightsOf[key];
      std::stable_sort(flights.begin(), flights.end(),
                       [](const ScheduledFlight* a, const ScheduledFlight* b) {
                         return a->departureSeconds < b->departureSeconds;
                       });
      chainKey(aircraftOf[key], flights);
    }
  }

 private:
  const Timetable& timetable_;
  const AirportResolver& airports_;
  std::vector<world::Diagnostic>* diagnostics_;
  DailyLoops* out_;
};

}  // namespace

std::string timeOfLine(std::int64_t seconds) {
  const std::int64_t day = seconds / kSecondsPerDay;
  const std::int64_t s = seconds % kSecondsPerDay;
  char text[32];
  if (s % 60 != 0) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60));
  }
  return std::string(text) + (day > 0 ? " +" + std::to_string(day) : "");
}

DailyLoops buildDailyLoops(const Timetable& timetable, const AirportResolver& airports,
                           std::optional<int> day, std::vector<world::Diagnostic>* diagnostics) {
  DailyLoops out;
  std::size_t count = 0;
  out.busiest = !day.has_value();
  out.day = day ? *day : busiestDay(timetable, &count);
  LoopBuilder(timetable, airports, diagnostics, &out).build(out.day);
  return out;
}

}  // namespace velmor::import
