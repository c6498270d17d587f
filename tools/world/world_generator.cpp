// A generated world source for benchmarks and soak runs, realistic enough
// that the plug-in's costs are those of real data.
//
// Model of the generated world:
// - Hubs sit in the busy regions of the world; every other airport is a spoke
//   of one hub, 60 to 700 nautical miles from it. Hub sizes fall off like a
//   power law, so one hub is much busier than the rest (the region the
//   benchmarks rebuild).
// - A plan is a closed loop flown by one aircraft: out-and-back rotations
//   between its hub and spokes (or another hub for long haul). Airliners fly
//   daily or weekly plans, light aircraft and shuttles shorter periods.
// - A leg lasts what the plug-in needs to fly it: 900 s at the departure
//   airport and the great circle at cruise speed, so the aircraft reaches its
//   pattern at the arrival time; a turnaround holds the pattern, the taxi-in,
//   the least turnaround of the aircraft's size and room for the airport
//   planner to move a departure without the day running late.
// - The timetable keeps the airport rules: each leg's departure and pattern
//   start are put where the runways they use (the lane the planner gives the
//   stay) have room, take-offs and landings spaced as the planner spaces
//   them, no two in one second at an airport. A hub full at that hour takes
//   fewer rotations.
// - Spokes have one runway; hubs parallel pairs, one landing and one taking
//   off, as many as the share of the plans they draw needs (up to four).
// - Every airport has taxi paths for the leg numbers flown to it: hubs four
//   airliner stands and a light-aircraft stand, spokes one of each.
//
// Randomness comes only from std::mt19937_64 with the given seed, turned into
// numbers by the helpers below (not by the standard distributions, whose
// results differ between standard libraries), so a seed gives the same file
// everywhere.
#include "world_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "airport/airport_layout.h"
#include "airport/airport_rules.h"
#include "flight_model/flight_constants.h"
#include "flight_model/great_circle.h"
#include "world/aircraft_size.h"

namespace velmor::world {
namespace {

constexpr double kDegreesToRadians = kPi / 180.0;
constexpr double kFeetPerDegreeLatitude = 60.0 * kFeetPerNauticalMile;

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  // Uniform in [0, 1), 53 bits.
  double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  double between(double low, double high) { return low + (high - low) * unit(); }
  // Uniform integer in [low, high].
  int integer(int low, int high) {
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<int>(engine_() % span);
  }
  bool chance(double probability) { return unit() < probability; }
  // Index drawn with the given cumulative weights (last element = total).
  std::size_t weighted(const std::vector<double>& cumulative) {
    const double x = unit() * cumulative.back();
    return static_cast<std::size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), x) -
                                    cumulative.begin());
  }

 private:
  std::mt19937_64 engine_;
};

// Regions where hubs are placed, with the first letter of their codes.
struct Region {
  char letter;
  double south, north, west, east;  // degrees
  double weight;
};
constexpr Region kRegions[] = {
    {'E', 40.0, 60.0, -9.0, 28.0, 3.0},    {'K', 27.0, 47.0, -122.0, -72.0, 3.0},
    {'R', 22.0, 43.0, 104.0, 140.0, 2.0},  {'V', 9.0, 30.0, 70.0, 90.0, 1.0},
    {'O', 21.0, 38.0, 36.0, 58.0, 1.0},    {'S', -34.0, -4.0, -72.0, -38.0, 1.0},
    {'F', -33.0, 14.0, -10.0, 38.0, 1.0},  {'Y', -37.0, -17.0, 116.0, 152.0, 0.6},
    {'C', 43.0, 54.0, -123.0, -64.0, 0.6}, {'M', 15.0, 30.0, -110.0, -87.0, 0.8},
};

enum class AircraftClass { Widebody, Narrowbody, Regional, Turboprop, Light };

struct AircraftModel {
  const char* title;
  int cruiseKnots;
  AircraftClass kind;
};
// Invented models; each is written once per livery.
constexpr AircraftModel kModels[] = {
    {"Corvin C-350 Widebody", 485, AircraftClass::Widebody},
    {"Corvin C-321 Narrowbody", 450, AircraftClass::Narrowbody},
    {"Aurel A-19 Narrowbody", 440, AircraftClass::Narrowbody},
    {"Halden H-90 Regional Jet", 420, AircraftClass::Regional},
    {"Halden H-72 Turboprop", 275, AircraftClass::Turboprop},
    {"Strix S-8 Commuter", 230, AircraftClass::Turboprop},
    {"Pica P-6 Light Twin", 165, AircraftClass::Light},
    {"Pica P-4 Light Single", 120, AircraftClass::Light},
};
constexpr int kModelCount = static_cast<int>(sizeof(kModels) / sizeof(kModels[0]));

constexpr const char* kLiveries[] = {"Velmor Blue", "Northwind", "Sunline", "Coastal"};
constexpr int kLiveryCount = static_cast<int>(sizeof(kLiveries) / sizeof(kLiveries[0]));

// Taxi path numbers: airliners arriving at a hub use stands 1-4, at a spoke
// stand 0; light aircraft use 5 everywhere (the low "a"/"d" paths).
constexpr int kHubStands = 4;
constexpr int kLightAircraftPath = 5;

// Parallel runway pairs at a hub: one for this many of the plans it draws
// (each flies a few rotations a day through it), up to the most.
constexpr double kPlansPerRunwayPair = 60.0;
constexpr int kMostRunwayPairs = 4;
constexpr int kPlansPerHub = 400;
// A timetable plan flies every day of its week, and the slots repeat every
// day: it weighs on a hub's runways as about seven benchmark plans.
constexpr int kTimetableWeight = 7;
// Across the landing direction: a pair's take-off runway lies this far to
// the right of its landing runway (room for the apron between), the next
// pair this far on.
constexpr double kPairSpacingMetres = 1000.0;
constexpr double kPairPitchMetres = 2500.0;
constexpr double kMetresPerFoot = 0.3048;

