#include "planned_airports.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>

#include "airport/airport_layout.h"
#include "airport/airport_rules.h"
#include "airport/runway_configuration.h"
#include "airport/stand_plan.h"
#include "flight_model/flight_constants.h"
#include "flight_model/record_units.h"
#include "world/flight_track.h"
#include "world/leg_timing.h"
#include "world/plan_threads.h"
#include "world/resolved_world.h"
#include "world/schedule_time.h"
#include "world/stand_assignment.h"
#include "world/world_compiler.h"

namespace velmor::planning {
namespace {

// Stands laid out at an airport however few aircraft use it, so that a
// world edited by hand has numbers to give more legs.
constexpr std::size_t kFewestStands = 4;
// Layouts tried before the stands of the last are taken as they are.
constexpr int kLayoutRounds = 3;
// Times the bands of an airport's ground are added to in one layout.
constexpr int kBandRounds = 4;
// Runways of one airport are numbered this far apart in the slots.
constexpr int kRunwaysPerAirport = 64;

// Which of a lane's stands a departure is timed from.
enum class DepartureStand { kFirst, kQuickest, kSlowest };

struct PlannedAirport {
  std::string icao;
  airport::RunwayConfiguration configuration;
  airport::AirportLayout layout;
  std::vector<airport::StandsBySize> stands;  // by lane
  // A stand's paths of each lane, as compiled: the flown route of a flight
  // is the same from and to every stand of a lane.
  std::vector<world::ResolvedPath> laneArrival, laneDeparture;
  // Of each lane, the departure paths of the stands with the shortest and
  // the longest taxi-out: the climb-out, and so the arrival, starts sooner
  // or later by the stand.
  std::vector<world::ResolvedPath> laneQuickest, laneSlowest;
};

std::vector<airport::RunwaySurface> surfacesOf(const world::AirportDef& airport) {
  std::vector<airport::RunwaySurface> out;
  for (const world::RunwayDef& r : airport.runways) {
    out.push_back(
        {{r.low.ident, r.low.latitudeDegrees, r.low.longitudeDegrees, r.low.displacedThresholdFeet},
         {r.high.ident, r.high.latitudeDegrees, r.high.longitudeDegrees, r.high.displacedThresholdFeet}});
  }
  return out;
}

class Planner {
 public:
  Planner(world::WorldSource* world, const AirportPlanOptions& options, AirportPlanSummary* summary,
          std::vector<world::Diagnostic>* diagnostics)
      : world_(*world), summary_(summary), moveLines_(options.moveLines) {
    std::set<std::string> withPaths;
    for (const world::TaxiPathDef& path : world_.taxiPaths)
      withPaths.insert(world::normaliseIcao(path.airport));
    for (std::size_t i = 0; i < world_.airports.size(); ++i) {
      const world::AirportDef& def = world_.airports[i];
      indexOf_.emplace(world::normaliseIcao(def.icao), static_cast<int>(i));
      resolved_.push_back(world::resolveAirport(def));
      std::optional<airport::RunwayConfiguration> c;
      const bool byHand = !def.landingRunways.empty() || !def.takeOffRunways.empty();
      if (withPaths.count(world::normaliseIcao(def.icao)) != 0) {
        // Its own paths are kept as they are.
      } else if (byHand) {
        std::string problem;
        c = airport::configuredByHand(surfacesOf(def), def.landingRunways, def.takeOffRunways, &problem);
        if (!c) {
          diagnostics->push_back({world::Severity::Warning, "airports[" + std::to_string(i) + "]",
                                  problem + "; the runways are chosen as for any airport"});
        }
      }
      if (!c && withPaths.count(world::normaliseIcao(def.icao)) == 0)
        c = airport::configureRunways(surfacesOf(def), options.windDegrees);
      if (!c) {
        if (withPaths.count(world::normaliseIcao(def.icao)) == 0)
          summary_->airportsWithoutRunway.push_back(def.icao);
        planned_.emplace_back();
        continue;
      }
      PlannedAirport p;
      p.icao = def.icao;
      p.configuration = *c;
      p.layout.lanes = airport::lanesOf(*c);
      p.stands.assign(p.layout.lanes.size(), airport::StandsBySize{});
      planned_.push_back(p);
    }
    // The paths of airports that keep their own, as the compiler resolves
    // them and the plug-in finds them (the first of a code, letter and
    // number), and the stands it gives "auto" legs there.
    for (const world::TaxiPathDef& path : world_.taxiPaths) {
      const bool arrival = path.letter == 'A' || path.letter == 'a';
      if (!arrival && path.letter != 'D' && path.letter != 'd') continue;
      ownPaths_.emplace(std::make_tuple(path.airport.substr(0, 4), path.number, arrival),
                        world::resolvePath(path));
    }
    ownStands_ = world::standsOfSource(world_);
    for (const world::AircraftDef& a : world_.aircraft) {
      sizeOf_[a.id] = a.size.value_or(world::sizeClassForCruise(a.cruiseKnots));
      knotsOf_[a.id] = a.cruiseKnots;
    }
    // The slots are planned on the times the compiler will write, packed
    // to the file's grid; a leg that does not move keeps the timetable's
    // own text.
    for (const world::FlightPlanDef& plan : world_.flightPlans) {
      const auto [at, fresh] = original_.try_emplace(plan.id);
      if (!fresh) continue;  // an id seen before keeps its first plan's times
      std::vector<std::pair<double, double>>& times = at->second;
      times.reserve(plan.legs.size());
      for (const world::LegDef& leg : plan.legs) times.emplace_back(leg.departureSeconds, leg.arrivalSeconds);
    }
    for (world::FlightPlanDef& plan : world_.flightPlans) {
      const auto code = world::periodCodeOfHours(plan.periodHours).value_or(6);
      for (world::LegDef& leg : plan.legs) {
        leg.departureSeconds = decodePackedTime(world::packScheduleTime(leg.departureSeconds, code));
        if (!leg.arrivalAuto)
          leg.arrivalSeconds = decodePackedTime(world::packScheduleTime(leg.arrivalSeconds, code));
      }
    }
    given_ = world_.flightPlans;
  }

