#pragma once
// What an airport's traffic does that the airport rules (airport/airport_rules.h)
// forbid, in any world, hand-written or compiled: a stand held by two
// aircraft at once, a departure before its aircraft reached its stand, two
// movements on one runway closer than the rules allow, two flights starting
// their pattern or leaving their stand in the same second at one airport,
// two climb-outs from one airport closer than their separation.
// Every time comes from the flight model of each plan (PlanTrack); runways
// are told apart by the lines the roll-outs and take-off rolls follow.
#include <cstdint>
#include <string>
#include <vector>

#include "resolved_world.h"
#include "world_source.h"

namespace velmor::world {

enum class AirportFindingKind : std::uint8_t {
  StandShared,
  DepartureBeforeStand,
  LandingSpacing,
  TakeOffSpacing,
  TakeOffInLanding,
  PatternStartShared,
  StandLeavingShared,
  ClimbOutsClose,
};

struct AirportFinding {
  AirportFindingKind kind = AirportFindingKind::StandShared;
  std::string icao;
  std::uint32_t planId = 0;
  std::string registration;
  std::size_t leg = 0;     // the leg arriving at `icao`, or the leg departing from it
  bool departure = false;  // the finding is about leg `leg` leaving `icao`
  std::string message;
};

std::vector<AirportFinding> findAirportConflicts(const ResolvedWorld& world);

// As a check finding.
Diagnostic diagnosticOf(const AirportFinding& finding);

}  // namespace velmor::world
