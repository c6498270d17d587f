/*
 * Turns flight plans into two views: the arrivals and departures of one airport within a span of
 * the day, and the flights shown around a position at one clock time. Both build a PlanTrack,
 * which puts a plan's legs on one forward time line. The board shifts those times to each
 * repetition in the day, filters them and sorts them; the other view reduces the clock into the
 * plan's period and tests it against the tile windows. Where a leg has no usable taxi path, the
 * board gives the reason in place of the times.
 */
#include "airport_board.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "airport_check.h"
#include "data/traffic_file.h"
#include "flight_model/flight_constants.h"
#include "flight_model/schedule_line.h"
#include "flight_model/tile_key.h"
#include "tile_index.h"

namespace velmor::world {
namespace {

constexpr double kSecondsPerDay = 86400.0;
// Marks a time that cannot be told. Comparisons with NaN are false, so it must stay out of the
// fields that are filtered and sorted on, `patternStart` and `taxiOut`, which are set for every
// row.
constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

bool isArrivalLetter(char letter) { return letter == 'A' || letter == 'a'; }
bool isDepartureLetter(char letter) { return letter == 'D' || letter == 'd'; }

// A path without nodes counts as absent: there is nothing to taxi along, and no time can be worked
// out from it.
bool usable(const ResolvedPath* path) { return path != nullptr && !path->nodes.empty(); }

std::string pathName(const ResolvedPath* path) {
  return usable(path) ? std::string(1, path->letter) + std::to_string(path->number) : std::string();
}

// Returns the first title stored under the id, or an empty string when the id is not listed.
std::string titleOf(const TypeTitles& titles, std::uint32_t typeId) {
  for (const auto& [id, title] : titles) {
    if (id == typeId) return title;
  }
  return "";
}

// The offsets that move a time on a plan's forward time line to each of its
// repetitions in the simulator day.
std::vector<double> repetitionsInDay(std::int64_t forwardTime, std::uint32_t period) {
  // The offsets are added to every time of a leg alike, which keeps their distances intact. With a
  // period of 28800 and a time of 30000, the repetitions fall at 1200, 30000 and 58800, so the
  // offsets are -28800, 0 and 28800. `period` must not be 0.
  std::vector<double> offsets;
  const std::int64_t inPeriod = forwardTime % period;
  if (period >= kSecondsPerDay) {
    // No day of the week: only the first day of a weekly period is seen.
    if (inPeriod < kSecondsPerDay) offsets.push_back(static_cast<double>(inPeriod - forwardTime));
    return offsets;
  }
  for (std::int64_t t = inPeriod; t < kSecondsPerDay; t += period) {
    offsets.push_back(static_cast<double>(t - forwardTime));
  }
  return offsets;
}

// [from, to], or past midnight when `to` is before `from` (23:00 to 01:00).
bool within(double seconds, double from, double to) {
  // Both ends belong to the span. From 82800 to 3600, the times 84600 and 3000 are inside and
  // 43200 is outside.
  return from <= to ? seconds >= from && seconds <= to : seconds >= from || seconds <= to;
}

}  // namespace

// Tells two cases apart: no path of that number and side, or one that exists but has no nodes. The
// paths the airport does have for that side are listed in both cases, which helps to spot a wrong
// number in the schedule.
std::string missingPathReason(const ResolvedWorld& world, const std::string& icao, std::uint16_t number,
                              bool arrival) {
  std::string have;
  bool emptyMatch = false;
  for (const ResolvedPath& path : world.paths) {
    if (normaliseIcao(path.icao) != normaliseIcao(icao)) continue;
    if (!(arrival ? isArrivalLetter(path.letter) : isDepartureLetter(path.letter))) continue;
    if (path.number == number && path.nodes.empty()) emptyMatch = true;
    if (!have.empty()) have += ", ";
    have += std::string(1, path.letter) + std::to_string(path.number);
  }
  const char* kind = arrival ? "arrival" : "departure";
  const char* letters = arrival ? "A/a" : "D/d";
  return std::string(emptyMatch ? "the " : "no ") + kind + " path " + icao + " " + std::to_string(number) +
         " (" + letters + ")" + (emptyMatch ? " has no nodes" : "") + "; the airport has " +
         (have.empty() ? std::string("none") : have);
}

AirportBoard airportBoard(const ResolvedWorld& world, const TypeTitles& titles, const std::string& icao,
                          double fromSeconds, double toSeconds) {
  AirportBoard board;
  board.icao = normaliseIcao(icao);
  // The airport's findings, by plan, leg and side.
  std::map<std::tuple<std::uint32_t, std::size_t, bool>, std::vector<std::string>> marks;
  // The conflicts are found for the whole world and then narrowed to this airport. Plan, leg and
  // side together form the key, because a leg can have findings at both of its ends.
  for (const AirportFinding& f : findAirportConflicts(world)) {
    if (f.icao == board.icao) marks[{f.planId, f.leg, f.departure}].push_back(f.message);
  }
  const auto marksOf = [&](std::uint32_t plan, std::size_t leg, bool departure) {
    const auto it = marks.find({plan, leg, departure});
    return it == marks.end() ? std::vector<std::string>{} : it->second;
  };
  for (const ResolvedPlan& plan : world.plans) {
    PlanTrack track;
    std::string problem;
    // Tested before the airport is known to be on the route, so a plan that cannot be timed is
    // reported on any airport's board.
    if (!track.build(world, plan, &problem)) {
      board.problems.push_back("flight plan " + std::to_string(plan.id) + " (" + plan.registration +
                               "): " + problem);
      continue;
    }
    const std::string type = titleOf(titles, plan.aircraftTypeId);
    const auto& legs = track.legs();
    const std::int64_t period = track.period();
    for (std::size_t i = 0; i < legs.size(); ++i) {
      const TimedLeg& leg = legs[i];
      const bool last = i + 1 == legs.size();
      const TimedLeg& next = legs[last ? 0 : i + 1];
      // After the last leg the plan starts over, one period later. With a period of 86400, a first
      // departure at 28800 and a last arrival at 79200, the aircraft leaves at 115200, which keeps
      // the departure after the arrival.
      const std::int64_t nextDeparture = next.departure + (last ? period : 0);
      if (normaliseIcao(leg.to->icao) == board.icao) {
        for (const double offset : repetitionsInDay(leg.arrival, track.period())) {
          BoardArrival arrival;
          arrival.registration = plan.registration;
          arrival.type = type;
          arrival.from = leg.from->icao;
          // The pattern start is the scheduled arrival moved into the day. `standUntil` gets the
          // same offset and may lie beyond 86400 when the aircraft stays overnight.
          arrival.patternStart = static_cast<double>(leg.arrival) + offset;
          arrival.standUntil = static_cast<double>(nextDeparture) + offset;
          if (usable(leg.arrivalPath)) {
            arrival.touchdown = arrival.patternStart + kTouchdownTime;
            arrival.atStand = arrival.patternStart + leg.taxiInEnd;
            arrival.taxiPath = pathName(leg.arrivalPath);
          } else {
            arrival.touchdown = arrival.atStand = kUnknown;
            arrival.outOfSight = missingPathReason(world, leg.to->icao, leg.leg->number, true);
          }
          arrival.marks = marksOf(plan.id, i, false);
          if (within(arrival.patternStart, fromSeconds, toSeconds)) board.arrivals.push_back(arrival);
        }
      }
      // The next leg leaves from here on the departure path of this leg's number.
      if (normaliseIcao(next.from->icao) == board.icao) {
        const std::size_t nextIndex = last ? 0 : i + 1;
        // The departure has its own offsets, as it can fall on another day than the arrival. In
        // the overnight case 115200 moves by -86400 to 28800, and `standSince` becomes negative:
        // the aircraft came in the evening before.
        for (const double offset : repetitionsInDay(nextDeparture, track.period())) {
          BoardDeparture departure;
          departure.registration = plan.registration;
          departure.type = type;
          departure.to = next.to->icao;
          departure.taxiOut = static_cast<double>(nextDeparture) + offset;
          departure.enRoute = departure.taxiOut + kDeparturePhaseSeconds;
          departure.standSince =
              usable(leg.arrivalPath) ? static_cast<double>(leg.arrival) + leg.taxiInEnd + offset : kUnknown;
          // The departure path is kept with the leg that arrived, while the roll start and the
          // marks go by the index of the leg that departs; mixing the two up would time or mark
          // the wrong flight.
          if (usable(leg.departurePath)) {
            departure.takeOff = departure.taxiOut + track.takeOffRollStart(nextIndex);
            departure.taxiPath = pathName(leg.departurePath);
          } else {
            departure.takeOff = kUnknown;
            departure.outOfSight = missingPathReason(world, next.from->icao, leg.leg->number, false);
          }
          departure.marks = marksOf(plan.id, nextIndex, true);
          if (within(departure.taxiOut, fromSeconds, toSeconds)) board.departures.push_back(departure);
        }
      }
    }
  }
  // In the order of the day from `fromSeconds` on, past midnight too.
  const auto sinceFrom = [fromSeconds](double seconds) {
    // Two days are added because fmod keeps the sign of its first argument. With `fromSeconds`
    // 82800, the time 84600 gives 1800 and 3000 gives 6600, so the flight after midnight sorts
    // second.
    return std::fmod(seconds - fromSeconds + 2.0 * kSecondsPerDay, kSecondsPerDay);
  };
  // Stable, so flights at the same second keep the order of the plans.
  std::stable_sort(board.arrivals.begin(), board.arrivals.end(),
                   [&](const BoardArrival& a, const BoardArrival& b) {
                     return sinceFrom(a.patternStart) < sinceFrom(b.patternStart);
                   });
  std::stable_sort(board.departures.begin(), board.departures.end(),
                   [&](const BoardDeparture& a, const BoardDeparture& b) {
                     return sinceFrom(a.taxiOut) < sinceFrom(b.taxiOut);
                   });
  return board;
}

// Looks through the tile at the position and its neighbours, and adds an entry for each window
// that holds the current time. A plan with open windows in two of these tiles is listed twice,
// each time with its tile.
std::vector<ShownFlight> flightsShownAt(const CheckInput& input, const TypeTitles& titles,
                                        double latitudeDegrees, double longitudeDegrees,
                                        std::uint32_t clockSeconds) {
  // Host positions are in seconds of arc, hence the factor 3600; the results are divided by it
  // again below.
  const TileKey centre =
      tileOfHostPosition(HostPosition{latitudeDegrees * 3600.0, longitudeDegrees * 3600.0, 0.0});
  // Tracks are kept by plan id, since a plan usually has windows in several of the neighbouring
  // tiles and building its track again would be wasted work.
  std::map<std::uint32_t, PlanTrack> tracks;
  std::vector<ShownFlight> shown;
  // Column by column, as the plug-in activates the tiles.
  for (int dc = -1; dc <= 1; ++dc) {
    for (int dr = -1; dr <= 1; ++dr) {
      TileKey key;
      if (!tileBeside(centre, dc, dr, &key)) continue;
      for (const CheckedTile& tile : input.tiles) {
        if (tile.key.column != key.column || tile.key.row != key.row) continue;
        for (const TileWindow& window : tile.entries) {
          const ResolvedPlan* plan = input.world.findPlan(window.flightPlanId);
          if (plan == nullptr) continue;
          auto found = tracks.find(plan->id);
          if (found == tracks.end()) {
            PlanTrack track;
            std::string problem;
            if (!track.build(input.world, *plan, &problem)) continue;
            found = tracks.emplace(plan->id, track).first;
          }
          const PlanTrack& track = found->second;
          // The windows and the track both work in time within the period: with a period of 28800,
          // a clock at 30000 becomes 1200.
          const std::uint32_t t = reduceIntoPeriod(clockSeconds, track.period());
          if (!windowHolds(decodePackedTime(window.packedStart), decodePackedTime(window.packedEnd), t))
            continue;
          const TrackPoint point = track.pointAt(t);
          const TimedLeg& leg = track.legs()[static_cast<std::size_t>(point.leg)];
          ShownFlight flight;
          flight.registration = plan->registration;
          flight.type = titleOf(titles, plan->aircraftTypeId);
          flight.phase = trackPhaseName(track.phaseAt(t));
          flight.latitudeDegrees = point.position.latitude / 3600.0;
          // The remainder brings the longitude back to between -180 and 180 degrees: 181 becomes
          // -179.
          flight.longitudeDegrees = std::remainder(point.position.longitude / 3600.0, 360.0);
          flight.tile = key;
          flight.from = leg.from->icao;
          flight.to = leg.to->icao;
          shown.push_back(flight);
        }
      }
    }
  }
  return shown;
}

}  // namespace velmor::world
