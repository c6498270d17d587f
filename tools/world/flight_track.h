#pragma once
// Where the plug-in shows the aircraft of one flight plan at every second of
// its period, and in what phase, so that the tile index can name every tile
// it is in and tools can show it. The plan's legs are laid out once; every
// position comes from the flight model the plug-in itself flies by:
// - from the departure time for the departure phase: the departure
//   sequence of the previous leg's taxi path number (taxi-out, then the
//   climb-out); without a path, the departure airport;
// - then en route as placement computes it;
// - from the arrival time: the pattern around the arrival path's touchdown
//   point, then the roll-out and taxi-in; standing at the path's end until
//   the next departure. Without a path the aircraft stays where it was at
//   the arrival time.
// Ground geometry is taken on the WGS84 ellipsoid, as the emulated host
// works out the plug-in's offset calls; the great circle is the plug-in's
// own sphere.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/traffic_records.h"
#include "flight_model/circle_crossings.h"
#include "flight_model/en_route.h"
#include "flight_model/flight_phase.h"
#include "flight_model/flown_route.h"
#include "host_interface/host_types.h"
#include "resolved_world.h"

namespace velmor::world {

struct TimedLeg {
  std::int64_t departure = 0;  // seconds on the forward time line
  std::int64_t arrival = 0;
  const ResolvedAirport* from = nullptr;
  const ResolvedAirport* to = nullptr;
  const ResolvedLeg* leg = nullptr;
  const ResolvedPath* arrivalPath = nullptr;    // at `to`, by this leg's number
  const ResolvedPath* departurePath = nullptr;  // at `to`, by this leg's number (used when leaving `to`)
  double routeDistance = 0.0;                   // nautical miles
  double routeCourse = 0.0;                     // radians
  // Seconds from the arrival until the aircraft stands at the arrival path's
  // end (the pattern, roll-out and taxi-in), and where it then stands; most
  // of a period is spent standing.
  double taxiInEnd = 0.0;
  double standLatitude = 0.0;  // arcseconds
  double standLongitude = 0.0;
  // The flown profile's en-route leg (worked out for every leg; flown only
  // when the world is marked for it).
  FlownRoute flown{};
};

// What the host sees the aircraft doing: the phases of the flight model with
// the pattern's legs, the ground's segments and the parking out of sight
// told apart, by the names velmor-sim reads them with.
enum class TrackPhase : std::uint8_t {
  EnRoute,
  Downwind,
  Base,
  Final,
  RollOut,
  TaxiIn,
  Parked,
  TaxiOut,
  TakeOffRoll,
  ClimbOut,
  OutOfSight,  // a sequence without its taxi path parks the aircraft out of sight
};
const char* trackPhaseName(TrackPhase phase);  // "en-route", "downwind", …

// Where the aircraft is at one second, and in what phase of which leg.
struct TrackPoint {
  // Arcseconds, longitude in either form the host accepts; the altitude is
  // the leg's en route, the height above the arrival's ground reference in
  // the pattern and 0 elsewhere.
  HostPosition position;
  FlightPhase phase;
  int leg;  // index into legs()
};

// Seconds [in, out) on the forward time line spent in one tile. The times
// lie within a few periods of the cycle's start, far inside 32 bits: a
// world's runs run into millions and are held for its whole check.
struct TileRun {
  TileKey key;
  std::int32_t in = 0;
  std::int32_t out = 0;
};

// A run from `in` to `out`, seconds on the forward time line.
inline TileRun tileRun(TileKey key, std::int64_t in, std::int64_t out) {
  return TileRun{key, static_cast<std::int32_t>(in), static_cast<std::int32_t>(out)};
}

// The host's offset call as the emulated host answers it on the WGS84
// ellipsoid.
HostPosition offsetOnEllipsoid(const HostPosition& origin, double eastFeet, double northFeet);

// The flown leg the plug-in works out for a leg departing `from` by
// `departurePath` and landing at `to` on `arrivalPath` (either null for
// none), at seconds `departure` and `arrival` on its line, planned.
FlownRoute flownRouteOf(const ResolvedAirport& from, const ResolvedAirport& to,
                        const ResolvedPath* departurePath, const ResolvedPath* arrivalPath,
                        std::uint16_t altitudeHundreds, float cruiseSpeed, std::int64_t departure,
                        std::int64_t arrival);

class PlanTrack {
 public:
  // False with `problem` when the plan cannot be followed: no legs, an
  // airport missing, a period code without a period, or legs that do not lay
  // out on one forward time line within one period.
  bool build(const ResolvedWorld& world, const ResolvedPlan& plan, std::string* problem);