// The generator spaces movements a little wider than the planner's rules,
// for the file's time grid (a step of 10.5 s a day) and the planner's own
// buffer, and a take-off roll that starts sooner from a nearer stand.
constexpr double kGridAllowanceSeconds = 22.0;
constexpr double kStandSpreadAllowanceSeconds = 40.0;
constexpr int kLandingGapSeconds = static_cast<int>(airport::kLongestRunwayTimeSeconds +
                                                    airport::kLandingMarginSeconds + kGridAllowanceSeconds);
constexpr int kTakeOffGapSeconds =
    static_cast<int>(airport::kTakeOffSpacingSeconds + kGridAllowanceSeconds + kStandSpreadAllowanceSeconds);
// On the ground after the pattern start: the pattern to touchdown, a taxi-in
// at a large airport, then the least turnaround and room for a move.
constexpr int kTaxiInAllowanceSeconds = 600;
constexpr int kMoveRoomSeconds = 600;
// A leg waits at most this long for room at its runways.
constexpr int kLongestWaitSeconds = 45 * 60;
constexpr int kDay = 86400;

SizeClass sizeOf(AircraftClass kind) {
  switch (kind) {
    case AircraftClass::Widebody:
      return SizeClass::Widebody;
    case AircraftClass::Narrowbody:
      return SizeClass::Narrowbody;
    case AircraftClass::Light:
      return SizeClass::Light;
    default:
      return SizeClass::Regional;
  }
}

// The least time from the pattern start to the next departure.
int groundSeconds(AircraftClass kind) {
  return static_cast<int>(kTouchdownTime) + kTaxiInAllowanceSeconds + minimumTurnaroundSeconds(sizeOf(kind)) +
         kMoveRoomSeconds;
}

int onDay(int seconds) { return ((seconds % kDay) + kDay) % kDay; }

// Whether `set` holds a second x with from < x - t < to around the day.
bool within(const std::multiset<int>& set, int t, int from, int to) {
  for (const int shift : {-kDay, 0, kDay}) {
    const auto it = set.upper_bound(t + shift + from);
    if (it != set.end() && *it < t + shift + to) return true;
  }
  return false;
}

// Whether `set` holds a second within `gap` of `t` around the day.
bool near(const std::multiset<int>& set, int t, int gap) {
  for (const int shift : {-kDay, 0, kDay}) {
    const auto it = set.lower_bound(t + shift - gap + 1);
    if (it != set.end() && *it < t + shift + gap) return true;
  }
  return false;
}

struct Airport {
  std::string icao;
  double latitude, longitude;  // degrees
  int elevationMetres;
  int hub;  // index of its hub; itself for a hub
  bool isHub;
  double runwayHeading;  // radians
  double runwayFeet;
  int runwayPairs = 0;  // at a hub; a spoke's one runway takes both
};

// The seconds of the day the movements of an airport take: every lane's
// landings and take-offs, and the seconds aircraft leave stands and start
// patterns in.
struct AirportMovements {
  std::vector<std::multiset<int>> landings, takeOffs;  // by lane: pattern starts, departures
  std::multiset<int> patternSeconds, departureSeconds;
  // A runway that lands and takes off: a departure leaving between these
  // seconds after a pattern start (exclusive) would roll while that landing
  // is on the runway or in the last minute of its final.
  bool mixed = false;
  int clashFrom = 0, clashTo = 0;
};
struct Taken {
  std::multiset<int>* set;
  int second;
};

struct Leg {
  int departureSeconds, arrivalSeconds;  // from the start of the period, may exceed it
  int destination;                       // airport index
  int altitudeFeet;
  int taxiPath;
};

struct Plan {
  int id;
  std::string registration;
  int aircraft;  // aircraft id
  AircraftClass kind = AircraftClass::Narrowbody;
  // The legs it is laid out for, and the lane its first take-off was given
  // by them (-1: none yet).
  int expectedLegs = 0;
  int firstLane = -1;
  int periodHours;
  std::vector<Leg> legs;
};

GeoPoint pointOf(double latitude, double longitude) {
  return GeoPoint{latitude * kDegreesToRadians, longitude * kDegreesToRadians};
}

double distanceNauticalMiles(const Airport& a, const Airport& b) {
  return computeDistanceAndCourse(pointOf(a.latitude, a.longitude), pointOf(b.latitude, b.longitude))
      .distance;
}

// The point `distance` nautical miles from (latitude, longitude) on `course`.
void destinationPoint(double latitude, double longitude, double distance, double course, double& outLat,
                      double& outLon) {
  const GeoPoint to = pointAlongCourse(pointOf(latitude, longitude), distance, course);
  outLat = to.latitude / kDegreesToRadians;
  outLon = to.longitude / kDegreesToRadians;
}

}  // namespace

class WorldGenerator::Impl {
 public:
  Impl(int airportCount, int planCount, std::uint64_t seed, GeneratedShape shape)
      : airportCount_(airportCount), planCount_(planCount), random_(seed), shape_(shape) {}

  WorldSource generate() {
    makeAirports();
    makePlans();
    return source();
  }

 private:
  std::string uniqueCode(char first) {
    for (;;) {
      std::string code(1, first);
      for (int i = 0; i < 3; ++i) code += static_cast<char>('A' + random_.integer(0, 25));
      if (codes_.insert(code).second) return code;
    }
  }