  void run() {
    // Stands for the timetable as given, then for it as mended, until the
    // layout the slots were planned on has room for every stay.
    countStands();
    for (int round = 0; round < kLayoutRounds; ++round) {
      layOut();
      world_.flightPlans = given_;
      mend();
      if (!summary_->slots.loopsNotClosing.empty()) {
        // Cut back, then mended again without the legs that went.
        closeLoops();
        world_.flightPlans = given_;
        mend();
        if (!summary_->slots.loopsNotClosing.empty()) closeLoops();
      }
      if (!countStands()) break;
    }
    // A plan with a flight no slot was found for goes whole: its airports
    // have no room for it.
    if (!notFittedIds_.empty()) {
      std::vector<world::FlightPlanDef> kept;
      for (world::FlightPlanDef& plan : world_.flightPlans) {
        if (notFittedIds_.count(plan.id) == 0) {
          kept.push_back(std::move(plan));
        } else {
          summary_->legsDropped += plan.legs.size();
          ++summary_->plansLeftOut;
        }
      }
      world_.flightPlans = std::move(kept);
    }
    const std::set<std::pair<std::uint32_t, std::size_t>>& moved = movedLegs_;
    for (world::FlightPlanDef& plan : world_.flightPlans) {
      const auto it = original_.find(plan.id);
      if (it == original_.end()) continue;
      for (std::size_t j = 0; j < plan.legs.size() && j < it->second.size(); ++j) {
        if (moved.count({plan.id, j}) != 0) continue;
        plan.legs[j].departureSeconds = it->second[j].first;
        plan.legs[j].arrivalSeconds = it->second[j].second;
      }
    }
    for (PlannedAirport& p : planned_) {
      if (p.layout.lanes.empty()) continue;
      for (world::TaxiPathDef& path : p.layout.paths) world_.taxiPaths.push_back(std::move(path));
      ++summary_->airportsWithPaths;
      summary_->stands += p.layout.stands.size();
      summary_->runwaysInUse += p.configuration.runways.size();
    }
    for (world::FlightPlanDef& plan : world_.flightPlans) {
      for (world::LegDef& leg : plan.legs) {
        const PlannedAirport* to = at(leg.destination);
        if (to == nullptr || to->layout.lanes.empty()) continue;
        leg.taxiPathAuto = true;
        leg.taxiPathNumber = 0;
      }
    }
  }

 private:
  const PlannedAirport* at(const std::string& icao) const {
    const auto it = indexOf_.find(world::normaliseIcao(icao));
    return it == indexOf_.end() ? nullptr : &planned_[static_cast<std::size_t>(it->second)];
  }
  int indexAt(const std::string& icao) const {
    // Most codes are written as they are kept: found without a copy.
    auto it = indexOf_.find(icao);
    if (it == indexOf_.end()) it = indexOf_.find(world::normaliseIcao(icao));
    return it == indexOf_.end() ? -1 : it->second;
  }

  double periodOf(const world::FlightPlanDef& plan) const { return plan.periodHours * 3600.0; }

