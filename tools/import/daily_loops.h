#pragma once
// One-way flights chained into closed daily loops, one per aircraft. The
// plug-in's clock has no day of the week, so a loop holds the flights of one
// chosen day, repeating every 24 hours.
//
// The flights of one fleet (the aircraft of one operator and type; without
// an operator, the aircraft of one registration) are interchangeable: a
// departure may follow any of the fleet's arrivals at its airport, once the
// arriving aircraft has taxied in (kTaxiInAllowanceSeconds after the
// arrival) and stood its minimum turnaround. Which flights are kept is a
// circulation on each fleet's day, solved as a minimum-cost flow: every
// flight that can be part of a rotation is kept, with as few aircraft as
// that needs. The rotations are then cut into aircraft: each loop must
// bring its aircraft back to where its first flight leaves, before that
// flight leaves again the next day. A loop follows the timetable's
// registration where its flights are that registration's; else it gets a
// registration made from the fleet's. The day's flights that no loop takes
// are chained once more, with the fleet's flights of the other days of the
// week that can bring their aircraft back (each such flight at most once
// and none that is a flight of the day on another day). A flight that no
// loop can take is reported with its record and the reason, and left out;
// nothing is moved or retimed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "timetable.h"
#include "world/resolved_world.h"
#include "world/world_source.h"

namespace velmor::import {

// From the arrival (the pattern start) to the end of the taxi-in: the
// pattern to touchdown, the roll-out and a taxi-in to a stand.
constexpr std::uint32_t kTaxiInAllowanceSeconds = 450 + 600;

struct LoopLeg {
  const ScheduledFlight* flight = nullptr;
  const world::ResolvedAirport* from = nullptr;
  const world::ResolvedAirport* to = nullptr;
  std::uint32_t departure = 0;  // seconds of the day, as the packed file holds it
  // Seconds on the loop's time line (past 86400 after midnight), as the
  // packed file holds it: the flight's given arrival, or the earliest one.
  std::int64_t arrival = 0;
  bool arrivalGiven = false;
  // On the same line: when the aircraft may leave again (the arrival, the
  // taxi-in allowance and the minimum turnaround of its size).
  std::int64_t ready = 0;
  bool otherDay = false;  // a flight of another day, bringing the aircraft back
};

struct DailyLoop {
  const ScheduledAircraft* aircraft = nullptr;  // the title and speed it flies by
  std::string registration;                     // the aircraft's, or one made for the loop
  bool registrationMade = false;
  std::vector<LoopLeg> legs;  // in departure order from the first of the day
};

// Why flights of the day were left out.
enum class LeftOutReason : std::uint8_t {
  UnknownAirport,  // an airport the tables do not have
  TooLong,         // the flight and its turnaround take a day or more
  NoAircraft,      // no aircraft flies the key the flight names
  NoReturn,        // no flight of the fleet brings an aircraft back to fly it again
  LongRotation,    // no flights of the fleet bring its aircraft back within a day
  LoopsTaken,      // there is a way back within a day, but its flights are in other loops
};
constexpr int kLeftOutReasons = 6;
// "an unknown airport", ...: the summary's words.
const char* leftOutReasonName(LeftOutReason reason);

struct DailyLoops {
  int day = 0;                   // 0 Monday .. 6 Sunday
  bool busiest = false;          // the day was chosen as the one with most flights
  std::size_t flightsOfDay = 0;  // flights of the timetable that fly that day
  std::size_t leftOut = 0;       // of those, the ones reported and left out
  std::size_t leftOutBy[kLeftOutReasons] = {};
  std::size_t registrationsMade = 0;  // loops given a registration of their own
  // Flights of other days of the week in loops, each bringing back an
  // aircraft that flew flights of the day.
  std::size_t otherDays = 0;
  std::vector<DailyLoop> loops;
};

// The airport a timetable code names, as the plug-in will read it; null
// with `problem` saying why when there is none.
using AirportResolver =
    std::function<const world::ResolvedAirport*(const std::string& code, std::string* problem)>;

// Builds the loops of `day` (the busiest day when not given); without
// `otherDays`, of the day's own flights only.
DailyLoops buildDailyLoops(const Timetable& timetable, const AirportResolver& airports,
                           std::optional<int> day, std::vector<world::Diagnostic>* diagnostics,
                           bool otherDays = true);

// "HH:MM" or "HH:MM:SS" of seconds on a loop's time line, "+1" past midnight.
std::string timeOfLine(std::int64_t seconds);

}  // namespace velmor::import