  void makeAirports() {
    // One hub for 25 airports, and more where the plans would fill their
    // runways: a hub of four pairs lands some 400 plans' rotations a day.
    const int hubCount =
        std::max({1, (airportCount_ + 12) / 25, std::min(weightedPlans() / kPlansPerHub, airportCount_ / 4)});
    std::vector<double> regionWeights;
    for (const Region& r : kRegions)
      regionWeights.push_back((regionWeights.empty() ? 0 : regionWeights.back()) + r.weight);
    std::vector<char> hubLetter;
    for (int h = 0; h < hubCount; ++h) {
      const Region& region = kRegions[random_.weighted(regionWeights)];
      Airport hub;
      hub.latitude = random_.between(region.south, region.north);
      hub.longitude = random_.between(region.west, region.east);
      hub.icao = uniqueCode(region.letter);
      hub.elevationMetres =
          random_.integer(0, 12) == 0 ? random_.integer(500, 1700) : random_.integer(2, 180);
      hub.hub = h;
      hub.isHub = true;
      hub.runwayHeading = random_.integer(1, 36) * 10.0 * kDegreesToRadians;
      hub.runwayFeet = random_.between(9000.0, 12500.0);
      airports_.push_back(hub);
      hubLetter.push_back(region.letter);
    }
    // Hub sizes fall off as one over the square root of their rank: hub 0 is
    // the busiest, with thousands of flights around it in the large world.
    for (int h = 0; h < hubCount; ++h) {
      hubWeights_.push_back((hubWeights_.empty() ? 0.0 : hubWeights_.back()) + 1.0 / std::sqrt(h + 1.0));
    }
    // Runway pairs by the share of the plans a hub draws.
    for (int h = 0; h < hubCount; ++h) {
      const double weight = hubWeights_[static_cast<std::size_t>(h)] - (h == 0 ? 0.0 : hubWeights_[h - 1]);
      const double plans = weightedPlans() * weight / hubWeights_.back();
      airports_[static_cast<std::size_t>(h)].runwayPairs =
          std::clamp(static_cast<int>(std::ceil(plans / kPlansPerRunwayPair)), 1, kMostRunwayPairs);
    }
    spokesOfHub_.assign(static_cast<std::size_t>(hubCount), {});
    while (static_cast<int>(airports_.size()) < airportCount_) {
      const int h = static_cast<int>(random_.weighted(hubWeights_));
      const Airport& hub = airports_[static_cast<std::size_t>(h)];
      Airport spoke;
      destinationPoint(hub.latitude, hub.longitude, random_.between(60.0, 700.0),
                       random_.between(0.0, 2 * kPi), spoke.latitude, spoke.longitude);
      if (std::fabs(spoke.latitude) > 72.0) continue;
      spoke.icao = uniqueCode(hubLetter[static_cast<std::size_t>(h)]);
      spoke.elevationMetres =
          random_.integer(0, 8) == 0 ? random_.integer(400, 2200) : random_.integer(0, 350);
      spoke.hub = h;
      spoke.isHub = false;
      spoke.runwayHeading = random_.integer(1, 36) * 10.0 * kDegreesToRadians;
      spoke.runwayFeet = random_.between(4500.0, 8000.0);
      spokesOfHub_[static_cast<std::size_t>(h)].push_back(static_cast<int>(airports_.size()));
      airports_.push_back(spoke);
    }
    for (std::size_t i = 0; i < airports_.size(); ++i) {
      AirportMovements m;
      m.landings.resize(static_cast<std::size_t>(laneCount(static_cast<int>(i))));
      m.takeOffs.resize(m.landings.size());
      if (!airports_[i].isHub) mixedRunwayClash(airports_[i], m);
      movements_.push_back(std::move(m));
    }
  }

  // On a spoke's one runway, when a departure would roll during a landing:
  // from the times of the ground the planner lays out for a few stands,
  // with room for a larger one.
  static void mixedRunwayClash(const Airport& a, AirportMovements& m) {
    std::vector<airport::RunwaySurface> surfaces;
    for (const RunwayDef& r : runwaysOf(a)) {
      surfaces.push_back(
          {{r.low.ident, r.low.latitudeDegrees, r.low.longitudeDegrees, r.low.displacedThresholdFeet},
           {r.high.ident, r.high.latitudeDegrees, r.high.longitudeDegrees, r.high.displacedThresholdFeet}});
    }
    const std::optional<airport::RunwayConfiguration> c = airport::configureRunways(surfaces, std::nullopt);
    if (!c || c->runways.size() != 1) return;
    const airport::AirportLayout layout = airport::layOutAirport(a.icao, *c, {{1, 2, 3, 0}});
    if (layout.laneTimes.empty()) return;
    const airport::LaneTimes& t = layout.laneTimes.front();
    constexpr double kRoom = 30.0;
    m.mixed = true;
    // The roll [entry, lift-off] after the departure against the landing's
    // [touchdown - guard, touchdown + runway time] after the pattern start.
    m.clashFrom = static_cast<int>(
        std::floor(kTouchdownTime - airport::kFinalGuardSeconds - kGridAllowanceSeconds - kRoom - t.liftOff));
    m.clashTo = static_cast<int>(std::ceil(kTouchdownTime + airport::kLongestRunwayTimeSeconds +
                                           kGridAllowanceSeconds + kRoom - t.runwayEntry));
  }

  // The plans asked for, as they weigh on the runways.
  int weightedPlans() const {
    return planCount_ * (shape_ == GeneratedShape::kTimetables ? kTimetableWeight : 1);
  }

  // The planner's lanes at an airport: one per landing runway.
  int laneCount(int airport) const {
    const Airport& a = airports_[static_cast<std::size_t>(airport)];
    return a.isHub ? a.runwayPairs : 1;
  }

  // The same movement's times within a day: a plan of a shorter period
  // flies it at every repetition.
  static std::vector<int> repetitions(int periodHours) {
    std::vector<int> out{0};
    for (int r = periodHours * 3600; periodHours < 24 && r < kDay; r += periodHours * 3600) out.push_back(r);
    return out;
  }

  static void undo(std::vector<Taken>& taken, std::size_t mark) {
    while (taken.size() > mark) {
      taken.back().set->erase(taken.back().set->find(taken.back().second));
      taken.pop_back();
    }
  }