  // The flown route of leg `j` (its departure time aside), or none where
  // an airport or the aircraft's speed is missing.
  const FlownRoute* flownRouteOf(const world::FlightPlanDef& given, std::size_t j,
                                 DepartureStand stand) const {
    const std::size_t before = j == 0 ? given.legs.size() - 1 : j - 1;
    const int from = indexAt(given.legs[before].destination);
    const int to = indexAt(given.legs[j].destination);
    const auto knots = knotsOf_.find(given.aircraftId);
    if (from < 0 || to < 0 || knots == knotsOf_.end()) return nullptr;
    const world::ResolvedPath* out = pathOf(given, before, false, stand);
    const world::ResolvedPath* in = pathOf(given, j, true);
    const auto key = std::make_tuple(from, to, out, in, given.legs[j].altitudeHundreds, knots->second);
    auto route = routes_.find(key);
    if (route == routes_.end()) {
      // Its length does not depend on when it is flown.
      route = routes_
                  .emplace(key, world::flownRouteOf(resolved_[static_cast<std::size_t>(from)],
                                                    resolved_[static_cast<std::size_t>(to)], out, in,
                                                    given.legs[j].altitudeHundreds,
                                                    knotsToFeetPerSecond(knots->second), 0, 0))
                  .first;
    }
    return &route->second;
  }

  // The pattern start of leg `j` leaving at `t` (forward time line), from
  // the stand of its lane the paths are compiled from (or the one with the
  // quickest or slowest taxi-out, by `stand`).
  double arrivalOf(const world::FlightPlanDef& given, std::size_t j, double t,
                   DepartureStand stand = DepartureStand::kFirst) const {
    // The slots ask for one departure's arrival several times over (whether
    // it is allowed, whether it fits, and then to take it): the last kept.
    LastArrival& last = lastArrival_[static_cast<std::size_t>(stand)];
    if (last.plan == &given && last.leg == j && last.departure == t) return last.arrival;
    last = {&given, j, t, workOutArrival(given, j, t, stand)};
    return last.arrival;
  }

  double workOutArrival(const world::FlightPlanDef& given, std::size_t j, double t,
                        DepartureStand stand) const {
    const double period = periodOf(given);
    const world::LegDef& leg = given.legs[j];
    if (!leg.arrivalAuto) {
      // Moved with its departure, then packed as the compiler packs it.
      double flight = leg.arrivalSeconds - leg.departureSeconds;
      if (flight < 0.0) flight += period;
      const double a = t + flight;
      const double k = std::floor(a / period);
      const auto code = world::periodCodeOfHours(given.periodHours).value_or(6);
      const double packed = decodePackedTime(world::packScheduleTime(a - k * period, code));
      return k * period + packed + (packed + period / 2.0 < a - k * period ? period : 0.0);
    }
    const double k = std::floor(t / period);
    const double within = t - k * period;
    const auto code = world::periodCodeOfHours(given.periodHours).value_or(6);
    if (world_.flightProfile == FlightProfile::kFlown) {
      // The slots ask for the same legs again and again: their routes kept
      // by leg, found without the airports' and paths' look-ups.
      const LegKey key{&given, j, stand};
      auto found = legRoutes_.find(key);
      if (found == legRoutes_.end()) found = legRoutes_.emplace(key, flownRouteOf(given, j, stand)).first;
      if (found->second != nullptr) {
        const auto seconds = static_cast<std::uint32_t>(std::llround(within));
        const std::optional<world::LegArrival> arrival =
            world::earliestFlownArrival(seconds, *found->second, code);
        if (!arrival) return t + kEnRouteDelaySeconds;
        double a = k * period + arrival->seconds;
        while (a < t) a += period;
        return a;
      }
    }
    const int from = indexAt(given.legs[j == 0 ? given.legs.size() - 1 : j - 1].destination);
    const int to = indexAt(leg.destination);
    const auto knots = knotsOf_.find(given.aircraftId);
    std::optional<world::LegArrival> arrival;
    if (from >= 0 && to >= 0 && knots != knotsOf_.end()) {
      const auto seconds = static_cast<std::uint32_t>(std::llround(within));
      // The written profile: the flown one has its route above.
      arrival = world::earliestArrival(seconds, resolved_[static_cast<std::size_t>(from)].point,
                                       resolved_[static_cast<std::size_t>(to)].point, knots->second, code);
    }
    if (!arrival) return t + kEnRouteDelaySeconds;
    double a = k * period + arrival->seconds;
    while (a < t) a += period;
    return a;
  }

  static double departureAtOrAfter(double t, double period) {
    const double k = std::floor(t / period);
    const double within = t - k * period;
    const auto p = static_cast<std::uint32_t>(period);
    const std::int64_t index = world::ceilPacked(static_cast<std::int64_t>(std::ceil(within)), p);
    return k * period + static_cast<double>(world::decodeUnrolled(index, p));
  }

