/*
 * Groups each airport's stands into lanes and gives legs with an automatic taxi path a stand
 * number. standsOfSource pairs arrival and departure paths into stands; assignAutoStands puts the
 * stands that no leg names into pools by airport, lane and size, collects the legs' stays on the
 * ground in those pools, and only then has planStands spread each pool's stays over its stands.
 * Plans and legs are matched by position between the source and the compiled world, so both must
 * keep the same order. Too few stands lead to warnings, not errors.
 */
#include "stand_assignment.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "airport/airport_layout.h"
#include "airport/airport_rules.h"
#include "airport/stand_plan.h"
#include "flight_model/flight_constants.h"
#include "flight_model/schedule_line.h"

namespace velmor::world {
namespace {

// Points this close (degrees) are one place when paths are told apart by
// where they touch down and take off.
constexpr double kSamePlaceDegrees = 1e-5;

std::pair<long long, long long> placeKey(const TaxiPointDef& p) {
  return {std::llround(p.latitudeDegrees / kSamePlaceDegrees),
          std::llround(p.longitudeDegrees / kSamePlaceDegrees)};
}

using Stand = SourceStand;
using AirportStands = SourceStands;

}  // namespace

std::map<std::string, SourceStands> standsOfSource(const WorldSource& source) {
  // The first path of each airport, letter and number, as the plug-in finds it.
  std::map<std::tuple<std::string, bool, std::uint16_t>, const TaxiPathDef*> first;
  for (const TaxiPathDef& t : source.taxiPaths) {
    const bool arrival = t.letter == 'A' || t.letter == 'a';
    first.emplace(std::make_tuple(normaliseIcao(t.airport), arrival, t.number), &t);
  }
  std::map<std::string, AirportStands> out;
  std::map<std::string,
           std::map<std::pair<std::pair<long long, long long>, std::pair<long long, long long>>, std::size_t>>
      lanes;
  // The map is sorted by airport, then letter, then number, so an airport's stands come out by
  // number and its lanes are numbered by their first stand.
  for (const auto& [key, arrival] : first) {
    const auto& [icao, isArrival, number] = key;
    if (!isArrival || arrival->segments.empty()) continue;
    const auto departure = first.find(std::make_tuple(icao, false, number));
    // The take-off end is read from the last segment below, so a departure path without segments
    // cannot make a stand.
    if (departure == first.end() || departure->second->segments.empty()) continue;
    Stand stand;
    stand.number = number;
    stand.size = arrival->standSize ? arrival->standSize : departure->second->standSize;
    auto& laneOfKey = lanes[icao];
    const auto laneKey =
        std::make_pair(placeKey(arrival->origin), placeKey(departure->second->segments.back().to));
    // The size is taken before the insertion, so a new key gets the next lane from 0 and a known
    // key keeps its own. Stands with keys P, Q, P get lanes 0, 1, 0, and the airport has 2 lanes.
    const auto [it, fresh] = laneOfKey.emplace(laneKey, laneOfKey.size());
    (void)fresh;
    stand.lane = it->second;
    out[icao].stands.push_back(stand);
    out[icao].lanes = laneOfKey.size();
  }
  return out;
}

void assignAutoStands(const WorldSource& source, CompiledWorld* compiled,
                      std::vector<Diagnostic>* diagnostics) {
  bool any = false;
  for (const FlightPlanDef& p : source.flightPlans) {
    for (const LegDef& l : p.legs) any = any || l.taxiPathAuto;
  }
  if (!any) return;
  std::map<std::string, AirportStands> airports = standsOfSource(source);
  // Stands named by number belong to the legs that name them.
  std::set<std::pair<std::string, std::uint16_t>> named;
  // All plans are gone through before any pool is built, since a later plan may name a stand too.
  // A named stand is kept out of the pools for the whole period, not just while its leg is there.
  for (const FlightPlanDef& p : source.flightPlans) {
    for (const LegDef& l : p.legs) {
      if (!l.taxiPathAuto) named.insert({normaliseIcao(l.destination), l.taxiPathNumber});
    }
  }
  std::map<std::uint16_t, SizeClass> sizeOfAircraft;
  for (const AircraftDef& a : source.aircraft) {
    // An aircraft without a size of its own gets one from its cruise speed; the first of equal ids
    // counts.
    sizeOfAircraft.emplace(a.id, a.size.value_or(sizeClassForCruise(a.cruiseKnots)));
  }

  // Pools: the free stands of one airport, lane and size (none: any size).
  struct Pool {
    std::vector<std::uint16_t> numbers;
    // stays[k] belongs to legs[k], so the two must be extended together.
    std::vector<airport::StandStay> stays;
    std::vector<std::pair<std::size_t, std::size_t>> legs;  // plan, leg
  };
  using PoolKey = std::tuple<std::string, std::size_t, int>;
  std::map<PoolKey, Pool> pools;
  for (auto& [icao, a] : airports) {
    for (const Stand& s : a.stands) {
      if (named.count({icao, s.number}) != 0) continue;
      pools[{icao, s.lane, s.size ? static_cast<int>(*s.size) : -1}].numbers.push_back(s.number);
    }
  }
  std::map<std::string, std::size_t> withoutStands;
  for (std::size_t i = 0; i < source.flightPlans.size() && i < compiled->resolved.plans.size(); ++i) {
    const FlightPlanDef& p = source.flightPlans[i];
    const ResolvedPlan& plan = compiled->resolved.plans[i];
    const double period = periodSecondsOfCode(plan.periodCode);
    for (std::size_t j = 0; j < p.legs.size() && j < plan.legs.size(); ++j) {
      if (!p.legs[j].taxiPathAuto) continue;
      const std::string icao = normaliseIcao(plan.legs[j].destination);
      const auto airport = airports.find(icao);
      if (airport == airports.end() || airport->second.lanes == 0) {
        ++withoutStands[plan.legs[j].destination];
        continue;
      }
      // Both searches below look in this lane only.
      const std::size_t lane = airport::laneOfStay(p.id, j, airport->second.lanes);
      const auto size = sizeOfAircraft.find(p.aircraftId);
      const int wanted = size == sizeOfAircraft.end() ? -1 : static_cast<int>(size->second);
      // The smallest stand of the lane that takes the aircraft, else the
      // largest there is, else one of any size.
      const Pool* chosen = nullptr;
      PoolKey chosenKey;
      // An unknown aircraft has -1 and starts at size 0. For a wanted size 1, pools of sizes 0 and
      // 2 give 2; with pool 0 alone this loop finds nothing and the next one, coming down from the
      // largest, gives 0. How full a pool already is plays no part.
      for (int s = std::max(wanted, 0); s < static_cast<int>(airport::kSizeClasses) && chosen == nullptr;
           ++s) {
        const auto it = pools.find({icao, lane, s});
        if (it != pools.end() && !it->second.numbers.empty()) chosen = &it->second, chosenKey = it->first;
      }
      for (int s = static_cast<int>(airport::kSizeClasses) - 1; s >= -1 && chosen == nullptr; --s) {
        const auto it = pools.find({icao, lane, s});
        if (it != pools.end() && !it->second.numbers.empty()) chosen = &it->second, chosenKey = it->first;
      }
      if (chosen == nullptr) {
        ++withoutStands[plan.legs[j].destination];
        continue;
      }
      const double arrival = plan.legs[j].arrival;
      // The last leg is followed by the first, one period on. With a period of 86400, an arrival
      // at 82800 and a next departure at 21600, the loop below lifts the departure to 108000, so
      // the stay runs past the period's end. It relies on a period above 0.
      double next = plan.legs[(j + 1) % plan.legs.size()].departure;
      while (next < arrival) next += period;
      Pool& pool = pools[chosenKey];
      // The scheduled arrival is the start of the pattern, so the stand is held only from the
      // touchdown after it, and until the aircraft has cleared it.
      pool.stays.push_back(
          airport::stayOf(arrival + kTouchdownTime, next + airport::kStandLeavingSeconds, period));
      pool.legs.push_back({i, j});
    }
  }
  for (auto& [key, pool] : pools) {
    if (pool.stays.empty()) continue;
    const airport::StandPlan plan = airport::planStands(pool.stays, pool.numbers.size());
    for (std::size_t k = 0; k < pool.legs.size(); ++k) {
      const auto [i, j] = pool.legs[k];
      // standOfStay gives a position in numbers, not a stand number: with numbers 4, 7, 9 a value
      // of 1 means stand 7.
      const std::uint16_t number = pool.numbers[plan.standOfStay[k]];
      // Both copies get the number, or the written file and the predicted traffic would use
      // different stands.
      compiled->traffic.flightPlans[i].legs[j].number = number;
      compiled->resolved.plans[i].legs[j].number = number;
    }
    // The legs concerned keep the shared stands they were given; the warning only tells how many
    // stands would do.
    if (plan.shared > 0) {
      const int size = std::get<2>(key);
      diagnostics->push_back(
          {Severity::Warning, std::get<0>(key),
           std::to_string(plan.shared) + " aircraft share a stand with another on the ground: " +
               std::to_string(plan.coloursNeeded) + " stands" +
               (size >= 0 ? std::string(" for ") + sizeClassName(static_cast<SizeClass>(size))
                          : std::string()) +
               " are needed where the airport has " + std::to_string(pool.numbers.size())});
    }
  }
  for (const auto& [icao, count] : withoutStands) {
    diagnostics->push_back({Severity::Warning, icao,
                            std::to_string(count) +
                                " legs arrive with taxiPath \"auto\", but the airport has no "
                                "free stand (an arrival and a departure path of one number)"});
  }
}

}  // namespace velmor::world