  // The first departure at or after `earliest`, within `wait`, at which the
  // next leg's take-off from `from` and its pattern start at `to` have room
  // on the lanes the planner gives them; taken into `taken`. Nothing when
  // there is none. The first leg's stand is that of the plan's last stay,
  // not known yet: its take-off is placed when the plan is whole.
  std::optional<int> scheduleLeg(Plan& plan, int from, int to, int earliest, int length, int wait,
                                 std::vector<Taken>& taken) {
    const std::size_t index = plan.legs.size();
    AirportMovements& departing = movements_[static_cast<std::size_t>(from)];
    AirportMovements& arriving = movements_[static_cast<std::size_t>(to)];
    std::vector<std::size_t> takeOffLanes;
    if (index == 0 && plan.expectedLegs > 0) {
      takeOffLanes.push_back(airport::laneOfStay(static_cast<std::uint32_t>(plan.id),
                                                 static_cast<std::size_t>(plan.expectedLegs - 1),
                                                 departing.takeOffs.size()));
    } else if (index != 0) {
      takeOffLanes.push_back(
          airport::laneOfStay(static_cast<std::uint32_t>(plan.id), index - 1, departing.takeOffs.size()));
    }
    const std::size_t landingLane =
        airport::laneOfStay(static_cast<std::uint32_t>(plan.id), index, arriving.landings.size());
    const std::vector<int> reps = repetitions(plan.periodHours);
    for (int dep = onPackedGrid(earliest, plan.periodHours); dep <= earliest + wait;
         dep = onPackedGrid(dep + 1, plan.periodHours)) {
      const int arr = onPackedGrid(dep + length, plan.periodHours);
      bool fits = true;
      for (std::size_t r = 0; r < reps.size() && fits; ++r) {
        const int d = onDay(dep + reps[r]), a = onDay(arr + reps[r]);
        fits = departing.departureSeconds.count(d) == 0 && arriving.patternSeconds.count(a) == 0 &&
               !near(arriving.landings[landingLane], a, kLandingGapSeconds);
        for (const std::size_t l : takeOffLanes)
          fits = fits && !near(departing.takeOffs[l], d, kTakeOffGapSeconds);
        // A runway that does both: the take-off clear of its landings, the
        // landing clear of its take-offs.
        if (departing.mixed && !takeOffLanes.empty())
          fits = fits && !within(departing.landings[0], d, -departing.clashTo, -departing.clashFrom);
        if (arriving.mixed)
          fits = fits && !within(arriving.takeOffs[0], a, arriving.clashFrom, arriving.clashTo);
      }
      if (!fits) continue;
      for (const int rep : reps) {
        const int d = onDay(dep + rep), a = onDay(arr + rep);
        for (std::multiset<int>* set : {&departing.departureSeconds, &arriving.patternSeconds}) {
          set->insert(set == &departing.departureSeconds ? d : a);
          taken.push_back({set, set == &departing.departureSeconds ? d : a});
        }
        arriving.landings[landingLane].insert(a);
        taken.push_back({&arriving.landings[landingLane], a});
        for (const std::size_t l : takeOffLanes) {
          departing.takeOffs[l].insert(d);
          taken.push_back({&departing.takeOffs[l], d});
        }
      }
      if (index == 0 && !takeOffLanes.empty()) plan.firstLane = static_cast<int>(takeOffLanes.front());
      return dep;
    }
    return std::nullopt;
  }

  // Schedules the next leg of `plan` and adds it: false when its runways
  // have no room in time.
  bool addLeg(Plan& plan, int from, int to, int earliest, int length, int wait, AircraftClass kind,
              double distance, std::vector<Taken>& taken) {
    const std::optional<int> dep = scheduleLeg(plan, from, to, earliest, length, wait, taken);
    if (!dep) return false;
    plan.legs.push_back({*dep, onPackedGrid(*dep + length, plan.periodHours), to, altitudeFor(kind, distance),
                         taxiPathFor(to, kind)});
    return true;
  }

  // The first leg's take-off, on the lane of the plan's last stay, when the
  // plan got fewer legs than it was laid out for: moved by the least that
  // has room, when the loop still closes; else left where it is for the
  // planner to move.
  void placeFirstTakeOff(Plan& plan, std::vector<Taken>& taken) {
    const int home = plan.legs.back().destination;
    AirportMovements& m = movements_[static_cast<std::size_t>(home)];
    const std::size_t lane =
        airport::laneOfStay(static_cast<std::uint32_t>(plan.id), plan.legs.size() - 1, m.takeOffs.size());
    const std::vector<int> reps = repetitions(plan.periodHours);
    if (plan.firstLane == static_cast<int>(lane)) return;
    if (plan.firstLane >= 0) {
      // Laid out for more legs than it got: its take-off was given another lane.
      std::multiset<int>& other = m.takeOffs[static_cast<std::size_t>(plan.firstLane)];
      for (const int rep : reps) {
        const int d = onDay(plan.legs.front().departureSeconds + rep);
        other.erase(other.find(d));
        for (auto it = taken.begin(); it != taken.end(); ++it) {
          if (it->set == &other && it->second == d) {
            taken.erase(it);
            break;
          }
        }
      }
    }
    const auto fits = [&](int dep) {
      for (const int rep : reps) {
        if (near(m.takeOffs[lane], onDay(dep + rep), kTakeOffGapSeconds)) return false;
      }
      return true;
    };
    int dep = plan.legs.front().departureSeconds;
    if (!fits(dep)) {
      // The nearest departure, earlier or later, that still closes the loop
      // and keeps the second leg's turnaround.
      const Leg& first = plan.legs.front();
      const int length = first.arrivalSeconds - first.departureSeconds;
      const int period = plan.periodHours * 3600;
      const int earliest = std::max({0, dep - kLongestWaitSeconds,
                                     plan.legs.back().arrivalSeconds + groundSeconds(plan.kind) - period});
      int best = -1;
      for (int t = onPackedGrid(earliest, plan.periodHours); t <= dep + kLongestWaitSeconds;
           t = onPackedGrid(t + 1, plan.periodHours)) {
        if (best >= 0 && t - dep > dep - best) break;
        const int arr = onPackedGrid(t + length, plan.periodHours);
        if (plan.legs.size() > 1 && arr + groundSeconds(plan.kind) > plan.legs[1].departureSeconds) break;
        if (t == dep || !fits(t) || !freeSeconds(plan, t, arr)) continue;
        if (best < 0 || std::abs(t - dep) < std::abs(best - dep)) best = t;
        if (t > dep) break;
      }
      if (best >= 0) {
        moveFirstLeg(plan, best, onPackedGrid(best + length, plan.periodHours), taken);
        dep = best;
      }
    }
    for (const int rep : reps) {
      m.takeOffs[lane].insert(onDay(dep + rep));
      taken.push_back({&m.takeOffs[lane], onDay(dep + rep)});
    }
  }