  // The stays of every plan at its legs' destinations, by airport and
  // lane and size; true when some lane needs more stands than it has.
  // Only those of the airports `only` marks when it is given.
  bool countStands(const std::vector<bool>* only = nullptr) {
    forgetRoutes();
    std::map<std::tuple<std::size_t, std::size_t, int>, std::vector<airport::StandStay>> stays;
    for (const world::FlightPlanDef& plan : world_.flightPlans) {
      const double period = periodOf(plan);
      const int size = static_cast<int>(sizeOf_[plan.aircraftId]);
      for (std::size_t j = 0; j < plan.legs.size(); ++j) {
        const int to = indexAt(plan.legs[j].destination);
        if (to < 0 || planned_[static_cast<std::size_t>(to)].layout.lanes.empty()) continue;
        if (only != nullptr && !(*only)[static_cast<std::size_t>(to)]) continue;
        const PlannedAirport& p = planned_[static_cast<std::size_t>(to)];
        const std::size_t lane = airport::laneOfStay(plan.id, j, p.layout.lanes.size());
        const double arrival = arrivalOf(plan, j, plan.legs[j].departureSeconds);
        double next = plan.legs[(j + 1) % plan.legs.size()].departureSeconds;
        while (next < arrival) next += period;
        stays[{static_cast<std::size_t>(to), lane, size}].push_back(
            airport::stayOf(arrival + kTouchdownTime, next + airport::kStandLeavingSeconds, period));
      }
    }
    // The stands each list needs, worked out side by side.
    std::vector<const decltype(stays)::value_type*> lists;
    for (const auto& entry : stays) lists.push_back(&entry);
    std::vector<std::size_t> neededOf(lists.size());
    world::forEachPlan(
        lists.size(),
        [&](std::size_t i) { neededOf[i] = airport::planStands(lists[i]->second, 0).coloursNeeded; },
        std::function<void(std::size_t, std::size_t)>{});
    bool grew = false;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      const auto [to, lane, size] = lists[i]->first;
      const std::size_t needed = neededOf[i];
      const auto margin = static_cast<std::size_t>(
          std::max(1.0, std::ceil(airport::kStandMarginShare * static_cast<double>(needed))));
      std::size_t& have = planned_[to].stands[lane][static_cast<std::size_t>(size)];
      if (needed + margin > have) {
        grew = grew || have != 0;
        have = needed + margin;
      }
    }
    // Every lane has a stand, so that the compiler finds it; and every
    // airport a few.
    for (std::size_t i = 0; i < planned_.size(); ++i) {
      if (only != nullptr && !(*only)[i]) continue;
      PlannedAirport& p = planned_[i];
      std::size_t total = 0;
      for (airport::StandsBySize& lane : p.stands) {
        std::size_t n = 0;
        for (const std::size_t c : lane) n += c;
        if (n == 0) lane[static_cast<std::size_t>(world::SizeClass::Narrowbody)] = 1;
        total += std::max<std::size_t>(n, 1);
      }
      if (!p.stands.empty() && total < kFewestStands)
        p.stands.front()[static_cast<std::size_t>(world::SizeClass::Narrowbody)] += kFewestStands - total;
    }
    return grew;
  }

  void layOut() {
    // The routes were worked out on the paths of the layout before.
    routes_.clear();
    forgetRoutes();
    // Each airport's ground is its own: laid out side by side.
    world::forEachPlan(
        planned_.size(), [this](std::size_t i) { layOutOne(&planned_[i]); },
        std::function<void(std::size_t, std::size_t)>{});
    // Bands enough that no departure is slowed more than the most: the
    // stays at the airports that want more counted again over their lanes,
    // and their grounds laid out again.
    for (int round = 0; round < kBandRounds; ++round) {
      std::vector<bool> more(planned_.size(), false);
      bool any = false;
      for (std::size_t i = 0; i < planned_.size(); ++i) {
        PlannedAirport& p = planned_[i];
        if (p.layout.lanes.empty()) continue;
        const std::size_t bands = airport::bandsWanted(p.layout);
        if (bands <= p.layout.bands) continue;
        p.layout.lanes = airport::lanesOf(p.configuration, bands);
        p.stands.assign(p.layout.lanes.size(), airport::StandsBySize{});
        more[i] = any = true;
      }
      if (!any) break;
      countStands(&more);
      world::forEachPlan(
          planned_.size(),
          [this, &more](std::size_t i) {
            if (more[i]) layOutOne(&planned_[i]);
          },
          std::function<void(std::size_t, std::size_t)>{});
      // The routes counted by were worked out on the paths laid out before.
      routes_.clear();
      forgetRoutes();
    }
  }

