#pragma once
// The ground of an airport laid out for its runway configuration: an apron
// beside each landing runway, with taxilanes between two rows of stands, and
// for each stand an arrival path (touchdown, roll-out, a turn-off that
// clears the runway within a minute, the parallel taxiway, the taxilane, the
// stand) and a departure path (the stand, the taxilane, the taxiway to the
// holding point of its take-off runway, line-up, take-off roll). Path n of
// either letter belongs to stand n.
//
// Stands belong to lanes: a lane is one landing runway and one take-off
// runway, and its stands lie on the landing runway's apron. Stands are as
// wide as the span of their size class allows, so parked aircraft never
// overlap, and each lies off its taxilane, so no aircraft taxiing to
// another stand passes through it. Every departure path of a lane reaches
// its take-off roll the same time after the departure: the slots of the
// runway then hold whichever of the lane's stands the compiler gives.
//
// The nearer stands of a lane drive part of their taxi slowly to take as
// long as the farthest, and that part is mostly on taxilanes and taxiways
// the lane's other departures drive too. So that no departure catches up
// with another there, a runway's apron is cut into bands of stands that
// take about as long to reach the roll, each band a lane of its own: no
// departure is slowed more than kMostTaxiSlowingSeconds, and two
// departures a take-off spacing apart stay apart all the way.
//
// The layout is in metres in the landing runway's frame: along the landing
// direction from the threshold, and across it toward the apron's side.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runway_configuration.h"
#include "world/aircraft_size.h"
#include "world/world_source.h"

namespace velmor::airport {

constexpr std::size_t kSizeClasses = 4;
using StandsBySize = std::array<std::size_t, kSizeClasses>;  // by SizeClass

struct Lane {
  std::size_t landing = 0;  // index into the configuration's runways
  std::size_t takeOff = 0;
};

// Each landing runway with the take-off runway nearest it (itself when in
// mixed use), in the order of the landing runways.
std::vector<Lane> lanesOf(const RunwayConfiguration& configuration);
// The lanes of an airport cut into `bands` bands: lane b * R + r is band b
// of runway lane r (of the R above), so that the lane a stay is spread to
// among them (laneOfStay) is of the runway lane it is spread to among those.
std::vector<Lane> lanesOf(const RunwayConfiguration& configuration, std::size_t bands);

// The lane a stay after leg `legIndex` of plan `planId` uses: the plans'
// stays spread over the lanes the same way wherever it is asked, so that the
// compiler gives a leg a stand of the lane its slots were planned on.
std::size_t laneOfStay(std::uint32_t planId, std::size_t legIndex, std::size_t laneCount);

// What the slots of one lane are planned by, in seconds.
struct LaneTimes {
  double runwayTime = 0.0;         // from touchdown until the arrival is off the runway
  double taxiInEnd = 0.0;          // from touchdown until the arrival stands, the farthest stand
  double runwayEntry = 0.0;        // from the departure time until the departure lines up
  double takeOffRoll = 0.0;        // from the departure time until the take-off roll starts
  double takeOffRollSpread = 0.0;  // or up to this much sooner, from the nearest stands
  double liftOff = 0.0;            // from the departure time until the take-off roll ends
  // The numbers of the stands whose departures reach the roll first and last.
  std::uint16_t quickestStand = 0, slowestStand = 0;
};

struct LaidOutStand {
  std::uint16_t number = 0;  // its paths' number
  std::size_t lane = 0;
  world::SizeClass size = world::SizeClass::Narrowbody;
  world::TaxiPointDef position;
};

struct AirportLayout {
  std::vector<Lane> lanes;
  std::vector<LaneTimes> laneTimes;  // by lane
  std::vector<LaidOutStand> stands;  // by number, from 1
  std::vector<world::TaxiPathDef> paths;
  std::size_t bands = 1;
  // The most seconds a departure of the layout is slowed by to reach the
  // roll with the others of its lane (its bands as they are).
  double mostSlowingSeconds = 0.0;
};

// Lays out `standsByLane[lane][size]` stands of each lane and size class;
// as many bands as `standsByLane` has lanes for (lanesOf), at least one.
AirportLayout layOutAirport(const std::string& icao, const RunwayConfiguration& configuration,
                            const std::vector<StandsBySize>& standsByLane);

// How many bands the stands of `layout` want, so that no departure is
// slowed more than kMostTaxiSlowingSeconds; never fewer than it has.
std::size_t bandsWanted(const AirportLayout& layout);

// The same times for any arrival path and departure path: seconds from
// touchdown until the arrival is `clearMetres` off the centre line of the
// runway its first segment rolls along, and until it stands; seconds from
// the departure until the take-off roll (the first segment of the take-off
// kind) starts and ends. Segment durations include the half second the
// plug-in adds to each.
struct ArrivalTimes {
  double runwayTime = 0.0;
  double taxiInEnd = 0.0;
};
ArrivalTimes arrivalTimesOf(const world::TaxiPathDef& arrival);
struct DepartureTimes {
  double runwayEntry = 0.0;
  double takeOffRoll = 0.0;
  double liftOff = 0.0;
  bool hasTakeOffRoll = false;
};
DepartureTimes departureTimesOf(const world::TaxiPathDef& departure);

}  // namespace velmor::airport
