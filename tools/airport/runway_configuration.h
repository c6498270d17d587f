#pragma once
// Which runways an airport uses and how: the landing direction (into the
// wind when it is known, else as the longest runway lands toward the west,
// into the prevailing westerlies) and every runway within 30 degrees of it.
// A single runway takes landings and take-offs; of two or more, landings
// go to some and take-offs to the others, the longest landing.
#include <optional>
#include <string>
#include <vector>

#include "world/world_source.h"

namespace velmor::airport {

// One end of a runway: its ident and where its surface ends there.
struct RunwayEnd {
  std::string ident;  // "25C"
  double latitudeDegrees = 0.0;
  double longitudeDegrees = 0.0;
  double displacedThresholdFeet = 0.0;
};

struct RunwaySurface {
  RunwayEnd low;
  RunwayEnd high;
};

// A runway flown in one direction.
struct RunwayDirection {
  std::string name;               // "07/25": the runway, by both ends
  std::string landingEnd;         // "25": the end aircraft land on and take off from
  world::TaxiPointDef threshold;  // where landing aircraft cross it, displaced threshold included
  world::TaxiPointDef farEnd;     // the other end of the surface
  double headingDegrees = 0.0;    // the landing and take-off direction, true, 0 to 360
  double lengthMetres = 0.0;      // from the threshold to the far end
  double touchdownMetres = 0.0;   // from the threshold
};

enum class RunwayUse : std::uint8_t { Mixed, Landing, TakeOff };
const char* runwayUseName(RunwayUse use);  // "mixed", "landing", "take-off"

struct RunwayInUse {
  RunwayDirection direction;
  RunwayUse use = RunwayUse::Mixed;
  bool lands() const { return use != RunwayUse::TakeOff; }
  bool takesOff() const { return use != RunwayUse::Landing; }
};

struct RunwayConfiguration {
  std::vector<RunwayInUse> runways;  // the longest first
  std::vector<std::size_t> landing() const;
  std::vector<std::size_t> takeOff() const;
};

// Runways shorter than this are not used.
constexpr double kShortestRunwayMetres = 300.0;

// `windDegrees`: where the wind comes from, true; nothing for "as today".
// Nothing when no runway of 300 m or more is placed.
std::optional<RunwayConfiguration> configureRunways(const std::vector<RunwaySurface>& surfaces,
                                                    std::optional<double> windDegrees);

// A configuration set by hand: the ends named land or take off (an end in
// both lists is in mixed use). Nothing, with `problem`, when an end is not a
// runway of the airport or no end lands or none takes off.
std::optional<RunwayConfiguration> configuredByHand(const std::vector<RunwaySurface>& surfaces,
                                                    const std::vector<std::string>& landingEnds,
                                                    const std::vector<std::string>& takeOffEnds,
                                                    std::string* problem);

// A point `along` metres down the runway from the threshold and `right`
// metres to the right of its centre line, on the WGS84 ellipsoid.
world::TaxiPointDef runwayPoint(const RunwayDirection& runway, double along, double right);

// Where `point` lies in the runway's frame.
struct RunwayFrame {
  double along = 0.0;
  double right = 0.0;
};
RunwayFrame inRunwayFrame(const RunwayDirection& runway, const world::TaxiPointDef& point);

}  // namespace velmor::airport