  static void layOutOne(PlannedAirport* airport) {
    PlannedAirport& p = *airport;
    if (p.layout.lanes.empty()) return;
    p.layout = airport::layOutAirport(p.icao, p.configuration, p.stands);
    p.laneArrival.assign(p.layout.lanes.size(), {});
    p.laneDeparture.assign(p.layout.lanes.size(), {});
    p.laneQuickest.assign(p.layout.lanes.size(), {});
    p.laneSlowest.assign(p.layout.lanes.size(), {});
    std::vector<bool> seen(p.layout.lanes.size(), false);
    std::map<std::uint16_t, std::size_t> laneOfNumber;
    for (const airport::LaidOutStand& stand : p.layout.stands) laneOfNumber.emplace(stand.number, stand.lane);
    for (const airport::LaidOutStand& stand : p.layout.stands) {
      if (seen[stand.lane]) continue;
      seen[stand.lane] = true;
      for (const world::TaxiPathDef& path : p.layout.paths) {
        if (path.number != stand.number) continue;
        const bool arrival = path.letter == 'A' || path.letter == 'a';
        (arrival ? p.laneArrival : p.laneDeparture)[stand.lane] = world::resolvePath(path);
      }
    }
    for (const world::TaxiPathDef& path : p.layout.paths) {
      if (path.letter == 'A' || path.letter == 'a') continue;
      const auto lane = laneOfNumber.find(path.number);
      if (lane == laneOfNumber.end()) continue;
      const airport::LaneTimes& times = p.layout.laneTimes[lane->second];
      if (path.number == times.quickestStand) p.laneQuickest[lane->second] = world::resolvePath(path);
      if (path.number == times.slowestStand) p.laneSlowest[lane->second] = world::resolvePath(path);
    }
  }

  // The paths a leg lands on at `icao`, or leaves from there by, as the
  // compiler will give them: a stand of its lane at a planned airport, else
  // its own number's at an airport with paths of its own.
  const world::ResolvedPath* pathOf(const world::FlightPlanDef& plan, std::size_t leg, bool arrival,
                                    DepartureStand stand = DepartureStand::kFirst) const {
    const int index = indexAt(plan.legs[leg].destination);
    if (index < 0) return nullptr;
    const PlannedAirport& p = planned_[static_cast<std::size_t>(index)];
    if (!p.layout.lanes.empty()) {
      const std::size_t lane = airport::laneOfStay(plan.id, leg, p.layout.lanes.size());
      const std::vector<world::ResolvedPath>& paths = arrival                              ? p.laneArrival
                                                      : stand == DepartureStand::kQuickest ? p.laneQuickest
                                                      : stand == DepartureStand::kSlowest  ? p.laneSlowest
                                                                                           : p.laneDeparture;
      // Before the first layout there are none yet.
      if (lane >= paths.size() || paths[lane].nodes.empty())
        return arrival || stand == DepartureStand::kFirst ? nullptr : pathOf(plan, leg, false);
      return &paths[lane];
    }
    std::uint16_t number = plan.legs[leg].taxiPathNumber;
    const std::string icao = world::normaliseIcao(plan.legs[leg].destination);
    // The compiler looks the path up by the code the airport is written
    // with, the legs' may differ in case.
    const std::string written = world_.airports[static_cast<std::size_t>(index)].icao.substr(0, 4);
    if (plan.legs[leg].taxiPathAuto) {
      // A stand of the lane the compiler will give it: all give one route.
      const auto stands = ownStands_.find(icao);
      if (stands == ownStands_.end() || stands->second.lanes == 0) return nullptr;
      const std::size_t lane = airport::laneOfStay(plan.id, leg, stands->second.lanes);
      for (const world::SourceStand& stand : stands->second.stands) {
        if (stand.lane == lane) {
          number = stand.number;
          break;
        }
      }
    }
    const auto it = ownPaths_.find(std::make_tuple(written, number, arrival));
    return it == ownPaths_.end() ? nullptr : &it->second;
  }

  // The climb-out of a leg leaving airport `from` on departure path `path`
  // for `to` at `altitudeHundreds`, lifting off `liftOff` seconds after its
  // departure.
  std::shared_ptr<const airport::AirTrack> climbOutOf(int from, int to, const world::ResolvedPath& path,
                                                      std::uint16_t altitudeHundreds, double liftOff) {
    if (path.nodes.empty()) return nullptr;
    const bool flown = world_.flightProfile == FlightProfile::kFlown;
    const world::ResolvedAirport& airport = resolved_[static_cast<std::size_t>(from)];
    const double elevation = static_cast<float>(static_cast<double>(airport.elevationMetres) * kFeetPerMetre -
                                                kElevationCorrectionFeet);
    const world::ResolvedNode& last = path.nodes.back();
    const airport::ClimbOutStart start =
        airport::climbOutOf({last.endLatitude, last.endLongitude, 0.0}, last.heading, path.letter, elevation,
                            flown, resolved_[static_cast<std::size_t>(to)].point,
                            static_cast<double>(static_cast<std::int32_t>(altitudeHundreds) * 100), liftOff);
    // One track for every leg that flies it, kept over the layouts: the
    // runways stay, and climb-outs that never reach their ceiling share one.
    const auto key =
        std::make_tuple(start.liftOff.latitude, start.liftOff.longitude, start.headingRadians,
                        start.turns ? start.target.latitude : 0.0, start.turns ? start.target.longitude : 0.0,
                        start.rateFeetPerSecond, start.ceilingFeet, start.seconds);
    const auto found = climbOuts_.find(key);
    if (found != climbOuts_.end()) return found->second;
    auto track = std::make_shared<const airport::AirTrack>(start, airport.point, &world::offsetOnEllipsoid);
    climbOuts_.emplace(key, track);
    return track;
  }

