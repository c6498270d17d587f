#include "imported_world.h"

#include <algorithm>
#include <map>
#include <set>

#include "taxi_path_generator.h"
#include "world/world_compiler.h"

namespace velmor::import {
namespace {

constexpr std::size_t kIcaoCharacters = 4;
constexpr std::uint32_t kDailyPeriodHours = 24;
// An aircraft leaves its stand this long after its departure time at most.
constexpr std::int64_t kStandLeftSeconds = 120;
// Stands laid out at an airport however few aircraft use it, so that a
// world edited by hand has numbers to give more legs.
constexpr std::size_t kFewestStands = 4;
// Aircraft ids 0 to 65534: the file's type identifier 65535 becomes a
// record type id of 0, which no plan names.
constexpr std::size_t kAircraftIds = 65535;

// One aircraft's time at one stand, on the circle of the day.
struct Stay {
  std::int64_t start = 0;   // seconds of the day
  std::int64_t length = 0;  // seconds, at most a day
  // The leg that arrives, whose number picks the stand: indices into the
  // world's plans and that plan's legs.
  std::size_t plan = 0;
  std::size_t leg = 0;
};

bool overlap(const Stay& a, const Stay& b) {
  const std::int64_t day = kSecondsPerDay;
  return ((b.start - a.start) % day + day) % day < a.length ||
         ((a.start - b.start) % day + day) % day < b.length;
}

class WorldBuilder {
 public:
  WorldBuilder(const AirportTable& airports, ImportSummary* summary,
               std::vector<world::Diagnostic>* diagnostics)
      : table_(airports), summary_(summary), diagnostics_(diagnostics) {}

  const world::ResolvedAirport* resolve(const std::string& code, std::string* problem) {
    const OpenAirport* airport = table_.find(code);
    if (airport == nullptr) {
      *problem = "airport \"" + code + "\" is not in the airport table";
      return nullptr;
    }
    if (airport->ident.size() > kIcaoCharacters) {
      *problem = "airport \"" + code + "\" has the ident \"" + airport->ident +
                 "\", longer than the 4 characters the traffic file holds";
      return nullptr;
    }
    auto it = resolved_.find(airport->ident);
    if (it == resolved_.end()) {
      it = resolved_.emplace(airport->ident, world::resolveAirport(airportDefOf(*airport))).first;
      open_[airport->ident] = airport;
    }
    return &it->second;
  }

  // The aircraft entry of the title and speed, or nothing when the file
  // has no id left for another.
  std::optional<std::uint16_t> aircraftId(const ScheduledAircraft& aircraft) {
    const auto key = std::make_pair(aircraft.title, aircraft.cruiseKnots);
    const auto it = aircraftIds_.find(key);
    if (it != aircraftIds_.end()) return it->second;
    if (world_.aircraft.size() >= kAircraftIds) return std::nullopt;
    const auto id = static_cast<std::uint16_t>(world_.aircraft.size());
    aircraftIds_.emplace(key, id);
    world_.aircraft.push_back({id, aircraft.title, aircraft.cruiseKnots, aircraft.size, aircraft.spanFeet});
    if (aircraft.titleIsTypeCode) summary_->typeCodeTitles.push_back(aircraft.title);
    return id;
  }

  void airport(const world::ResolvedAirport* airport) {
    if (!usedAirports_.insert(airport->icao).second) return;
    world_.airports.push_back(airportDefOf(*open_.at(airport->icao)));
  }

  void plans(const DailyLoops& loops) {
    std::uint32_t id = 1;
    std::size_t withoutId = 0;
    for (const DailyLoop& loop : loops.loops) {
      const std::optional<std::uint16_t> aircraft = aircraftId(*loop.aircraft);
      if (!aircraft) {
        if (withoutId++ == 0) firstWithoutId_ = loop.aircraft->where;
        summary_->flightsLeftOut += loop.legs.size();
        continue;
      }
      world::FlightPlanDef plan;
      plan.id = id++;
      plan.registration = loop.registration;
      plan.aircraftId = *aircraft;
      plan.periodHours = kDailyPeriodHours;
      for (const LoopLeg& leg : loop.legs) {
        airport(leg.from);
        airport(leg.to);
        world::LegDef def;
        def.departureSeconds = leg.flight->departureSeconds;
        def.arrivalAuto = !leg.arrivalGiven;
        if (leg.arrivalGiven) def.arrivalSeconds = *leg.flight->arrivalSeconds;
        def.destination = leg.to->icao;
        def.altitudeHundreds =
            leg.flight->altitudeHundreds.value_or(defaultAltitudeHundreds(loop.aircraft->cruiseKnots));
        plan.legs.push_back(def);
      }
      world_.flightPlans.push_back(plan);
      summary_->legs += plan.legs.size();
      // The stays at each leg's destination, from its arrival until the next
      // leg leaves.
      for (std::size_t i = 0; i < loop.legs.size(); ++i) {
        const bool last = i + 1 == loop.legs.size();
        const std::int64_t nextDeparture =
            std::int64_t{loop.legs[last ? 0 : i + 1].departure} + (last ? kSecondsPerDay : 0);
        Stay stay;
        stay.start = loop.legs[i].arrival % kSecondsPerDay;
        stay.length =
            std::min<std::int64_t>(nextDeparture + kStandLeftSeconds - loop.legs[i].arrival, kSecondsPerDay);
        stay.plan = world_.flightPlans.size() - 1;
        stay.leg = i;
        staysAt_[loop.legs[i].to->icao].push_back(stay);
      }
    }
    if (withoutId > 0) {
      diagnostics_->push_back(
          {world::Severity::Warning, firstWithoutId_,
           std::to_string(withoutId) +
               " aircraft (the first named here) would need a title and speed beyond the " +
               std::to_string(kAircraftIds) +
               " the traffic file can tell apart; their flights are left out"});
    }
    summary_->plans = world_.flightPlans.size();
    summary_->airports = world_.airports.size();
  }