  // Whether the first leg's departure and pattern-start seconds are free,
  // and its landing has room, at `dep` and `arr`.
  bool freeSeconds(const Plan& plan, int dep, int arr) const {
    const Leg& first = plan.legs.front();
    const AirportMovements& from = movements_[static_cast<std::size_t>(plan.legs.back().destination)];
    const AirportMovements& to = movements_[static_cast<std::size_t>(first.destination)];
    const std::size_t lane = airport::laneOfStay(static_cast<std::uint32_t>(plan.id), 0, to.landings.size());
    for (const int rep : repetitions(plan.periodHours)) {
      if (from.departureSeconds.count(onDay(dep + rep)) != 0 ||
          to.patternSeconds.count(onDay(arr + rep)) != 0)
        return false;
      // Its own landing is still among them.
      const int own = onDay(first.arrivalSeconds + rep);
      const std::multiset<int>& landings = to.landings[lane];
      for (const int shift : {-kDay, 0, kDay}) {
        const int a = onDay(arr + rep) + shift;
        for (auto it = landings.lower_bound(a - kLandingGapSeconds + 1);
             it != landings.end() && *it < a + kLandingGapSeconds; ++it) {
          if (*it - shift != own) return false;
        }
      }
    }
    return true;
  }

  // Moves the first leg's taken seconds to `dep` and `arr`.
  void moveFirstLeg(Plan& plan, int dep, int arr, std::vector<Taken>& taken) {
    Leg& first = plan.legs.front();
    AirportMovements& from = movements_[static_cast<std::size_t>(plan.legs.back().destination)];
    AirportMovements& to = movements_[static_cast<std::size_t>(first.destination)];
    const std::size_t lane = airport::laneOfStay(static_cast<std::uint32_t>(plan.id), 0, to.landings.size());
    for (const int rep : repetitions(plan.periodHours)) {
      const std::pair<std::multiset<int>*, std::pair<int, int>> changes[] = {
          {&from.departureSeconds, {onDay(first.departureSeconds + rep), onDay(dep + rep)}},
          {&to.patternSeconds, {onDay(first.arrivalSeconds + rep), onDay(arr + rep)}},
          {&to.landings[lane], {onDay(first.arrivalSeconds + rep), onDay(arr + rep)}}};
      for (const auto& [set, change] : changes) {
        set->erase(set->find(change.first));
        set->insert(change.second);
        for (Taken& t : taken) {
          if (t.set == set && t.second == change.first) {
            t.second = change.second;
            break;
          }
        }
      }
    }
    first.departureSeconds = dep;
    first.arrivalSeconds = arr;
  }

  // Whether the plan's last stay leaves its aircraft the ground time it
  // needs before the loop starts again.
  static bool closes(const Plan& plan) {
    return !plan.legs.empty() && plan.legs.back().arrivalSeconds + groundSeconds(plan.kind) <=
                                     plan.legs.front().departureSeconds + plan.periodHours * 3600;
  }

  // A model of `kind` in a random livery: its aircraft id.
  int aircraftOf(AircraftClass kind) {
    std::vector<int> candidates;
    for (int m = 0; m < kModelCount; ++m) {
      if (kModels[m].kind == kind) candidates.push_back(m);
    }
    const int model =
        candidates[static_cast<std::size_t>(random_.integer(0, static_cast<int>(candidates.size()) - 1))];
    return model * kLiveryCount + random_.integer(0, kLiveryCount - 1) + 1;
  }
  static const AircraftModel& modelOf(int aircraftId) { return kModels[(aircraftId - 1) / kLiveryCount]; }

  std::string uniqueRegistration() {
    static constexpr const char* kPrefixes[] = {"VT-", "VH-", "ZK-", "OY-", "EI-", "N", "C-", "PH-"};
    for (;;) {
      std::string r = kPrefixes[random_.integer(0, 7)];
      while (r.size() < 7) r += static_cast<char>('A' + random_.integer(0, 25));
      if (registrations_.insert(r).second) return r;
    }
  }

  int altitudeFor(AircraftClass kind, double distance) {
    switch (kind) {
      case AircraftClass::Light:
        return random_.integer(2, 9) * 1000 + 500;
      case AircraftClass::Turboprop:
        return random_.integer(14, 25) * 1000;
      default:
        return distance < 200.0 ? random_.integer(20, 28) * 1000 : random_.integer(31, 39) * 1000;
    }
  }

  // Seconds from a leg's departure time to its arrival time as the plug-in
  // flies it: 900 s at the departure airport, then the great circle at
  // cruise speed; the arrival time is the start of the pattern. Twenty
  // seconds of margin, after the times are put on the packed grid below.
  static int legSeconds(double distance, int knots) {
    return kDeparturePhaseSeconds + static_cast<int>(std::ceil(distance / knots * 3600.0)) + 20;
  }

  // The first time at or after `seconds` that the file can hold exactly:
  // packed times count 1/8192 of the period, decoded to whole seconds.
  static int onPackedGrid(int seconds, int periodHours) {
    const std::int64_t period = periodHours * 3600LL;
    const std::int64_t cycle = seconds / period * period, within = seconds - cycle;
    for (std::int64_t f = within * 8192 / period;; ++f) {
      const std::int64_t decoded = (period * f + 4096) / 8192;
      if (decoded >= within) return static_cast<int>(cycle + decoded);
    }
  }