  // The pattern onto arrival path `path` at airport `to`: one for all its
  // arrivals.
  std::shared_ptr<const airport::AirTrack> patternOf(int to, const world::ResolvedPath& path) {
    if (path.nodes.empty()) return nullptr;
    const auto key = std::make_tuple(path.originLatitude, path.originLongitude, path.nodes.front().heading);
    auto found = patterns_.find(key);
    if (found != patterns_.end()) return found->second;
    const world::ResolvedAirport& airport = resolved_[static_cast<std::size_t>(to)];
    const auto base = static_cast<float>(static_cast<double>(airport.elevationMetres) * kFeetPerMetre -
                                         kElevationCorrectionFeet);
    const airport::PatternStart start{{path.originLatitude, path.originLongitude, 0.0},
                                      path.nodes.front().heading,
                                      base,
                                      world_.flightProfile == FlightProfile::kFlown};
    auto track = std::make_shared<const airport::AirTrack>(start, airport.point, &world::offsetOnEllipsoid);
    patterns_.emplace(key, track);
    return track;
  }

  void mend() {
    forgetRoutes();
    std::vector<airport::SlotPlan> plans;
    plans.reserve(world_.flightPlans.size());
    for (const world::FlightPlanDef& plan : world_.flightPlans) {
      airport::SlotPlan s;
      s.legs.reserve(plan.legs.size());
      s.periodSeconds = periodOf(plan);
      s.turnaroundSeconds = world::minimumTurnaroundSeconds(sizeOf_[plan.aircraftId]);
      s.gridSeconds = s.periodSeconds / static_cast<double>(world::kPackedSteps);
      for (std::size_t j = 0; j < plan.legs.size(); ++j) {
        const world::LegDef& leg = plan.legs[j];
        const std::size_t before = j == 0 ? plan.legs.size() - 1 : j - 1;
        airport::SlotLeg l;
        l.departure = leg.departureSeconds;
        l.fromAirport = indexAt(plan.legs[before].destination);
        l.toAirport = indexAt(leg.destination);
        if (l.fromAirport >= 0) {
          const PlannedAirport& from = planned_[static_cast<std::size_t>(l.fromAirport)];
          if (!from.layout.lanes.empty()) {
            const std::size_t lane = airport::laneOfStay(plan.id, before, from.layout.lanes.size());
            const airport::LaneTimes& times = from.layout.laneTimes[lane];
            l.takeOffRunway =
                l.fromAirport * kRunwaysPerAirport + static_cast<int>(from.layout.lanes[lane].takeOff);
            l.runwayEntry = times.runwayEntry;
            l.takeOffRoll = times.takeOffRoll;
            l.takeOffRollSpread = times.takeOffRollSpread;
            l.liftOff = times.liftOff;
            if (l.toAirport >= 0 && lane < from.laneDeparture.size())
              l.climbOut = climbOutOf(l.fromAirport, l.toAirport, from.laneDeparture[lane],
                                      leg.altitudeHundreds, times.liftOff);
          }
        }
        if (l.toAirport >= 0) {
          const PlannedAirport& to = planned_[static_cast<std::size_t>(l.toAirport)];
          if (!to.layout.lanes.empty()) {
            const std::size_t lane = airport::laneOfStay(plan.id, j, to.layout.lanes.size());
            const airport::LaneTimes& times = to.layout.laneTimes[lane];
            l.landingRunway =
                l.toAirport * kRunwaysPerAirport + static_cast<int>(to.layout.lanes[lane].landing);
            l.runwayTime = times.runwayTime;
            l.taxiInEnd = times.taxiInEnd;
            if (lane < to.laneArrival.size()) l.pattern = patternOf(l.toAirport, to.laneArrival[lane]);
          }
        }
        s.legs.push_back(l);
      }
      // The legs on one forward time line from the first departure.
      for (std::size_t j = 1; j < s.legs.size(); ++j) {
        while (s.legs[j].departure < s.legs[j - 1].departure) s.legs[j].departure += s.periodSeconds;
      }
      const world::FlightPlanDef* given = &plan;
      s.arrivalOf = [this, given](std::size_t leg, double t) { return arrivalOf(*given, leg, t); };
      // The compiler times an arrival from the stand it gives the aircraft,
      // any of its lane's: every second it may come to is kept for it.
      s.patternStartsOf = [this, given](std::size_t leg, double t) {
        const double a = arrivalOf(*given, leg, t, DepartureStand::kQuickest);
        const double b = arrivalOf(*given, leg, t, DepartureStand::kSlowest);
        return std::make_pair(std::min(a, b), std::max(a, b));
      };
      const double period = s.periodSeconds;
      s.departureAtOrAfter = [period](double t) { return departureAtOrAfter(t, period); };
      // A move never makes a flight land across the end of the period when
      // it did not: a window wrapping the period's end with that arrival in
      // it only flies the aircraft through unless its next leg comes back.
      std::vector<bool> crossedGiven;
      for (std::size_t j = 0; j < s.legs.size(); ++j) {
        const double d = s.legs[j].departure;
        crossedGiven.push_back(std::floor(arrivalOf(plan, j, d) / period) != std::floor(d / period));
      }
      s.allowed = [this, given, period, crossedGiven](std::size_t leg, double t) {
        return crossedGiven[leg] || std::floor(arrivalOf(*given, leg, t) / period) == std::floor(t / period);
      };
      plans.push_back(std::move(s));
    }
    summary_->slots = airport::mendSlots(&plans);
    summary_->notFitted.clear();
    notFittedIds_.clear();
    for (const auto& [p, leg] : summary_->slots.notFitted) {
      summary_->notFitted.push_back(world_.flightPlans[p].registration + " leg " + std::to_string(leg + 1));
      notFittedIds_.insert(world_.flightPlans[p].id);
    }
    slotPlans_ = std::move(plans);
    for (LastArrival& last : lastArrival_) last = {};
    // The mended departures, and arrivals given by the timetable moved with them.
    summary_->moves.clear();
    summary_->worst.clear();
    movedLegs_.clear();
    for (const airport::SlotMove& m : summary_->slots.moves)
      movedLegs_.insert({world_.flightPlans[m.plan].id, m.leg});
    for (const airport::SlotMove& m : summary_->slots.moves) {
      world::FlightPlanDef& plan = world_.flightPlans[m.plan];
      world::LegDef& leg = plan.legs[m.leg];
      const double period = periodOf(plan);
      const double shift = m.to - m.from;
      leg.departureSeconds = std::fmod(leg.departureSeconds + shift, period);
      if (!leg.arrivalAuto) leg.arrivalSeconds = std::fmod(leg.arrivalSeconds + shift, period);
      const bool worst = m.plan == summary_->slots.worstPlan && m.leg == summary_->slots.worstLeg;
      if (!moveLines_ && !worst) continue;
      const std::string& from = plan.legs[m.leg == 0 ? plan.legs.size() - 1 : m.leg - 1].destination;
      const std::string line = plan.registration + " leg " + std::to_string(m.leg + 1) + " " + from + "-" +
                               leg.destination + " " +
                               world::formatScheduleTime(std::fmod(m.from, period), plan.periodHours) +
                               " -> " + world::formatScheduleTime(leg.departureSeconds, plan.periodHours) +
                               " (" + airport::slotRuleName(m.rule) + ")";
      if (moveLines_) summary_->moves.push_back(line);
      if (worst) summary_->worst = line;
    }
  }

