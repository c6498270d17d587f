#pragma once
// A world as the plug-in sees it once its files are read: decoded times,
// airport points after the degree-and-minute conversion, taxi paths with
// their computed nodes. The compiler builds it from the packed values it is
// about to write, the checker from the records the plug-in's readers return,
// so both predict the same traffic.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "data/flight_profile.h"
#include "data/geo_point.h"
#include "data/taxi_path_records.h"
#include "data/traffic_records.h"

namespace velmor::world {

struct ResolvedAirport {
  std::string icao;
  GeoPoint point;  // radians, as the plug-in converts the record
  std::int32_t elevationMetres = 0;
};

struct ResolvedLeg {
  std::uint32_t departure = 0;  // seconds within the period, decoded
  std::uint32_t arrival = 0;
  std::string destination;
  std::uint16_t altitudeHundreds = 0;
  std::uint16_t number = 0;
};

struct ResolvedPlan {
  std::uint32_t id = 0;
  std::uint32_t aircraftTypeId = 0;  // the record's value: the file's identifier plus 1
  std::uint8_t periodCode = 0;
  std::string registration;
  std::vector<ResolvedLeg> legs;
};

struct ResolvedNode {
  std::uint16_t kind = 0;
  double heading = 0.0;       // radians clockwise from north
  double length = 0.0;        // feet
  double endLatitude = 0.0;   // arcseconds
  double endLongitude = 0.0;  // arcseconds
};

struct ResolvedPath {
  std::string icao;
  char letter = 'A';
  std::uint16_t number = 0;
  double originLatitude = 0.0;  // arcseconds
  double originLongitude = 0.0;
  std::vector<ResolvedNode> nodes;
};

struct ResolvedWorld {
  FlightProfile profile = FlightProfile::kWritten;           // as the traffic file's mark says
  std::vector<ResolvedAirport> airports;                     // file order
  std::vector<std::uint32_t> aircraftTypeIds;                // record typeIds, file order
  std::vector<std::string> aircraftTitles;                   // of aircraftTypeIds, the bytes as read
  std::map<std::uint32_t, std::uint16_t> cruiseKnotsByType;  // record typeId -> knots, first wins
  std::vector<ResolvedPlan> plans;
  std::vector<ResolvedPath> paths;

  // The airport the plug-in's lookup finds (case-insensitive, first of equal
  // codes), or null.
  const ResolvedAirport* findAirport(const std::string& icao) const;
  // The first path of the airport with the number whose letter is an arrival
  // ('A', 'a') or a departure ('D', 'd') letter, as the sequences match it.
  const ResolvedPath* findPath(const std::string& icao, std::uint16_t number, bool arrival) const;
  const ResolvedPlan* findPlan(std::uint32_t id) const;

  // Indexes the lists as they now are, so that the finds above need not walk
  // them; a list that has grown since is walked again.
  void buildLookups();

 private:
  struct PathKey {
    std::string icao;  // at most 4 characters
    std::uint16_t number;
    bool arrival;
    bool operator<(const PathKey& other) const {
      return std::tie(icao, number, arrival) < std::tie(other.icao, other.number, other.arrival);
    }
  };
  // First index in file order of each key, and the list sizes indexed.
  std::map<std::string, std::size_t> airportIndex_;
  std::map<PathKey, std::size_t> pathIndex_;
  std::map<std::uint32_t, std::size_t> planIndex_;
  std::size_t indexedAirports_ = 0;
  std::size_t indexedPaths_ = 0;
  std::size_t indexedPlans_ = 0;
};

// Upper-cased code, cut to 4 characters, for comparisons.
std::string normaliseIcao(const std::string& icao);

// From the lists of a read database.
ResolvedWorld resolveDatabase(const AirportRecord* airports, const AircraftTypeRecord* aircraftTypes,
                              const FlightPlanRecord* flightPlans, const TaxiPath* taxiPaths);

}  // namespace velmor::world
