#pragma once
// The world source: what a person writes to describe traffic, before it is
// compiled into the traffic file and the taxi path file. Positions are decimal
// degrees (north and east positive), times seconds within the plan's repeat
// period, altitudes hundreds of feet.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "aircraft_size.h"
#include "data/flight_profile.h"

namespace velmor::world {

// One end of a runway: its ident and where the surface ends there.
struct RunwayEndDef {
  std::string ident;  // "25C"
  double latitudeDegrees = 0.0;
  double longitudeDegrees = 0.0;
  double displacedThresholdFeet = 0.0;
};

struct RunwayDef {
  RunwayEndDef low;
  RunwayEndDef high;
};

struct AirportDef {
  std::string icao;  // 1-4 characters
  double latitudeDegrees = 0.0;
  double longitudeDegrees = 0.0;
  std::int32_t elevationMetres = 0;
  // Not in the compiled files: the runways the airport planner lays out the
  // ground of an airport without taxi paths by, and the runway ends it
  // lands on and takes off from when set by hand (else it chooses).
  std::vector<RunwayDef> runways;
  std::vector<std::string> landingRunways;
  std::vector<std::string> takeOffRunways;
};

struct AircraftDef {
  std::uint16_t id = 0;  // the file's type identifier
  std::string title;     // the model title the host creates objects by
  std::uint16_t cruiseKnots = 0;
  // Not in the compiled files: what the airport planner lays stands and
  // spaces movements by. Unset, the class follows from the cruise speed and
  // the span from the class.
  std::optional<SizeClass> size;
  std::optional<double> spanFeet;
};

struct LegDef {
  double departureSeconds = 0.0;  // seconds within the period; fractions only for short periods
  double arrivalSeconds = 0.0;
  // "auto" in the source: the compiler gives the leg the earliest arrival
  // its flight allows, and arrivalSeconds is not used.
  bool arrivalAuto = false;
  std::string destination;
  std::uint16_t altitudeHundreds = 0;  // hundreds of feet
  std::uint16_t taxiPathNumber = 0;
  // "auto" in the source: the compiler gives the leg a stand of its
  // destination that no other aircraft holds while it stands there, and
  // taxiPathNumber is not used.
  bool taxiPathAuto = false;
  std::uint8_t flags = 0;  // two flags the plug-in does not use
};

struct FlightPlanDef {
  std::uint32_t id = 0;
  std::string registration;
  std::uint16_t aircraftId = 0;
  std::uint32_t periodHours = 24;     // 1, 2, 4, 6, 8, 12, 24 or 168
  std::uint8_t trafficPercent = 100;  // kept in the file, not used by the plug-in
  std::vector<LegDef> legs;
};

struct TaxiPointDef {
  double latitudeDegrees = 0.0;
  double longitudeDegrees = 0.0;
};

struct TaxiSegmentDef {
  TaxiPointDef to;
  std::uint16_t kind = 0;
  std::uint16_t secondCode = 0;
  // Taken as given instead of being computed from the points (files made
  // elsewhere keep their own values this way).
  std::optional<double> headingRadians;
  std::optional<double> lengthFeet;
};

struct TaxiPathDef {
  std::string airport;
  char letter = 'A';  // 'A'/'a' arrival, 'D'/'d' departure
  std::uint16_t number = 0;
  TaxiPointDef origin;  // arrival: the touchdown point; departure: the stand
  std::vector<TaxiSegmentDef> segments;
  // Not in the compiled files: the largest aircraft the stand this path
  // ends at (or starts from) takes. Unset, any.
  std::optional<SizeClass> standSize;
};

struct WorldSource {
  // Model titles replaced as the compiler writes the aircraft: the titles a
  // world was written for mapped to those installed in one simulator.
  std::map<std::string, std::string> titleMap;
  // "flightProfile": "written" leaves the compiled file without the mark, so
  // the plug-in flies it the way files before the mark were flown.
  FlightProfile flightProfile = FlightProfile::kFlown;
  std::vector<AirportDef> airports;
  std::vector<AircraftDef> aircraft;
  std::vector<FlightPlanDef> flightPlans;
  std::vector<TaxiPathDef> taxiPaths;
};

enum class Severity { Warning, Error };

// One finding about a source or a compiled file: `where` names the record
// (a JSON path such as "flightPlans[12].legs[3].destination" or a record of a
// file), `message` what is wrong with it.
struct Diagnostic {
  Severity severity = Severity::Error;
  std::string where;
  std::string message;
};

std::string formatDiagnostic(const Diagnostic& diagnostic);
bool hasErrors(const std::vector<Diagnostic>& diagnostics);

}  // namespace velmor::world
