#pragma once
// The slots of an airport's runways and stands, and a timetable mended to
// keep them. On each runway: touchdowns at least the landing's runway time
// plus a margin apart; take-off rolls at least a minute apart, never while a
// landing aircraft is on the runway or in the last minute of its final; at
// each airport no two pattern starts and no two stand-leavings in the same
// second. And an aircraft leaves no earlier than the end of its taxi-in plus
// the least turnaround of its size.
//
// Where a flight breaks a rule its departure is moved later by the least
// that fits, and the delay is carried through the rest of its aircraft's
// day. Flights are taken in the order they depart, so earlier flights keep
// their slots. Times are seconds on each plan's forward time line; the
// slots repeat every day (a plan repeating within the day takes its slots
// at every repetition).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmor::airport {

enum class SlotRule : std::uint8_t {
  Turnaround,        // the departure came before the taxi-in end plus the turnaround
  LandingSpacing,    // a touchdown too soon after another on its runway
  TakeOffSpacing,    // a take-off roll within a minute of another
  TakeOffInLanding,  // a take-off while a landing is on its runway or in its last minute of final
  PatternStart,      // a pattern start in the same second as another's at the airport
  StandLeaving,      // a departure in the same second as another's at the airport
};
constexpr std::size_t kSlotRules = 6;
const char* slotRuleName(SlotRule rule);

// One leg as its slots see it. Runways are the caller's numbers, unique
// over all airports; -1 where the leg uses none (no paths there).
struct SlotLeg {
  double departure = 0.0;  // as the timetable has it
  int fromAirport = 0;
  int toAirport = 0;
  int takeOffRunway = -1;
  double runwayEntry = 0.0;        // seconds after the departure: lined up
  double takeOffRoll = 0.0;        // the take-off roll starts
  double takeOffRollSpread = 0.0;  // or up to this much sooner, by the stand it leaves from
  double liftOff = 0.0;            // the take-off roll ends
  int landingRunway = -1;
  double runwayTime = 0.0;  // seconds after touchdown: off the runway
  double taxiInEnd = 0.0;   // seconds after touchdown: at the stand
};

struct SlotPlan {
  std::vector<SlotLeg> legs;
  double periodSeconds = 86400.0;
  double turnaroundSeconds = 0.0;  // the least on the stand, by the aircraft's size
  double gridSeconds = 0.0;        // the step of the file's times, that arrivals are rounded to
  // The arrival (the pattern start) a departure of leg `leg` at `departure` gets.
  std::function<double(std::size_t leg, double departure)> arrivalOf;
  // The earliest and the latest pattern start a departure of leg `leg` at
  // `departure` may get, by the stand it leaves from; every second between
  // is kept for it (unset: arrivalOf's alone).
  std::function<std::pair<double, double>(std::size_t leg, double departure)> patternStartsOf;
  // The first departure time the file holds at or after `seconds`.
  std::function<double(double seconds)> departureAtOrAfter;
  // Whether leg `leg` may leave at `departure` at all (unset: always).
  std::function<bool(std::size_t leg, double departure)> allowed;
};

struct SlotMove {
  std::size_t plan = 0;
  std::size_t leg = 0;
  double from = 0.0;                     // the departure as given
  double to = 0.0;                       // as mended
  SlotRule rule = SlotRule::Turnaround;  // what moved it first
};

struct SlotReport {
  std::vector<SlotMove> moves;       // in plan and leg order
  std::size_t byRule[kSlotRules]{};  // moved legs by the rule that moved them
  double worstSeconds = 0.0;
  std::size_t worstPlan = 0, worstLeg = 0;
  std::vector<std::size_t>
      loopsNotClosing;  // plans whose day, delayed, runs past the next day's first flight
  // Legs no slot was found for within hours: they and the rest of their
  // plan's day take no slots, the caller leaving the plan out.
  std::vector<std::pair<std::size_t, std::size_t>> notFitted;
};

// Mends the departures in place; the report says what moved.
SlotReport mendSlots(std::vector<SlotPlan>* plans);

}  // namespace velmor::airport