  const ResolvedPlan& plan() const { return *plan_; }
  std::uint32_t period() const { return period_; }
  std::uint8_t periodCode() const { return plan_->periodCode; }
  // The first leg's departure: the track covers [cycleStart, cycleStart + period).
  std::int64_t cycleStart() const { return legs_.front().departure; }
  const std::vector<TimedLeg>& legs() const { return legs_; }
  float cruiseFeetPerSecond() const { return cruiseSpeed_; }
  FlightProfile profile() const { return profile_; }

  // The index of the leg schedule resolution finds in flight at `seconds`
  // (0 <= seconds < period): departure < s < arrival, or the same one period
  // later; -1 when none.
  int legInFlight(std::int64_t seconds) const;

  // At `t`, any second on the forward time line (wrapped into the cycle).
  TrackPoint pointAt(std::int64_t t) const;
  HostPosition positionAt(std::int64_t t) const { return pointAt(t).position; }
  TrackPhase phaseAt(std::int64_t t) const;
  // Seconds from a departure on `legIndex` until the take-off roll starts,
  // on the path the previous leg's number gives; 0 without one.
  double takeOffRollStart(std::size_t legIndex) const;
  // That path, or null when there is none or it has no nodes.
  const ResolvedPath* departurePathOf(std::size_t legIndex) const;
  // The tile whose window must show the aircraft at `t`: the tile it is in,
  // but for the departure phase, which belongs to the tile of the departure
  // (the plug-in runs the departure sequence only there) wherever the
  // climb-out takes it.
  TileKey tileAt(std::int64_t t) const;
  // The tile of every second from cycleStart() on, one period long: the same
  // as tileAt, in one walk.
  std::vector<TileKey> tilesOfCycle() const;
  // The same tiles as runs, from cycleStart() on, neighbours in different
  // tiles. Found without following every second: from each second the
  // track goes on as far as the aircraft cannot have left its tile (by the
  // distance to the tile's edge and the fastest it moves in that piece of
  // the track), and never past a point where its position function changes.
  std::vector<TileRun> tileRuns() const;

 private:
  // The leg flown at `*t`, which is moved into the cycle.
  std::size_t legAt(std::int64_t* t) const;
  TrackPoint pointOnLeg(std::size_t legIndex, std::int64_t t) const;
  TileKey tileOnLeg(std::size_t legIndex, std::int64_t t) const;
  // Whether `t` lies in the leg's departure phase, which the tile of the
  // departure owns.
  bool ownedByDepartureTile(std::size_t legIndex, std::int64_t t) const;
  // What the crossings en route need of a leg, found once for it.
  struct EnRoutePiece {
    CircleCrossings circle;  // the leg's great circle
    EnRouteLeg onRoute;
    std::int64_t start = 0;          // the first second en route
    std::int64_t atDestination = 0;  // the first second it stands over the destination
    bool foretold = false;           // false: a leg whose crossings are only searched for
  };
  EnRoutePiece enRoutePiece(std::size_t legIndex) const;
  // En route from `t` (in `key`): the seconds until the aircraft is in
  // another tile, or until `end`, and in `*next`, when found, that tile.
  // `legEnd` is the leg's end (the next departure).
  std::int64_t enRouteRun(std::size_t legIndex, const EnRoutePiece& piece, std::int64_t t, std::int64_t end,
                          std::int64_t legEnd, TileKey key, std::optional<TileKey>* next) const;
  // The same by galloping and bisection, the tile known to hold the
  // aircraft for `safe` seconds.
  std::int64_t enRouteRunBisecting(std::size_t legIndex, std::int64_t t, std::int64_t end, TileKey key,
                                   std::int64_t safe) const;
  // How many seconds from `t` (up to `legEnd`) the tile of leg `legIndex`
  // is known to stay that of `t`, the aircraft being at `position`.
  std::int64_t secondsInTile(std::size_t legIndex, std::int64_t t, std::int64_t legEnd,
                             const HostPosition& position) const;
  HostPosition enRoute(const TimedLeg& leg, std::int64_t t) const;
  HostPosition departing(std::size_t legIndex, std::int64_t t) const;
  HostPosition arriving(const TimedLeg& leg, std::int64_t t) const;

  const ResolvedPlan* plan_ = nullptr;
  std::uint32_t period_ = 0;
  float cruiseSpeed_ = 0.0f;  // feet per second, as the plug-in stores it
  FlightProfile profile_ = FlightProfile::kWritten;
  std::vector<TimedLeg> legs_;
};

}  // namespace velmor::world