  // Puts every time on the packed grid, keeping each leg at least as long as
  // laid out (so the aircraft never reaches its pattern late) and each
  // departure after the arrival before it. False when the loop then no
  // longer fits its period with half an hour on the ground.
  static bool snapToPackedGrid(Plan& plan) {
    int previousArrival = -1;
    for (Leg& leg : plan.legs) {
      const int length = leg.arrivalSeconds - leg.departureSeconds;
      leg.departureSeconds =
          onPackedGrid(std::max(leg.departureSeconds, previousArrival + 1), plan.periodHours);
      leg.arrivalSeconds = onPackedGrid(leg.departureSeconds + length, plan.periodHours);
      previousArrival = leg.arrivalSeconds;
    }
    return plan.legs.empty() ||
           previousArrival + 1800 <= plan.legs.front().departureSeconds + plan.periodHours * 3600;
  }

  int taxiPathFor(int destination, AircraftClass kind) {
    if (kind == AircraftClass::Light) return kLightAircraftPath;
    return airports_[static_cast<std::size_t>(destination)].isHub ? random_.integer(1, kHubStands) : 0;
  }

  // The smallest period of the table that holds `loopSeconds`.
  static int periodFor(int loopSeconds) {
    for (int hours : {2, 4, 6, 8, 12, 24}) {
      if (loopSeconds <= hours * 3600) return hours;
    }
    return 24;
  }

  void makePlans() {
    const int hubCount = static_cast<int>(spokesOfHub_.size());
    // A world whose hubs are full gets fewer plans rather than none.
    const long attempts = 20L * planCount_ + 1000;
    for (int id = 1; static_cast<int>(plans_.size()) < planCount_ && id < attempts; ++id) {
      const int h = static_cast<int>(random_.weighted(hubWeights_));
      const std::vector<int>& spokes = spokesOfHub_[static_cast<std::size_t>(h)];
      const double roll = random_.unit();
      Plan plan;
      plan.id = id;
      plan.registration = uniqueRegistration();
      const bool timetables = shape_ == GeneratedShape::kTimetables;
      std::vector<Taken> taken;
      if (roll < (timetables ? 0.06 : 0.12) && hubCount > 1) {
        longHaul(plan, h, taken);
      } else if (!timetables && roll < 0.25 && !spokes.empty()) {
        lightOrShuttle(plan, h, spokes, taken);
      } else if (!spokes.empty()) {
        rotations(plan, h, spokes, taken);
      } else {
        continue;
      }
      if (!plan.legs.empty() && closes(plan) && snapToPackedGrid(plan)) {
        placeFirstTakeOff(plan, taken);
        plans_.push_back(std::move(plan));
      } else {
        undo(taken, 0);
      }
    }
  }

  // Daily or weekly hub-to-hub round trip on a widebody or narrowbody.
  void longHaul(Plan& plan, int hub, std::vector<Taken>& taken) {
    int other = hub;
    while (other == hub) other = static_cast<int>(random_.weighted(hubWeights_));
    const Airport& a = airports_[static_cast<std::size_t>(hub)];
    const Airport& b = airports_[static_cast<std::size_t>(other)];
    const double distance = distanceNauticalMiles(a, b);
    const AircraftClass kind = distance > 1800.0 ? AircraftClass::Widebody : AircraftClass::Narrowbody;
    plan.kind = kind;
    plan.aircraft = aircraftOf(kind);
    const int knots = modelOf(plan.aircraft).cruiseKnots;
    const int turn = groundSeconds(kind) + random_.integer(0, 3600);
    const bool fitsADay = 2 * legSeconds(distance, knots) + turn + groundSeconds(kind) + 1800 <= kDay;
    const bool weekly = random_.chance(0.35) || !fitsADay;
    plan.periodHours = weekly ? 168 : 24;
    const int out = legSeconds(distance, knots), back = out;
    if (out + turn + back + groundSeconds(kind) + 1800 > plan.periodHours * 3600) return;
    const int day = weekly ? random_.integer(0, 6) * kDay : 0;
    const int start = day + random_.integer(6 * 3600, 23 * 3600);
    plan.expectedLegs = 2;
    if (!addLeg(plan, hub, other, start, out, kLongestWaitSeconds, kind, distance, taken)) return;
    addLeg(plan, other, hub, plan.legs.back().arrivalSeconds + turn, back, kLongestWaitSeconds, kind,
           distance, taken);
    if (plan.legs.size() != 2) plan.legs.clear();
  }

  // A light aircraft or a commuter shuttle on a short period.
  void lightOrShuttle(Plan& plan, int hub, const std::vector<int>& spokes, std::vector<Taken>& taken) {
    const AircraftClass kind = random_.chance(0.6) ? AircraftClass::Light : AircraftClass::Turboprop;
    plan.kind = kind;
    plan.aircraft = aircraftOf(kind);
    const int knots = modelOf(plan.aircraft).cruiseKnots;
    // The nearest of a few spokes keeps the loop short.
    int spoke = spokes[static_cast<std::size_t>(random_.integer(0, static_cast<int>(spokes.size()) - 1))];
    for (int tries = 0; tries < 3; ++tries) {
      const int other =
          spokes[static_cast<std::size_t>(random_.integer(0, static_cast<int>(spokes.size()) - 1))];
      if (distanceNauticalMiles(airports_[static_cast<std::size_t>(hub)],
                                airports_[static_cast<std::size_t>(other)]) <
          distanceNauticalMiles(airports_[static_cast<std::size_t>(hub)],
                                airports_[static_cast<std::size_t>(spoke)])) {
        spoke = other;
      }
    }
    const double distance = distanceNauticalMiles(airports_[static_cast<std::size_t>(hub)],
                                                  airports_[static_cast<std::size_t>(spoke)]);
    const int out = legSeconds(distance, knots), back = out;
    const int ground = groundSeconds(kind);
    const int turnOut = ground + random_.integer(0, 1500), turnHome = ground + random_.integer(0, 3600);
    // Room for each leg to wait for its runways, within the period.
    const int wait = 600;
    const int loop = out + turnOut + back + turnHome + 2 * wait;
    plan.periodHours = periodFor(loop);
    if (loop > plan.periodHours * 3600) return;
    const int slack = plan.periodHours * 3600 - loop;
    const int start = random_.integer(0, slack);
    plan.expectedLegs = 2;
    if (!addLeg(plan, hub, spoke, start, out, wait, kind, distance, taken)) return;
    addLeg(plan, spoke, hub, plan.legs.back().arrivalSeconds + turnOut, back, wait, kind, distance, taken);
    if (plan.legs.size() != 2) plan.legs.clear();
  }

