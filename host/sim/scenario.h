#pragma once
// A scenario: which world the plug-in flies in, where the user is, and how
// the host clock runs. Read from a JSON file (docs/scenarios.md); relative
// paths in it resolve against the folder of that file.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "emulated_host.h"

namespace velmor::sim {

struct ScenarioPoint {
  double latitudeDegrees = 0.0;
  double longitudeDegrees = 0.0;  // east positive
  double altitudeFeet = 0.0;
};

enum class RouteKind { Parked, Circuit, Waypoints };

// The user's aircraft. An airport code is resolved against the world's
// traffic file when the run starts.
struct UserRoute {
  RouteKind kind = RouteKind::Parked;
  std::string airport;                    // parked at / circuit around this airport, when given
  std::optional<ScenarioPoint> position;  // parked here when no airport is given
  // Circuit: a rectangle around the airport, runway centred on it.
  double runwayHeadingDegrees = 0.0;  // true
  double heightFeet = 1000.0;         // above the airport
  double lengthNm = 4.0;              // along the runway
  double widthNm = 1.5;               // runway to downwind
  // Circuit and waypoints.
  double knots = 90.0;
  std::vector<ScenarioPoint> waypoints;
  bool loop = false;
};

struct ClockJump {
  double atSeconds = 0.0;  // clock time of day at which the jump happens
  double toSeconds = 0.0;  // clock time of day it is set to
};

struct Scenario {
  std::filesystem::path file;  // the scenario file, as given
  std::string name;            // defaults to the file's stem
  std::string description;
  std::filesystem::path world;  // folder holding database/, or a world source (.json)
  bool worldIsSource = false;
  std::optional<std::filesystem::path> plugin;  // default: the plug-in built with velmor-sim
  double startSeconds = 0.0;                    // clock time of day at the first frame
  double durationSeconds = 0.0;                 // simulated seconds of host time
  double timeRate = 1.0;                        // simulated seconds per wall second
  double frameRate = 1.0;                       // frames per wall second; default: timeRate
  std::int32_t referenceNumber = 7;
  host::GeodesyBackend geodesy = host::GeodesyBackend::GeographicLib;
  UserRoute route;
  std::vector<ClockJump> clockJumps;               // in the order they happen
  std::optional<std::vector<std::string>> models;  // the host's model catalog
  double traceEverySeconds = 0.0;                  // 0: every frame goes to trace.csv

  double frameSeconds() const { return timeRate / frameRate; }
  std::int64_t frameCount() const;  // at most the reader's bound on frames
};

// Reads and checks `file`. On failure returns nothing and sets `error` to one
// line naming the file and the field: "s.json: route.waypoints[2].latitude:
// expected a number".
std::optional<Scenario> loadScenario(const std::filesystem::path& file, std::string* error);
// The same from text; `file` names it in messages and anchors relative paths.
std::optional<Scenario> parseScenario(const std::string& text, const std::filesystem::path& file,
                                      std::string* error);

// What in a scenario that reads cleanly will still spoil the run's picture
// (frames so far apart that phases are skipped), one line each.
std::vector<std::string> scenarioWarnings(const Scenario& scenario);

// A time text ("H:MM[:SS]", input/time_text.h) to seconds; nothing when
// malformed.
std::optional<double> parseClockText(const std::string& text);
// Seconds of the day as "HH:MM:SS" (wrapped into one day).
std::string formatClock(double seconds);

}  // namespace velmor::sim
