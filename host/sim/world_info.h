#pragma once
// What velmor-sim knows of the world beyond what the host sees: airports and
// taxi paths for the pictures, flight plans for telling why a flight was
// parked out of sight. Read from the compiled files with the plug-in's own
// readers.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmor::sim {

struct WorldAirport {
  std::string icao;
  double latitudeDegrees;
  double longitudeDegrees;
  double elevationFeet;  // as the plug-in takes it (elevationFeet)
};

struct WorldTaxiPath {
  std::string icao;
  std::uint16_t number;
  char letter;
  std::vector<std::pair<double, double>> points;  // latitude, longitude degrees; origin first
};

struct WorldLeg {
  std::uint32_t departureSeconds;  // in the plan's period
  std::uint32_t arrivalSeconds;
  std::string destination;
  std::uint16_t number;  // taxi path number
};

struct WorldPlan {
  std::string registration;
  std::uint32_t periodSeconds;
  std::vector<WorldLeg> legs;
};

struct WorldInfo {
  std::vector<WorldAirport> airports;
  std::vector<WorldTaxiPath> taxiPaths;
  std::vector<WorldPlan> plans;
  int trafficStatus = 0;  // the readers' statuses: 0 read whole
  int taxiPathStatus = 0;

  const WorldAirport* airport(const std::string& icao) const;  // code in any case
};

// Reads `worldDir`/database/{traffic,taxipark}.bgl. A missing file gives an
// empty part and its status; nothing fails.
WorldInfo readWorldInfo(const std::filesystem::path& worldDir);

// Why a flight seen standing at 50050 ft has no taxi path: the leg it is on
// at `clockSeconds`, the airport and number it needed, and what paths that
// airport has. Empty when the plan cannot be found.
struct OutOfSightCause {
  std::string airport;
  std::uint16_t number = 0;
  bool arrival = true;  // arrival path (A/a) wanted, else departure (D/d)
  std::string explanation;
};
std::optional<OutOfSightCause> explainOutOfSight(const WorldInfo& world, const std::string& registration,
                                                 double clockSeconds);

}  // namespace velmor::sim
