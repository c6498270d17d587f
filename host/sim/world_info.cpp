/*
 * Loads airports, flight plans and taxi paths from the two compiled database files and uses them
 * to find an airport by code and to explain why a flight was out of sight. readWorldInfo runs one
 * reader for each file that exists; each walks the linked records it gets and copies them into the
 * strings and vectors of WorldInfo, in degrees and seconds. Reader statuses are stored, not acted
 * on, so callers have to look at them. explainOutOfSight later joins the plans to the taxi paths
 * through the destination code.
 */
#include "world_info.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/airport_index.h"
#include "data/angles.h"
#include "data/file_header.h"
#include "data/taxi_path_file.h"
#include "data/traffic_file.h"
#include "flight_model/record_units.h"

namespace velmor::sim {
namespace {

// A code that fills its field has no closing zero, so the length is capped: four letters in a
// field of 4 give all four, a shorter code ends at its zero.
std::string codeText(const char* code, std::size_t most) { return std::string(code, strnlen(code, most)); }

// No record pointer may leave this function, since `storage` ends with it; what is kept is copied.
// The lists start as null, so a reader that delivers nothing leaves `world` without entries.
void readTraffic(const std::filesystem::path& path, WorldInfo& world) {
  AirportRecord* airports = nullptr;
  AircraftTypeRecord* aircraft = nullptr;
  FlightPlanRecord* plans = nullptr;
  TileSchedule* tiles = nullptr;
  RecordArena storage;
  ReadReport report;
  world.trafficStatus = readTrafficFile(path.string().c_str(), storage,
                                        TrafficLists{&airports, &aircraft, &plans, &tiles}, &report);
  for (const AirportRecord* a = airports; a; a = a->next) {
    const GeoPoint point = airportPoint(*a);
    world.airports.push_back({codeText(a->icao, 4), point.latitude * kDegreesPerRadian,
                              point.longitude * kDegreesPerRadian, elevationFeet(*a)});
  }
  for (const FlightPlanRecord* p = plans; p; p = p->next) {
    WorldPlan plan;
    plan.registration = codeText(p->registration, 8);
    // Codes from 8 up do not index the table and count as 24 hours, 86400 s.
    plan.periodSeconds = (p->periodCode < 8 ? RepeatPeriodHours[p->periodCode] : 24) * 3600u;
    for (const FlightLeg* leg = p->legs; leg != p->legs + p->legCount; ++leg) {
      plan.legs.push_back(
          {leg->departureTime, leg->arrivalTime, codeText(leg->destinationIcao, 4), leg->number});
    }
    world.plans.push_back(plan);
  }
}

void readTaxiPathList(const std::filesystem::path& path, WorldInfo& world) {
  TaxiPath* paths = nullptr;
  RecordArena storage;
  ReadReport report;
  // The reader's progress lines are of no use here; keep them off the output.
  std::FILE* sink = std::tmpfile();
  // Without a temporary file the lines go to stderr, which must not be closed; hence the test of
  // `sink` afterwards.
  world.taxiPathStatus =
      readTaxiPathFile(path.string().c_str(), storage, &paths, &report, sink ? sink : stderr);
  if (sink) std::fclose(sink);
  for (const TaxiPath* p = paths; p; p = p->next) {
    WorldTaxiPath taxi;
    taxi.icao = codeText(p->icao, 4);
    taxi.number = p->number;
    taxi.letter = p->letter;
    // The file's values are 3600 to the degree: 162000 becomes 45. The origin comes first and each
    // node adds its end, so a path without nodes has exactly one point, which explainOutOfSight
    // relies on.
    taxi.points.emplace_back(p->originLatitude / 3600.0, p->originLongitude / 3600.0);
    for (const TaxiPathNode* node = p->nodes; node; node = node->next) {
      taxi.points.emplace_back(node->endLatitude / 3600.0, node->endLongitude / 3600.0);
    }
    for (auto& point : taxi.points) {
      // Brings longitudes into -180 to 180: 190 becomes -170.
      point.second = std::remainder(point.second, 360.0);
    }
    world.taxiPaths.push_back(taxi);
  }
}

bool isArrivalLetter(char letter) { return letter == 'A' || letter == 'a'; }
bool isDepartureLetter(char letter) { return letter == 'D' || letter == 'd'; }

// `value` moved into [from, from + period).
std::uint32_t periodAfter(std::uint32_t value, std::uint32_t from, std::uint32_t period) {
  // Adds one period at most, so `value` must not lie further than that below `from`. In a day of
  // 86400 s, 3600 seen from 82800 becomes 90000.
  return value < from ? value + period : value;
}

}  // namespace

// Returns the first match, or null. The pointer leads into `airports` and is lost when that vector
// changes or the WorldInfo ends.
const WorldAirport* WorldInfo::airport(const std::string& icao) const {
  // Any case, as the compiler matches the codes of legs.
  const auto same = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // The casts matter: toupper is undefined for a negative char.
      if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  };
  for (const WorldAirport& a : airports) {
    if (same(a.icao, icao)) return &a;
  }
  return nullptr;
}