  // A day that, mended, runs into the next day's first flight is cut back
  // to its longest start that ends at home in time; a day with none goes.
  void closeLoops() {
    std::vector<bool> drop(world_.flightPlans.size(), false);
    for (const std::size_t p : summary_->slots.loopsNotClosing) {
      world::FlightPlanDef& plan = world_.flightPlans[p];
      const airport::SlotPlan& slots = slotPlans_[p];
      const std::string& home = plan.legs.back().destination;
      const double firstAgain = slots.legs.front().departure + slots.periodSeconds;
      std::size_t keep = 0;
      for (std::size_t k = plan.legs.size(); k-- > 1;) {
        if (plan.legs[k - 1].destination != home) continue;
        const double ready = slots.arrivalOf(k - 1, slots.legs[k - 1].departure) + kTouchdownTime +
                             slots.legs[k - 1].taxiInEnd + slots.turnaroundSeconds;
        if (ready <= firstAgain) {
          keep = k;
          break;
        }
      }
      const std::size_t dropped = plan.legs.size() - keep;
      summary_->legsDropped += dropped;
      dropped_.push_back(
          plan.registration + ": " + std::to_string(dropped) + " of its " + std::to_string(plan.legs.size()) +
          " legs left out" + (keep == 0 ? " (the whole day)" : "") +
          ": moved to keep the slots and turnarounds, its day ran into the next day's first flight");
      if (keep == 0) {
        drop[p] = true;
      } else {
        plan.legs.resize(keep);
        given_[p].legs.resize(keep);
      }
    }
    std::vector<world::FlightPlanDef> kept;
    std::vector<world::FlightPlanDef> keptGiven;
    for (std::size_t p = 0; p < world_.flightPlans.size(); ++p) {
      if (drop[p]) continue;
      kept.push_back(std::move(world_.flightPlans[p]));
      keptGiven.push_back(std::move(given_[p]));
    }
    world_.flightPlans = std::move(kept);
    given_ = std::move(keptGiven);
    summary_->slots.loopsNotClosing.clear();
    forgetRoutes();
  }

