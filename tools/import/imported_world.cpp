/*
 * Turns a timetable into a world source in a fixed order of steps. While the daily loops are
 * formed, the builder resolves their airport codes; the loops then become flight plans, which add
 * aircraft entries and airports the first time they are needed. Airport planning runs on that
 * finished world and may cut or remove plans, so the written legs are counted only afterwards, and
 * the world is moved out last. The builder's maps link the steps: ident to table entry, title and
 * speed to aircraft id, plan id to the legs of other days.
 */
#include "imported_world.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "world/world_compiler.h"

namespace velmor::import {
namespace {

constexpr std::size_t kIcaoCharacters = 4;
constexpr std::uint32_t kDailyPeriodHours = 24;
// Aircraft ids 0 to 65534: the file's type identifier 65535 becomes a
// record type id of 0, which no plan names.
constexpr std::size_t kAircraftIds = 65535;

class WorldBuilder {
 public:
  WorldBuilder(const AirportTable& airports, ImportSummary* summary,
               std::vector<world::Diagnostic>* diagnostics)
      : table_(airports), summary_(summary), diagnostics_(diagnostics) {}

  // The code may be an ident or an IATA code, but the result is kept by ident, so "FRA" and "EDDF"
  // give the same pointer. It also fills open_, which airport() reads with at(): an airport that
  // never came through here would throw there.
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
    // Size and span are not part of the key: the first aircraft with a title and speed sets them
    // for every later one that shares the entry.
    const auto key = std::make_pair(aircraft.title, aircraft.cruiseKnots);
    const auto it = aircraftIds_.find(key);
    if (it != aircraftIds_.end()) return it->second;
    // Checked before the cast below: the last id given is 65534, when 65534 entries exist. The id
    // is also the entry's index in world_.aircraft.
    if (world_.aircraft.size() >= kAircraftIds) return std::nullopt;
    const auto id = static_cast<std::uint16_t>(world_.aircraft.size());
    aircraftIds_.emplace(key, id);
    world_.aircraft.push_back({id, aircraft.title, aircraft.cruiseKnots, aircraft.size, aircraft.spanFeet});
    if (aircraft.titleIsTypeCode) summary_->typeCodeTitles.push_back(aircraft.title);
    return id;
  }

  void airport(const world::ResolvedAirport* airport) {
    if (!usedAirports_.insert(airport->icao).second) return;
    world::AirportDef def = airportDefOf(*open_.at(airport->icao));
    // airportDefOf leaves the runways empty, so they are copied here, once for each airport that a
    // written plan uses.
    for (const Runway& r : open_.at(airport->icao)->runways) {
      def.runways.push_back(
          {{r.low.ident, r.low.latitudeDegrees, r.low.longitudeDegrees, r.low.displacedThresholdFeet},
           {r.high.ident, r.high.latitudeDegrees, r.high.longitudeDegrees, r.high.displacedThresholdFeet}});
    }
    world_.airports.push_back(def);
  }

