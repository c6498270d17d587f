#pragma once
// One-way flights chained into closed daily loops, one per aircraft. The
// plug-in's clock has no day of the week, so a loop holds the flights of one
// chosen day, repeating every 24 hours.
//
// An aircraft's flights of the day, in departure order, must each leave from
// where the one before arrived and not before it arrived, and the last must
// bring the aircraft back to where the first leaves, before that flight
// leaves again the next day. A flight that breaks the chain is reported
// with its record and left out; nothing is moved or retimed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "timetable.h"
#include "world/resolved_world.h"
#include "world/world_source.h"

namespace velmor::import {

struct LoopLeg {
  const ScheduledFlight* flight = nullptr;
  const world::ResolvedAirport* from = nullptr;
  const world::ResolvedAirport* to = nullptr;
  std::uint32_t departure = 0;  // seconds of the day, as the packed file holds it
  // Seconds on the loop's time line (past 86400 after midnight), as the
  // packed file holds it: the flight's given arrival, or the earliest one.
  std::int64_t arrival = 0;
  bool arrivalGiven = false;
};

struct DailyLoop {
  const ScheduledAircraft* aircraft = nullptr;
  std::vector<LoopLeg> legs;
};

struct DailyLoops {
  int day = 0;                   // 0 Monday .. 6 Sunday
  bool busiest = false;          // the day was chosen as the one with most flights
  std::size_t flightsOfDay = 0;  // flights of the timetable that fly that day
  std::size_t leftOut = 0;       // of those, the ones reported and left out
  std::vector<DailyLoop> loops;
};

// The airport a timetable code names, as the plug-in will read it; null
// with `problem` saying why when there is none.
using AirportResolver =
    std::function<const world::ResolvedAirport*(const std::string& code, std::string* problem)>;

// Builds the loops of `day` (the busiest day when not given).
DailyLoops buildDailyLoops(const Timetable& timetable, const AirportResolver& airports,
                           std::optional<int> day, std::vector<world::Diagnostic>* diagnostics);

// "HH:MM" or "HH:MM:SS" of seconds on a loop's time line, "+1" past midnight.
std::string timeOfLine(std::int64_t seconds);

}  // namespace velmor::import
