/*
 * Copies the linked record lists of a read database into plain vectors and finds airports, paths
 * and plans in them. resolveDatabase fills the vectors in list order and ends with buildLookups,
 * whose maps hold positions in those vectors. A find trusts its map only while the list still has
 * the length it was indexed at, and otherwise walks the list; both ways give the first match in
 * list order. Only the length is compared, so after a key is edited in place buildLookups must run
 * again.
 */
#include "resolved_world.h"

#include <cctype>
#include <cstring>

#include "data/airport_index.h"
#include "data/traffic_file.h"

namespace velmor::world {

std::string normaliseIcao(const std::string& icao) {
  std::string code = icao.substr(0, 4);
  // toupper is defined only for unsigned char values and EOF, so a negative char has to be cast
  // first. "egllx" comes out as "EGLL"; a shorter code keeps its length.
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return code;
}

namespace {

bool isArrivalLetter(char letter) { return letter == 'A' || letter == 'a'; }
bool isDepartureLetter(char letter) { return letter == 'D' || letter == 'd'; }

}  // namespace

void ResolvedWorld::buildLookups() {
  airportIndex_.clear();
  pathIndex_.clear();
  planIndex_.clear();
  // emplace leaves an existing entry alone, so the first of equal codes wins, as it does in the
  // walk.
  for (std::size_t i = 0; i < airports.size(); ++i) airportIndex_.emplace(normaliseIcao(airports[i].icao), i);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const ResolvedPath& path = paths[i];
    if (!isArrivalLetter(path.letter) && !isDepartureLetter(path.letter)) continue;
    // 'A' and 'a' fall on one key, so of two such paths with the same code and number only the
    // earlier is entered.
    pathIndex_.emplace(PathKey{path.icao.substr(0, 4), path.number, isArrivalLetter(path.letter)}, i);
  }
  for (std::size_t i = 0; i < plans.size(); ++i) planIndex_.emplace(plans[i].id, i);
  indexedAirports_ = airports.size();
  indexedPaths_ = paths.size();
  indexedPlans_ = plans.size();
}

// The pointer leads into the vector and is good only until the list grows or is reassigned; the
// same holds for the other finds.
const ResolvedAirport* ResolvedWorld::findAirport(const std::string& icao) const {
  const std::string key = normaliseIcao(icao);
  if (indexedAirports_ == airports.size() && indexedAirports_ > 0) {
    const auto found = airportIndex_.find(key);
    return found == airportIndex_.end() ? nullptr : &airports[found->second];
  }
  for (const ResolvedAirport& airport : airports) {
    if (normaliseIcao(airport.icao) == key) return &airport;
  }
  return nullptr;
}

const ResolvedPath* ResolvedWorld::findPath(const std::string& icao, std::uint16_t number,
                                            bool arrival) const {
  // The sequences compare at most 4 characters, case-sensitively.
  const std::string key = icao.substr(0, 4);
  if (indexedPaths_ == paths.size() && indexedPaths_ > 0) {
    const auto found = pathIndex_.find(PathKey{key, number, arrival});
    return found == pathIndex_.end() ? nullptr : &paths[found->second];
  }
  for (const ResolvedPath& path : paths) {
    const bool letterMatches = arrival ? isArrivalLetter(path.letter) : isDepartureLetter(path.letter);
    if (letterMatches && path.number == number && path.icao.substr(0, 4) == key) return &path;
  }
  return nullptr;
}

const ResolvedPlan* ResolvedWorld::findPlan(std::uint32_t id) const {
  if (indexedPlans_ == plans.size() && indexedPlans_ > 0) {
    const auto found = planIndex_.find(id);
    return found == planIndex_.end() ? nullptr : &plans[found->second];
  }
  for (const ResolvedPlan& plan : plans) {
    if (plan.id == id) return &plan;
  }
  return nullptr;
}

ResolvedWorld resolveDatabase(const AirportRecord* airports, const AircraftTypeRecord* aircraftTypes,
                              const FlightPlanRecord* flightPlans, const TaxiPath* taxiPaths) {
  ResolvedWorld world;
  for (const AirportRecord* a = airports; a != nullptr; a = a->next) {
    // A code of four letters may fill its field with no terminating zero, hence the bounded
    // length.
    world.airports.push_back({std::string(a->icao, strnlen(a->icao, 4)), airportPoint(*a), a->elevation});
  }
  for (const AircraftTypeRecord* t = aircraftTypes; t != nullptr; t = t->next) {
    world.aircraftTypeIds.push_back(t->typeId);
    // Stays parallel to aircraftTypeIds: a repeated type is listed again in both, while the speed
    // map keeps its first speed.
    world.aircraftTitles.emplace_back(t->title, strnlen(t->title, sizeof t->title));
    world.cruiseKnotsByType.emplace(t->typeId, t->cruiseKnots);
  }
  for (const FlightPlanRecord* p = flightPlans; p != nullptr; p = p->next) {
    ResolvedPlan plan;
    plan.id = p->flightPlanId;
    plan.aircraftTypeId = p->aircraftTypeId;
    plan.periodCode = p->periodCode;
    plan.registration = std::string(p->registration, strnlen(p->registration, 8));
    // The legs are an array of legCount entries, not a linked list like the other records.
    for (const FlightLeg* l = p->legs; l != p->legs + p->legCount; ++l) {
      plan.legs.push_back({l->departureTime, l->arrivalTime,
                           std::string(l->destinationIcao, strnlen(l->destinationIcao, 4)), l->altitude,
                           l->number});
    }
    world.plans.push_back(std::move(plan));
  }
  for (const TaxiPath* t = taxiPaths; t != nullptr; t = t->next) {
    ResolvedPath path;
    path.icao = std::string(t->icao, strnlen(t->icao, 4));
    path.letter = t->letter;
    path.number = t->number;
    path.originLatitude = t->originLatitude;
    path.originLongitude = t->originLongitude;
    for (const TaxiPathNode* n = t->nodes; n != nullptr; n = n->next) {
      path.nodes.push_back({n->kind, n->heading, n->length, n->endLatitude, n->endLongitude});
    }
    world.paths.push_back(std::move(path));
  }
  // Has to follow the last push_back, or the finds would fall back to walking the lists.
  world.buildLookups();
  return world;
}

}  // namespace velmor::world
