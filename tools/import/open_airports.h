#pragma once
// Airports and runways from the open airport tables (the public-domain
// airports.csv and runways.csv layout: one airport per row keyed by
// `ident`, one runway per row with both ends). Only the columns named here
// are read; the tables carry many more.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "csv_table.h"
#include "world/world_source.h"

namespace velmor::import {

// One end of a runway: where its threshold lies and the direction an
// aircraft landing there rolls.
struct RunwayEnd {
  std::string ident;             // "25C"
  double latitudeDegrees = 0.0;  // the end of the runway's surface
  double longitudeDegrees = 0.0;
  double displacedThresholdFeet = 0.0;
};

struct Runway {
  std::size_t line = 0;  // in runways.csv
  double lengthFeet = 0.0;
  RunwayEnd low;   // le_ columns
  RunwayEnd high;  // he_ columns
};

struct OpenAirport {
  std::string ident;  // as in the table: "EDDF"
  std::string iata;   // "FRA", or empty
  double latitudeDegrees = 0.0;
  double longitudeDegrees = 0.0;
  std::optional<double> elevationFeet;
  std::vector<Runway> runways;  // open ones with both ends placed
};

class AirportTable {
 public:
  // Reads airports.csv; false with `error` when the file cannot be read or
  // lacks one of the columns used. Rows without a position are left out
  // and counted in `diagnostics` as one warning.
  bool readAirports(const std::string& path, std::string* error, std::vector<world::Diagnostic>* diagnostics);
  // Reads runways.csv and adds the runways to their airports. Closed
  // runways and runways without both ends placed are left out.
  bool readRunways(const std::string& path, std::string* error, std::vector<world::Diagnostic>* diagnostics);
  // The same from tables already read.
  bool addAirports(const CsvTable& table, std::string* error, std::vector<world::Diagnostic>* diagnostics);
  bool addRunways(const CsvTable& table, std::string* error, std::vector<world::Diagnostic>* diagnostics);

  // By `ident`, then by IATA code; null when neither is known.
  const OpenAirport* find(const std::string& code) const;
  std::size_t size() const { return airports_.size(); }
  std::size_t runwayCount() const { return runwayCount_; }

 private:
  std::map<std::string, OpenAirport> airports_;  // by ident
  std::map<std::string, std::string> byIata_;    // IATA code -> ident
  std::size_t runwayCount_ = 0;
};

// The airport's entry of a world source: the ident as the code, elevation
// in whole metres.
world::AirportDef airportDefOf(const OpenAirport& airport);

}  // namespace velmor::import