  void taxiPaths() {
    for (const world::AirportDef& def : world_.airports) {
      const std::optional<RunwayInUse> runway = runwayInUse(*open_.at(def.icao));
      if (!runway) {
        summary_->airportsWithoutRunway.push_back(def.icao);
        continue;
      }
      const std::vector<Stay>& stays = staysAt_[def.icao];
      const std::size_t capacity = standCapacity(*runway);
      const std::size_t stands =
          std::min(std::max(assignStands(def.icao, stays, capacity), kFewestStands), capacity);
      for (world::TaxiPathDef& path : generateTaxiPaths(def.icao, *runway, stands)) {
        world_.taxiPaths.push_back(std::move(path));
      }
      ++summary_->airportsWithPaths;
      summary_->stands += stands;
    }
  }

  // Gives each stay the first stand free for all of it; returns the stands
  // used. When all are taken, the stand with the fewest stays is shared and
  // the airport reported.
  std::size_t assignStands(const std::string& icao, const std::vector<Stay>& stays, std::size_t capacity) {
    std::vector<std::size_t> order(stays.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return stays[a].start < stays[b].start; });
    std::vector<std::vector<const Stay*>> stands;
    std::size_t shared = 0;
    for (const std::size_t i : order) {
      const Stay& stay = stays[i];
      std::size_t chosen = stands.size();
      for (std::size_t s = 0; s < stands.size() && chosen == stands.size(); ++s) {
        const bool free = std::none_of(stands[s].begin(), stands[s].end(),
                                       [&](const Stay* other) { return overlap(stay, *other); });
        if (free) chosen = s;
      }
      if (chosen == stands.size() && stands.size() >= capacity) {
        chosen = static_cast<std::size_t>(
            std::min_element(stands.begin(), stands.end(),
                             [](const auto& a, const auto& b) { return a.size() < b.size(); }) -
            stands.begin());
        ++shared;
      }
      if (chosen == stands.size()) stands.emplace_back();
      stands[chosen].push_back(&stay);
      world_.flightPlans[stay.plan].legs[stay.leg].taxiPathNumber = static_cast<std::uint16_t>(chosen + 1);
    }
    if (shared > 0) {
      diagnostics_->push_back({world::Severity::Warning, icao,
                               std::to_string(shared) +
                                   " aircraft share a stand with another on the ground: "
                                   "the runway has room for " +
                                   std::to_string(capacity) + " stands"});
    }
    return stands.size();
  }

  world::WorldSource take() { return std::move(world_); }

 private:
  const AirportTable& table_;
  ImportSummary* summary_;
  std::vector<world::Diagnostic>* diagnostics_;
  world::WorldSource world_;
  std::map<std::string, world::ResolvedAirport> resolved_;  // by ident; stable addresses
  std::map<std::string, const OpenAirport*> open_;
  std::set<std::string> usedAirports_;
  std::map<std::pair<std::string, std::uint16_t>, std::uint16_t> aircraftIds_;
  std::string firstWithoutId_;
  std::map<std::string, std::vector<Stay>> staysAt_;  // by airport
};

}  // namespace

std::uint16_t defaultAltitudeHundreds(std::uint16_t cruiseKnots) {
  if (cruiseKnots < 200) return 60;
  if (cruiseKnots < 330) return 200;
  return 350;
}

world::WorldSource buildImportedWorld(const Timetable& timetable, const AirportTable& airports,
                                      const ImportOptions& options, ImportSummary* summary,
                                      std::vector<world::Diagnostic>* diagnostics) {
  *summary = ImportSummary{};
  summary->flightsRead = timetable.flights.size();
  WorldBuilder builder(airports, summary, diagnostics);
  const DailyLoops loops = buildDailyLoops(
      timetable,
      [&](const std::string& code, std::string* problem) { return builder.resolve(code, problem); },
      options.day, diagnostics);
  summary->day = loops.day;
  summary->busiestDay = loops.busiest;
  summary->flightsOfDay = loops.flightsOfDay;
  summary->flightsLeftOut = loops.leftOut;
  std::copy(std::begin(loops.leftOutBy), std::end(loops.leftOutBy), std::begin(summary->flightsLeftOutBy));
  summary->registrationsMade = loops.registrationsMade;
  builder.plans(loops);
  if (options.taxiPaths) builder.taxiPaths();
  return builder.take();
}

}  // namespace velmor::import