  // An airliner's day (or week) of out-and-back rotations from its hub.
  void rotations(Plan& plan, int hub, const std::vector<int>& spokes, std::vector<Taken>& taken) {
    const double roll = random_.unit();
    const AircraftClass kind = roll < 0.5 ? AircraftClass::Narrowbody
                                          : (roll < 0.8 ? AircraftClass::Regional : AircraftClass::Turboprop);
    plan.kind = kind;
    plan.aircraft = aircraftOf(kind);
    const int knots = modelOf(plan.aircraft).cruiseKnots;
    const int ground = groundSeconds(kind);
    // Airline timetables: nine plans in ten a week of every day's rotations,
    // each leg given some minutes more than its flight needs.
    const bool timetables = shape_ == GeneratedShape::kTimetables;
    const bool weekly = random_.chance(timetables ? 0.93 : 0.15);
    plan.periodHours = weekly ? 168 : 24;
    const int rotationCount = timetables ? random_.integer(2, 3) : random_.integer(1, 4);
    const int dayCount = weekly ? (timetables ? 7 : random_.integer(1, 3)) : 1;
    plan.expectedLegs = 2 * rotationCount * dayCount;
    for (int dayIndex = 0; dayIndex < dayCount; ++dayIndex) {
      const int day = weekly ? (timetables ? dayIndex : dayIndex * 2 + random_.integer(0, 1)) * kDay : 0;
      // The first departure 05:30-09:00, after the day before's last stay.
      int t = day + random_.integer(5 * 3600 + 1800, 9 * 3600);
      if (!plan.legs.empty()) t = std::max(t, plan.legs.back().arrivalSeconds + ground);
      // The day's last arrival home stays before 23:30.
      const int lastHome = day + 23 * 3600 + 1800;
      for (int r = 0; r < rotationCount; ++r) {
        const int spoke =
            spokes[static_cast<std::size_t>(random_.integer(0, static_cast<int>(spokes.size()) - 1))];
        const double distance = distanceNauticalMiles(airports_[static_cast<std::size_t>(hub)],
                                                      airports_[static_cast<std::size_t>(spoke)]);
        const int slack = timetables ? random_.integer(1, 4) * 300 : 0;
        const int out = legSeconds(distance, knots) + slack, back = out;
        const int turnOut = ground + random_.integer(0, 1500);
        const int turnHome = ground + random_.integer(0, 3600);
        if (t + out + turnOut + back > lastHome) break;
        const std::size_t mark = taken.size();
        // A day's first departure waits as long as the day allows: a busy
        // hub's morning pushes it later rather than leaving the day empty.
        const int wait = r == 0 ? std::max(kLongestWaitSeconds, lastHome - (out + turnOut + back) - t)
                                : kLongestWaitSeconds;
        if (!addLeg(plan, hub, spoke, t, out, wait, kind, distance, taken)) break;
        if (!addLeg(plan, spoke, hub, plan.legs.back().arrivalSeconds + turnOut, back, kLongestWaitSeconds,
                    kind, distance, taken) ||
            plan.legs.back().arrivalSeconds > lastHome) {
          // No way home in time: the day ends before this rotation.
          if (plan.legs.back().destination == hub) plan.legs.pop_back();
          plan.legs.pop_back();
          undo(taken, mark);
          break;
        }
        t = plan.legs.back().arrivalSeconds + turnHome;
      }
    }
  }

  // Degrees to seven decimals (about a centimetre), for a readable source.
  static double rounded(double degrees) { return std::round(degrees * 1e7) / 1e7; }

  // A point `east` and `north` feet from the airport's reference point.
  static TaxiPointDef offsetPoint(const Airport& a, double east, double north) {
    return {
        rounded(a.latitude + north / kFeetPerDegreeLatitude),
        rounded(a.longitude + east / (kFeetPerDegreeLatitude * std::cos(a.latitude * kDegreesToRadians)))};
  }

  // Arrival and departure paths for one stand, laid out from the runway:
  // `x` along the landing direction, `y` to its right, in feet.
  static void addTaxiPaths(std::vector<TaxiPathDef>& paths, const Airport& a, int number, char arrivalLetter,
                           double standOffset) {
    const double h = a.runwayHeading, half = a.runwayFeet / 2.0;
    auto at = [&](double x, double y) {
      return offsetPoint(a, x * std::sin(h) + y * std::cos(h), x * std::cos(h) - y * std::sin(h));
    };
    constexpr std::uint16_t kTaxi = 0, kRunwayExit = 2, kLineUp = 22, kTakeOffRoll = 30;
    const double taxiway = 600.0, apron = 1400.0;
    // Arrival: touchdown 1000 ft past the threshold, roll-out, exit to the
    // parallel taxiway, taxi back to the stand.
    TaxiPathDef arrival;
    arrival.airport = a.icao;
    arrival.letter = arrivalLetter;
    arrival.number = static_cast<std::uint16_t>(number);
    arrival.origin = at(-half + 1000.0, 0.0);
    arrival.segments = {{at(half * 0.45, 0.0), kTaxi, 0, {}, {}},
                        {at(half * 0.45 + 300.0, taxiway), kRunwayExit, 0, {}, {}},
                        {at(standOffset, taxiway), kTaxi, 0, {}, {}},
                        {at(standOffset, apron), kTaxi, 0, {}, {}}};
    paths.push_back(arrival);
    // Departure: from the stand to the taxiway, down to the threshold, line
    // up and take-off roll.
    TaxiPathDef departure;
    departure.airport = a.icao;
    departure.letter = arrivalLetter == 'A' ? 'D' : 'd';
    departure.number = static_cast<std::uint16_t>(number);
    departure.origin = at(standOffset, apron);
    departure.segments = {{at(standOffset, taxiway), kTaxi, 0, {}, {}},
                          {at(-half + 200.0, taxiway), kTaxi, 0, {}, {}},
                          {at(-half, 0.0), kLineUp, 0, {}, {}},
                          {at(-half + a.runwayFeet * 0.6, 0.0), kTakeOffRoll, 0, {}, {}}};
    paths.push_back(departure);
  }