WorldInfo readWorldInfo(const std::filesystem::path& worldDir) {
  WorldInfo world;
  const auto traffic = worldDir / "database" / "traffic.bgl";
  const auto taxi = worldDir / "database" / "taxipark.bgl";
  // With an error code the test returns false instead of throwing, so a path that cannot be
  // examined is treated like a missing file.
  std::error_code ignored;
  if (std::filesystem::is_regular_file(traffic, ignored)) {
    readTraffic(traffic, world);
  } else {
    world.trafficStatus = kReadNotOpened;
  }
  if (std::filesystem::is_regular_file(taxi, ignored)) {
    readTaxiPathList(taxi, world);
  } else {
    world.taxiPathStatus = kReadNotOpened;
  }
  return world;
}

std::optional<OutOfSightCause> explainOutOfSight(const WorldInfo& world, const std::string& registration,
                                                 double clockSeconds) {
  for (const WorldPlan& plan : world.plans) {
    if (plan.registration != registration || plan.legs.empty() || plan.periodSeconds == 0) continue;
    // The clock has no day of the week: a weekly plan is seen on its first day.
    const auto clock = static_cast<std::uint32_t>(std::floor(clockSeconds));
    const std::uint32_t period = plan.periodSeconds;
    // A plan shorter than a day repeats within it: with a period of 14400 s, clock 50000 becomes
    // 6800.
    const std::uint32_t t = period >= 86400u ? clock : clock % period;
    // The leg whose arrival the flight is standing after: from its arrival to
    // 900 s after the next leg leaves (the departure phase).
    for (std::size_t i = 0; i < plan.legs.size(); ++i) {
      const WorldLeg& leg = plan.legs[i];
      // The last leg is followed by the first, and a single leg by itself.
      const WorldLeg& next = plan.legs[(i + 1) % plan.legs.size()];
      const std::uint32_t arrival = leg.arrivalSeconds;
      const std::uint32_t departure = periodAfter(next.departureSeconds, arrival, period);
      const std::uint32_t now = periodAfter(t, arrival, period);
      // Arrival 82800 and next departure 3600 in a daily plan put the departure at 90000. Clock
      // 1800 becomes 88200, still waiting, so an arrival path is named; 4000 becomes 90400, within
      // the 900 s, so a departure path; 5000 becomes 91400 and the leg is passed over.
      if (now > departure + 900u) continue;
      OutOfSightCause cause;
      cause.airport = leg.destination;
      cause.number = leg.number;
      cause.arrival = now < departure;
      std::string have;
      bool emptyMatch = false;
      for (const WorldTaxiPath& path : world.taxiPaths) {
        if (path.icao != leg.destination) continue;
        const bool kindMatches =
            cause.arrival ? isArrivalLetter(path.letter) : isDepartureLetter(path.letter);
        if (!kindMatches) continue;
        // Tells a path that exists with only its origin from one that is absent. `have` collects
        // all paths of the wanted kind at the airport, whatever their number.
        if (path.number == leg.number && path.points.size() < 2) emptyMatch = true;
        if (!have.empty()) have += ", ";
        have += std::string(1, path.letter) + std::to_string(path.number);
      }
      const char* kind = cause.arrival ? "arrival" : "departure";
      const char* letters = cause.arrival ? "A/a" : "D/d";
      // Reads, for example, "no arrival path ABCD 3 (A/a); the airport has A1, a2".
      cause.explanation = std::string(emptyMatch ? "the " : "no ") + kind + " path " + leg.destination + " " +
                          std::to_string(leg.number) + " (" + letters + ")" +
                          (emptyMatch ? " has no nodes" : "") + "; the airport has " +
                          (have.empty() ? std::string("none") : have);
      return cause;
    }
  }
  return std::nullopt;
}

}  // namespace velmor::sim