  void plans(const DailyLoops& loops) {
    std::uint32_t id = 1;
    std::size_t withoutId = 0;
    for (const DailyLoop& loop : loops.loops) {
      const std::optional<std::uint16_t> aircraft = aircraftId(*loop.aircraft);
      if (!aircraft) {
        if (withoutId++ == 0) firstWithoutId_ = loop.aircraft->where;
        // Only flights of the chosen day count as left out; legs borrowed from other days were
        // never part of that total.
        for (const LoopLeg& leg : loop.legs) summary_->flightsLeftOut += leg.otherDay ? 0 : 1;
        continue;
      }
      world::FlightPlanDef plan;
      plan.id = id++;
      plan.registration = loop.registration;
      plan.aircraftId = *aircraft;
      plan.periodHours = kDailyPeriodHours;
      for (const LoopLeg& leg : loop.legs) {
        // Reached only for loops that got an aircraft id, so a loop left out brings no airports
        // into the world.
        airport(leg.from);
        airport(leg.to);
        world::LegDef def;
        def.departureSeconds = leg.flight->departureSeconds;
        def.arrivalAuto = !leg.arrivalGiven;
        // arrivalGiven must mean that the flight has arrivalSeconds, since the optional is read
        // without a test.
        if (leg.arrivalGiven) def.arrivalSeconds = *leg.flight->arrivalSeconds;
        def.destination = leg.to->icao;
        def.altitudeHundreds =
            leg.flight->altitudeHundreds.value_or(defaultAltitudeHundreds(loop.aircraft->cruiseKnots));
        // Taken before the push below, so the size is the index this leg is about to get.
        if (leg.otherDay) otherDayLegs_[plan.id].push_back(plan.legs.size());
        plan.legs.push_back(def);
      }
      world_.flightPlans.push_back(plan);
      summary_->legs += plan.legs.size();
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

  // The airports' runways, slots and stands: planning/planned_airports.h.
  void planAirports(const planning::AirportPlanOptions& options) {
    planning::planAirports(&world_, options, &summary_->planned, diagnostics_);
    summary_->airportsWithPaths = summary_->planned.airportsWithPaths;
    summary_->stands = summary_->planned.stands;
    summary_->airportsWithoutRunway = summary_->planned.airportsWithoutRunway;
    // plans() counted the legs before planning, so those dropped are subtracted; plans are counted
    // afresh because whole ones may be gone.
    summary_->legs -= summary_->planned.legsDropped;
    summary_->plans = world_.flightPlans.size();
  }

  // The legs written of the day's flights and of other days'. The planner
  // keeps each plan whole, cut back to its first legs, or not at all.
  void countWritten() {
    // The stored indices still fit because plans are only shortened from the end. With other-day
    // legs at 2 and 3 and a plan cut from 4 legs to 3, only index 2 is below the size: one
    // other-day leg and two of the day. Looking up by plan id keeps this right when whole plans
    // are removed.
    summary_->dayFlightsWritten = 0;
    summary_->otherDaysWritten = 0;
    for (const world::FlightPlanDef& plan : world_.flightPlans) {
      std::size_t others = 0;
      const auto it = otherDayLegs_.find(plan.id);
      if (it != otherDayLegs_.end()) {
        for (const std::size_t j : it->second) others += j < plan.legs.size() ? 1 : 0;
      }
      summary_->otherDaysWritten += others;
      summary_->dayFlightsWritten += plan.legs.size() - others;
    }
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
  std::map<std::uint32_t, std::vector<std::size_t>> otherDayLegs_;  // by plan id: legs of other days
};

}  // namespace

// In hundreds of feet, with each limit belonging to the faster group: 199 knots gives 6,000 ft,
// 200 gives 20,000 ft and 330 gives 35,000 ft.
std::uint16_t defaultAltitudeHundreds(std::uint16_t cruiseKnots) {
  if (cruiseKnots < 200) return 60;
  if (cruiseKnots < 330) return 200;
  return 350;
}

namespace {

// `release` is called once the timetable's flights are in the plans, before
// the airports are planned.
world::WorldSource build(const Timetable& timetable, const AirportTable& airports,
                         const ImportOptions& options, ImportSummary* summary,
                         std::vector<world::Diagnostic>* diagnostics, const std::function<void()>& release) {
  *summary = ImportSummary{};
  summary->flightsRead = timetable.flights.size();
  WorldBuilder builder(airports, summary, diagnostics);
  {
    // The block destroys the loops before release() may empty the timetable whose flights they
    // were built from. What later steps need has been copied into the world by then.
    const DailyLoops loops = buildDailyLoops(
        timetable,
        [&](const std::string& code, std::string* problem) { return builder.resolve(code, problem); },
        options.day, diagnostics, options.otherDays);
    summary->day = loops.day;
    summary->busiestDay = loops.busiest;
    summary->flightsOfDay = loops.flightsOfDay;
    summary->flightsLeftOut = loops.leftOut;
    std::copy(std::begin(loops.leftOutBy), std::end(loops.leftOutBy), std::begin(summary->flightsLeftOutBy));
    summary->registrationsMade = loops.registrationsMade;
    summary->otherDays = loops.otherDays;
    builder.plans(loops);
  }
  release();
  // Without taxi paths the departures stay as the timetable has them, and the planning part of the
  // summary keeps its defaults.
  if (options.taxiPaths) builder.planAirports(options.airports);
  builder.countWritten();
  return builder.take();
}

}  // namespace

world::WorldSource buildImportedWorld(const Timetable& timetable, const AirportTable& airports,
                                      const ImportOptions& options, ImportSummary* summary,
                                      std::vector<world::Diagnostic>* diagnostics) {
  // The caller keeps this timetable, so there is nothing to release.
  return build(timetable, airports, options, summary, diagnostics, [] {});
}

world::WorldSource buildImportedWorld(Timetable&& timetable, const AirportTable& airports,
                                      const ImportOptions& options, ImportSummary* summary,
                                      std::vector<world::Diagnostic>* diagnostics) {
  // The named parameter binds to build's const reference, so nothing is moved at the call. The
  // assignment in the lambda is what gives up the contents, and build must not read the timetable
  // after it.
  return build(timetable, airports, options, summary, diagnostics, [&timetable] { timetable = Timetable{}; });
}

}  // namespace velmor::import