 public:
  const std::vector<std::string>& dropped() const { return dropped_; }

 private:
  std::vector<airport::SlotPlan> slotPlans_;
  std::vector<std::string> dropped_;
  world::WorldSource& world_;
  AirportPlanSummary* summary_;
  bool moveLines_;
  std::map<std::string, int> indexOf_;
  std::vector<world::ResolvedAirport> resolved_;
  std::vector<PlannedAirport> planned_;  // by airport index
  std::map<std::uint16_t, world::SizeClass> sizeOf_;
  std::map<std::uint16_t, std::uint16_t> knotsOf_;
  std::vector<world::FlightPlanDef> given_;
  // The timetable's own times of each plan's legs (departure, arrival), by
  // plan id: kept by the legs that do not move.
  std::unordered_map<std::uint32_t, std::vector<std::pair<double, double>>> original_;
  std::set<std::pair<std::uint32_t, std::size_t>> movedLegs_;  // plan id, leg
  std::set<std::uint32_t> notFittedIds_;
  // The world's own paths, by the airport's code as written (four
  // characters at most), number and arrival or departure.
  std::map<std::tuple<std::string, std::uint16_t, bool>, world::ResolvedPath> ownPaths_;
  std::map<std::string, world::SourceStands> ownStands_;
  // Flown routes by plan (as it stands while they are asked for), leg and stand.
  struct LegKey {
    const world::FlightPlanDef* plan;
    std::size_t leg;
    DepartureStand stand;
    bool operator==(const LegKey& o) const { return plan == o.plan && leg == o.leg && stand == o.stand; }
  };
  struct LegKeyHash {
    std::size_t operator()(const LegKey& k) const {
      return std::hash<const void*>()(k.plan) ^ (k.leg * 0x9e3779b97f4a7c15ULL) ^
             (static_cast<std::size_t>(k.stand) << 1);
    }
  };
  mutable std::unordered_map<LegKey, const FlownRoute*, LegKeyHash> legRoutes_;
  // Climb-outs by where and how they begin, patterns by their touchdown
  // points and landing directions (the airports' elevations and the
  // profile are the world's).
  std::map<std::tuple<double, double, double, double, double, double, double, double>,
           std::shared_ptr<const airport::AirTrack>>
      climbOuts_;
  std::map<std::tuple<double, double, double>, std::shared_ptr<const airport::AirTrack>> patterns_;
  struct LastArrival {
    const world::FlightPlanDef* plan = nullptr;
    std::size_t leg = 0;
    double departure = 0.0;
    double arrival = 0.0;
  };
  mutable LastArrival lastArrival_[3];  // by DepartureStand
  // Worked out on the plans as they stood: asked for again after a change.
  void forgetRoutes() {
    legRoutes_.clear();
    for (LastArrival& last : lastArrival_) last = {};
  }
  // Flown routes by airports, paths, cruise altitude and speed.
  mutable std::map<std::tuple<int, int, const world::ResolvedPath*, const world::ResolvedPath*, std::uint16_t,
                              std::uint16_t>,
                   FlownRoute>
      routes_;
};

}  // namespace

void planAirports(world::WorldSource* world, const AirportPlanOptions& options, AirportPlanSummary* summary,
                  std::vector<world::Diagnostic>* diagnostics) {
  *summary = AirportPlanSummary{};
  Planner planner(world, options, summary, diagnostics);
  planner.run();
  for (const std::string& line : planner.dropped()) {
    const std::size_t colon = line.find(": ");
    diagnostics->push_back({world::Severity::Warning, line.substr(0, colon), line.substr(colon + 2)});
  }
  for (const std::string& line : summary->notFitted) {
    diagnostics->push_back(
        {world::Severity::Warning, line,
         "no slot within 4 hours of its departure at its airports' runways: its plan is left out"});
  }
}

}  // namespace velmor::planning