  // The airport's runways for the planner: a spoke's one, through the
  // reference point; at a hub parallel pairs, the first landing runway the
  // spoke's, each pair's take-off runway to its right and somewhat shorter
  // (the planner lands on the longest of a pair and takes off from the
  // other), the next pair further right.
  static std::vector<RunwayDef> runwaysOf(const Airport& a) {
    const int count = a.isHub ? 2 * a.runwayPairs : 1;
    const auto ident = [count](double radians, int index, bool reverse) {
      int n = static_cast<int>(std::lround(radians / kDegreesToRadians / 10.0)) % 36;
      if (n <= 0) n += 36;
      std::string out = (n < 10 ? "0" : "") + std::to_string(n);
      // Left to right seen from the low end; the other end sees them mirrored.
      if (count > 1) out += "LR"[reverse ? (index % 2 == 0 ? 1 : 0) : index % 2];
      if (count > 2) out += std::to_string(reverse ? count / 2 - index / 2 : index / 2 + 1);
      return out;
    };
    std::vector<RunwayDef> out;
    const double h = a.runwayHeading;
    for (int i = 0; i < count; ++i) {
      const int pair = i / 2;
      const double right = (pair * kPairPitchMetres + (i % 2) * kPairSpacingMetres) / kMetresPerFoot;
      const double half = (a.runwayFeet - pair * 700.0 - (i % 2) * 300.0) / 2.0;
      // Along the heading and to its right, in feet east and north.
      const auto at = [&](double along) {
        return offsetPoint(a, along * std::sin(h) + right * std::cos(h),
                           along * std::cos(h) - right * std::sin(h));
      };
      const TaxiPointDef low = at(-half), high = at(half);
      out.push_back({{ident(h, i, false), low.latitudeDegrees, low.longitudeDegrees, 0.0},
                     {ident(h + kPi, i, true), high.latitudeDegrees, high.longitudeDegrees, 0.0}});
    }
    return out;
  }

  WorldSource source() const {
    WorldSource out;
    for (const Airport& a : airports_) {
      AirportDef def;
      def.icao = a.icao;
      def.latitudeDegrees = rounded(a.latitude);
      def.longitudeDegrees = rounded(a.longitude);
      def.elevationMetres = a.elevationMetres;
      def.runways = runwaysOf(a);
      out.airports.push_back(def);
    }
    for (int m = 0; m < kModelCount; ++m) {
      for (int l = 0; l < kLiveryCount; ++l) {
        out.aircraft.push_back({static_cast<std::uint16_t>(m * kLiveryCount + l + 1),
                                std::string(kModels[m].title) + " " + kLiveries[l],
                                static_cast<std::uint16_t>(kModels[m].cruiseKnots), sizeOf(kModels[m].kind),
                                std::nullopt});
      }
    }
    for (const Plan& p : plans_) {
      FlightPlanDef plan;
      plan.id = static_cast<std::uint32_t>(p.id);
      plan.registration = p.registration;
      plan.aircraftId = static_cast<std::uint16_t>(p.aircraft);
      plan.periodHours = static_cast<std::uint32_t>(p.periodHours);
      const int period = p.periodHours * 3600;
      for (const Leg& leg : p.legs) {
        LegDef def;
        def.departureSeconds = leg.departureSeconds % period;
        def.arrivalSeconds = leg.arrivalSeconds % period;
        def.destination = airports_[static_cast<std::size_t>(leg.destination)].icao;
        def.altitudeHundreds = static_cast<std::uint16_t>(leg.altitudeFeet / 100);
        def.taxiPathNumber = static_cast<std::uint16_t>(leg.taxiPath);
        plan.legs.push_back(def);
      }
      out.flightPlans.push_back(plan);
    }
    for (const Airport& a : airports_) {
      if (a.isHub) {
        for (int stand = 1; stand <= kHubStands; ++stand) {
          addTaxiPaths(out.taxiPaths, a, stand, 'A', -a.runwayFeet * 0.3 + stand * 350.0);
        }
      } else {
        addTaxiPaths(out.taxiPaths, a, 0, 'A', 0.0);
      }
      addTaxiPaths(out.taxiPaths, a, kLightAircraftPath, 'a', -a.runwayFeet * 0.35);
    }
    return out;
  }

  int airportCount_;
  int planCount_;
  Random random_;
  GeneratedShape shape_;
  std::vector<Airport> airports_;
  std::vector<double> hubWeights_;  // cumulative
  std::vector<std::vector<int>> spokesOfHub_;
  std::vector<Plan> plans_;
  std::vector<AirportMovements> movements_;  // by airport
  std::unordered_set<std::string> codes_;
  std::unordered_set<std::string> registrations_;
};

WorldGenerator::WorldGenerator(int airportCount, int planCount, std::uint64_t seed, GeneratedShape shape)
    : impl_(std::make_unique<Impl>(airportCount, planCount, seed, shape)) {}
WorldGenerator::~WorldGenerator() = default;

WorldSource WorldGenerator::generate() { return impl_->generate(); }

}  // namespace velmor::world
