#include "flight_track.h"

#include <GeographicLib/LocalCartesian.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "behaviour/flight_route.h"
#include "data/angles.h"
#include "flight_model/approach_pattern.h"
#include "flight_model/circle_crossings.h"
#include "flight_model/en_route.h"
#include "flight_model/flight_constants.h"
#include "flight_model/great_circle.h"
#include "flight_model/ground_walk.h"
#include "flight_model/schedule_line.h"
#include "flight_model/tile_key.h"
#include "schedule_time.h"

namespace velmor::world {
namespace {

double signedLongitude(double arcseconds) {
  return arcseconds > kArcsecondsHalfCircle ? arcseconds - kArcsecondsFullCircle : arcseconds;
}

HostPosition ofPoint(GeoPoint point, double altitude) {
  return {point.latitude * kArcsecondsPerRadian,
          kArcsecondsFullCircle + point.longitude * kArcsecondsPerRadian, altitude};
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A track asks the offset call for the same few points again and again (the
// pattern's corners at every second of it, the start of the node walked),
// and each answer costs a local frame on the ellipsoid: the last few frames
// and answers are kept, per thread, and given back for the very same
// arguments, so the answers are the same.
class OffsetMemory {
 public:
  HostPosition offset(const HostPosition& origin, double eastFeet, double northFeet) {
    for (const Answer& a : answers_) {
      if (a.used && sameBits(a.latitude, origin.latitude) && sameBits(a.longitude, origin.longitude) &&
          sameBits(a.east, eastFeet) && sameBits(a.north, northFeet)) {
        return {a.result.latitude, a.result.longitude, origin.altitude};
      }
    }
    double lat = 0.0;
    double lon = 0.0;
    double h = 0.0;
    frameAt(origin).Reverse(eastFeet / kFeetPerMetre, northFeet / kFeetPerMetre, 0.0, lat, lon, h);
    Answer& slot = answers_[nextAnswer_];
    nextAnswer_ = (nextAnswer_ + 1) % answers_.size();
    slot = {true, origin.latitude, origin.longitude, eastFeet, northFeet, {lat * 3600.0, lon * 3600.0, 0.0}};
    return {lat * 3600.0, lon * 3600.0, origin.altitude};
  }

 private:
  const GeographicLib::LocalCartesian& frameAt(const HostPosition& origin) {
    for (const Frame& f : frames_) {
      if (f.used && sameBits(f.latitude, origin.latitude) && sameBits(f.longitude, origin.longitude))
        return f.frame;
    }
    Frame& slot = frames_[nextFrame_];
    nextFrame_ = (nextFrame_ + 1) % frames_.size();
    slot.used = true;
    slot.latitude = origin.latitude;
    slot.longitude = origin.longitude;
    slot.frame.Reset(origin.latitude / 3600.0, signedLongitude(origin.longitude) / 3600.0, 0.0);
    return slot.frame;
  }

  struct Frame {
    bool used = false;
    double latitude = 0.0;
    double longitude = 0.0;
    GeographicLib::LocalCartesian frame;
  };
  struct Answer {
    bool used = false;
    double latitude = 0.0;
    double longitude = 0.0;
    double east = 0.0;
    double north = 0.0;
    HostPosition result;
  };
  std::array<Frame, 4> frames_;
  std::array<Answer, 8> answers_;
  std::size_t nextFrame_ = 0;
  std::size_t nextAnswer_ = 0;
};

}  // namespace

HostPosition offsetOnEllipsoid(const HostPosition& origin, double eastFeet, double northFeet) {
  thread_local OffsetMemory memory;
  return memory.offset(origin, eastFeet, northFeet);
}

namespace {

// The least radius of curvature of the WGS84 ellipsoid (the meridian's at
// the equator, 6335.4 km), in feet: a ground offset of so many feet turns
// the position by at most feet / this radians.
constexpr double kLeastEarthRadiusFeet = 6335000.0 * kFeetPerMetre;
// Headroom on every speed, for the ground frame's own distortion.
constexpr double kSpeedMargin = 1.5;

// Seconds an aircraft turning its position by at most `arcPerSecond`
// radians each second needs to cover `arc`; at least 1.
std::int64_t secondsToCover(double arc, double arcPerSecond) {
  const double seconds = arc / (arcPerSecond * kSpeedMargin);
  if (!(seconds >= 1.0)) return 1;
  if (seconds > 1e9) return 1000000000;
  return static_cast<std::int64_t>(seconds);
}

const ResolvedPath* usablePath(const ResolvedPath* path) {
  return path != nullptr && !path->nodes.empty() ? path : nullptr;
}

}  // namespace

FlownRoute flownRouteOf(const ResolvedAirport& from, const ResolvedAirport& to,
                        const ResolvedPath* departurePath, const ResolvedPath* arrivalPath,
                        std::uint16_t altitudeHundreds, float cruiseSpeed, std::int64_t departure,
                        std::int64_t arrival) {
  const double fromElevation =
      static_cast<double>(from.elevationMetres) * kFeetPerMetre - kElevationCorrectionFeet;
  const double toElevation =
      static_cast<double>(to.elevationMetres) * kFeetPerMetre - kElevationCorrectionFeet;
  const double cruiseAltitude = static_cast<double>(static_cast<std::int32_t>(altitudeHundreds) * 100);
  HostPosition start = flownStartWithoutPath(from.point, fromElevation);
  double climbHeading = 0.0;
  const double* startHeading = nullptr;
  if (departurePath != nullptr && !departurePath->nodes.empty()) {
    const HostPosition stand{departurePath->originLatitude, departurePath->originLongitude, 0.0};
    start = departurePhaseEnd(stand, departurePath->nodes, departurePath->letter,
                              static_cast<float>(fromElevation), cruiseAltitude, to.point, &offsetOnEllipsoid,
                              &climbHeading);
    startHeading = &climbHeading;
  }
  const DistanceAndCourse route = computeDistanceAndCourse(from.point, to.point);
  HostPosition end =
      flownEndWithoutPath(pointAlongCourse(from.point, route.distance, route.course), toElevation);
  double downwind = 0.0;
  const double* endHeading = nullptr;
  if (arrivalPath != nullptr && !arrivalPath->nodes.empty()) {
    const HostPosition touchdown{arrivalPath->originLatitude, arrivalPath->originLongitude, 0.0};
    end = flownEndOnPath(touchdown, arrivalPath->nodes.front().heading, toElevation, &offsetOnEllipsoid);
    downwind = arrivalPath->nodes.front().heading - kPi;
    endHeading = &downwind;
  }
  return planFlownRoute(flownLegBetween(start, end, altitudeHundreds, cruiseSpeed, departure, arrival,
                                        endHeading, startHeading),
                        &offsetOnEllipsoid);
}

bool PlanTrack::build(const ResolvedWorld& world, const ResolvedPlan& plan, std::string* problem) {
  plan_ = &plan;
  legs_.clear();
  period_ = periodSecondsOfCode(plan.periodCode);
  if (period_ == 0) {
    *problem = "period code " + std::to_string(plan.periodCode) + " has no repeat period";
    return false;
  }
  if (plan.legs.empty()) {
    *problem = "the plan has no legs";
    return false;
  }
  const auto knots = world.cruiseKnotsByType.find(plan.aircraftTypeId);
  const std::uint16_t cruiseKnots = knots == world.cruiseKnotsByType.end() ? 0 : knots->second;
  cruiseSpeed_ = knotsToFeetPerSecond(cruiseKnots);
  profile_ = world.profile;

  std::int64_t previousArrival = 0;
  for (std::size_t i = 0; i < plan.legs.size(); ++i) {
    const ResolvedLeg& leg = plan.legs[i];
    const LegOnLine onLine = layLegOnLine(leg.departure, leg.arrival, previousArrival, period_);
    previousArrival = onLine.arrival;
    TimedLeg timed;
    timed.departure = onLine.departure;
    timed.arrival = onLine.arrival;
    timed.leg = &leg;
    const ResolvedLeg& before = plan.legs[i == 0 ? plan.legs.size() - 1 : i - 1];
    timed.from = world.findAirport(before.destination);
    timed.to = world.findAirport(leg.destination);
    if (timed.from == nullptr || timed.to == nullptr) {
      *problem = "leg " + std::to_string(i) + " flies between airports that are not in the file";
      return false;
    }
    timed.arrivalPath = world.findPath(leg.destination, leg.number, true);
    timed.departurePath = world.findPath(leg.destination, leg.number, false);
    const DistanceAndCourse route = computeDistanceAndCourse(timed.from->point, timed.to->point);
    timed.routeDistance = route.distance;
    timed.routeCourse = route.course;
    if (timed.arrivalPath != nullptr && !timed.arrivalPath->nodes.empty()) {
      timed.taxiInEnd = pathTime(timed.arrivalPath->nodes, kTouchdownTime, UINT32_MAX, &arrivalNodeSpeed);
      // A length that is negative or not a number can bring the walk back
      // onto the path after its end: leave every second to the walk.
      for (const ResolvedNode& node : timed.arrivalPath->nodes) {
        if (!(node.length >= 0.0)) timed.taxiInEnd = std::numeric_limits<double>::infinity();
      }
      timed.standLatitude = timed.arrivalPath->nodes.back().endLatitude;
      timed.standLongitude = timed.arrivalPath->nodes.back().endLongitude;
    }
    legs_.push_back(timed);
  }
  for (std::size_t i = 0; i < legs_.size(); ++i) {
    if (legs_[i].arrival <= legs_[i].departure) {
      *problem = "leg " + std::to_string(i) + " arrives when it departs";
      return false;
    }
    if (i > 0 && legs_[i].departure < legs_[i - 1].arrival) {
      *problem = "leg " + std::to_string(i) + " departs before leg " + std::to_string(i - 1) +
                 " arrives (the legs take more than one period)";
      return false;
    }
  }
  if (legs_.back().arrival > legs_.front().departure + period_) {
    // Most often one leg's arrival was written before its departure, which
    // reads as an arrival in the next period: name that leg.
    const std::uint32_t hours = period_ / 3600;
    for (std::size_t i = 0; i < plan.legs.size(); ++i) {
      const ResolvedLeg& leg = plan.legs[i];
      if (leg.arrival >= leg.departure) continue;
      *problem = "leg " + std::to_string(i) + " arrives at " +
                 formatScheduleTime(static_cast<double>(leg.arrival), hours) + ", before it departs at " +
                 formatScheduleTime(static_cast<double>(leg.departure), hours) +
                 ", which reads as an arrival in the next period: the loop takes more than one period";
      return false;
    }
    *problem = "the last leg arrives after the first leg departs again: the loop takes more than one period";
    return false;
  }
  for (std::size_t i = 0; i < legs_.size(); ++i) {
    TimedLeg& leg = legs_[i];
    leg.flown = flownRouteOf(*leg.from, *leg.to, departurePathOf(i), usablePath(leg.arrivalPath),
                             leg.leg->altitudeHundreds, cruiseSpeed_, leg.departure, leg.arrival);
  }
  return true;
}

int PlanTrack::legInFlight(std::int64_t seconds) const {
  // The legs lie in order on the line, one after the other: only the first
  // leg arriving after `seconds`, and the first arriving after it one period
  // later, can be in flight; of two, the later in the list counts.
  int found = -1;
  for (const std::int64_t t : {seconds, seconds + std::int64_t{period_}}) {
    const auto leg =
        std::partition_point(legs_.begin(), legs_.end(), [&](const TimedLeg& l) { return l.arrival <= t; });
    if (leg == legs_.end()) continue;
    const std::size_t i = static_cast<std::size_t>(leg - legs_.begin());
    if (legInFlightAt({leg->departure, leg->arrival}, seconds, period_))
      found = std::max(found, static_cast<int>(i));
  }
  return found;
}

HostPosition PlanTrack::enRoute(const TimedLeg& leg, std::int64_t t) const {
  if (profile_ == FlightProfile::kFlown) return flownPointAt(leg.flown, t, &offsetOnEllipsoid).position;
  const EnRouteLeg onRoute{leg.from->point, leg.routeDistance, leg.routeCourse,
                           cruiseSpeed_,    leg.departure,     leg.arrival};
  return ofPoint(enRoutePoint(onRoute, t), leg.leg->altitudeHundreds * 100.0);
}

HostPosition PlanTrack::departing(std::size_t legIndex, std::int64_t t) const {
  // The departure runs on the path of the leg that arrived here.
  const TimedLeg& leg = legs_[legIndex];
  const TimedLeg& previous = legs_[legIndex == 0 ? legs_.size() - 1 : legIndex - 1];
  const ResolvedPath* path = previous.departurePath;
  if (path == nullptr || path->nodes.empty()) return ofPoint(leg.from->point, 0.0);
  const double e = static_cast<double>(t - leg.departure);
  const HostPosition origin{path->originLatitude, path->originLongitude, 0.0};
  const GroundWalk walk =
      walkGroundPath(origin, path->nodes, e, 0.0, &departureNodeSpeed, &offsetOnEllipsoid);
  if (walk.onPath) return walk.position;
  const double pathEnd = pathTime(path->nodes, 0.0, UINT32_MAX, &departureNodeSpeed);
  if (profile_ == FlightProfile::kFlown) {
    return flownClimbOut(walk.position, path->nodes.back().heading, leg.to->point, e - pathEnd,
                         &offsetOnEllipsoid)
        .position;
  }
  return climbOutPoint(walk.position, path->nodes.back().heading, e - pathEnd, &offsetOnEllipsoid);
}

HostPosition PlanTrack::arriving(const TimedLeg& leg, std::int64_t t) const {
  const ResolvedPath* path = leg.arrivalPath;
  if (path == nullptr || path->nodes.empty()) return enRoute(leg, leg.arrival);
  const std::int64_t e = t - leg.arrival;
  if (static_cast<double>(e) >= leg.taxiInEnd) return {leg.standLatitude, leg.standLongitude, 0.0};
  const HostPosition touchdown{path->originLatitude, path->originLongitude, 0.0};
  if (e < kTouchdownSeconds && profile_ == FlightProfile::kFlown) {
    return flownPatternPointAt(touchdown, path->nodes.front().heading, static_cast<std::uint32_t>(e), 0.0f,
                               &offsetOnEllipsoid)
        .point.position;
  }
  if (e < kTouchdownSeconds) {
    const std::uint32_t pattern = static_cast<std::uint32_t>(e);
    return patternPointAt(touchdown, path->nodes.front().heading, approachLegAt(pattern), pattern, 0.0f,
                          &offsetOnEllipsoid)
        .position;
  }
  return walkGroundPath(touchdown, path->nodes, static_cast<double>(e), kTouchdownTime, &arrivalNodeSpeed,
                        &offsetOnEllipsoid)
      .position;
}

std::size_t PlanTrack::legAt(std::int64_t* t) const {
  // The leg whose departure is the last one at or before t.
  if (*t < legs_.front().departure) *t += period_;
  std::size_t i = legs_.size() - 1;
  for (std::size_t k = 0; k < legs_.size(); ++k) {
    if (legs_[k].departure <= *t) i = k;
  }
  return i;
}

TrackPoint PlanTrack::pointAt(std::int64_t t) const {
  std::int64_t shifted = t;
  const std::size_t i = legAt(&shifted);
  return pointOnLeg(i, shifted);
}

TrackPoint PlanTrack::pointOnLeg(std::size_t i, std::int64_t t) const {
  const TimedLeg& leg = legs_[i];
  const FlightPhase phase = phaseOnLeg(t, leg.departure, leg.arrival, leg.taxiInEnd);
  const int index = static_cast<int>(i);
  switch (phase) {
    case FlightPhase::kDeparture:
      return {departing(i, t), phase, index};
    case FlightPhase::kEnRoute:
      return {enRoute(leg, t), phase, index};
    default:
      return {arriving(leg, t), phase, index};
  }
}

const char* trackPhaseName(TrackPhase phase) {
  switch (phase) {
    case TrackPhase::EnRoute:
      return "en-route";
    case TrackPhase::Downwind:
      return "downwind";
    case TrackPhase::Base:
      return "base";
    case TrackPhase::Final:
      return "final";
    case TrackPhase::RollOut:
      return "roll-out";
    case TrackPhase::TaxiIn:
      return "taxi-in";
    case TrackPhase::Parked:
      return "parked";
    case TrackPhase::TaxiOut:
      return "taxi-out";
    case TrackPhase::TakeOffRoll:
      return "take-off";
    case TrackPhase::ClimbOut:
      return "climb-out";
    case TrackPhase::OutOfSight:
      return "out-of-sight";
  }
  return "";
}

namespace {

// The index of the first node of the path whose end, in path time, comes
// after `e`; the node count when e lies past the path.
std::uint32_t nodeAt(const ResolvedPath& path, double e, double startTime, NodeSpeedRule speed) {
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < path.nodes.size(); ++i) {
    if (e < pathTime(path.nodes, startTime, count + 1, speed)) return count;
    ++count;
  }
  return count;
}

}  // namespace

const ResolvedPath* PlanTrack::departurePathOf(std::size_t legIndex) const {
  return usablePath(legs_[legIndex == 0 ? legs_.size() - 1 : legIndex - 1].departurePath);
}

double PlanTrack::takeOffRollStart(std::size_t legIndex) const {
  const ResolvedPath* path = departurePathOf(legIndex);
  if (path == nullptr) return 0.0;
  std::uint32_t roll = 0;
  while (roll < path->nodes.size() && path->nodes[roll].kind != kTakeOffRollNodeKind) ++roll;
  return pathTime(path->nodes, 0.0, roll, &departureNodeSpeed);
}

TrackPhase PlanTrack::phaseAt(std::int64_t t) const {
  std::int64_t shifted = t;
  const std::size_t i = legAt(&shifted);
  const TimedLeg& leg = legs_[i];
  const ResolvedPath* arrivalPath = usablePath(leg.arrivalPath);
  const double e = static_cast<double>(shifted - leg.arrival);
  switch (phaseOnLeg(shifted, leg.departure, leg.arrival, leg.taxiInEnd)) {
    case FlightPhase::kDeparture: {
      const ResolvedPath* path = departurePathOf(i);
      if (path == nullptr) return TrackPhase::OutOfSight;
      const std::uint32_t node =
          nodeAt(*path, static_cast<double>(shifted - leg.departure), 0.0, &departureNodeSpeed);
      if (node == path->nodes.size()) return TrackPhase::ClimbOut;
      return path->nodes[node].kind == kTakeOffRollNodeKind ? TrackPhase::TakeOffRoll : TrackPhase::TaxiOut;
    }
    case FlightPhase::kEnRoute:
      return TrackPhase::EnRoute;
    case FlightPhase::kPattern:
      if (arrivalPath == nullptr) return TrackPhase::OutOfSight;
      switch (approachLegAt(static_cast<std::uint32_t>(e))) {
        case ApproachLeg::kDownwind:
          return TrackPhase::Downwind;
        case ApproachLeg::kBase:
          return TrackPhase::Base;
        case ApproachLeg::kFinal:
          return TrackPhase::Final;
      }
      return TrackPhase::Final;
    case FlightPhase::kTaxiIn:
      if (arrivalPath == nullptr) return TrackPhase::OutOfSight;
      return nodeAt(*arrivalPath, e, kTouchdownTime, &arrivalNodeSpeed) == 0 ? TrackPhase::RollOut
                                                                             : TrackPhase::TaxiIn;
    case FlightPhase::kStanding:
      return arrivalPath == nullptr ? TrackPhase::OutOfSight : TrackPhase::Parked;
  }
  return TrackPhase::EnRoute;
}

bool PlanTrack::ownedByDepartureTile(std::size_t i, std::int64_t t) const {
  const TimedLeg& leg = legs_[i];
  return t >= leg.departure && t < leg.departure + kDeparturePhaseSeconds && t < leg.arrival;
}

TileKey PlanTrack::tileOnLeg(std::size_t i, std::int64_t t) const {
  if (ownedByDepartureTile(i, t)) return tileOfHostPosition(departing(i, legs_[i].departure));
  return tileOfHostPosition(pointOnLeg(i, t).position);
}

std::int64_t PlanTrack::secondsInTile(std::size_t i, std::int64_t t, std::int64_t legEnd,
                                      const HostPosition& position) const {
  const TimedLeg& leg = legs_[i];
  const auto upTo = [&](std::int64_t boundary) {
    return std::max<std::int64_t>(1, std::min(boundary, legEnd) - t);
  };
  const bool hasArrivalPath = leg.arrivalPath != nullptr && !leg.arrivalPath->nodes.empty();
  switch (phaseOnLeg(t, leg.departure, leg.arrival, leg.taxiInEnd)) {
    case FlightPhase::kDeparture:
      // Owned by the tile of the departure throughout.
      return upTo(std::min<std::int64_t>(leg.departure + kDeparturePhaseSeconds, leg.arrival));
    case FlightPhase::kEnRoute: {
      const double arcPerSecond =
          static_cast<double>(cruiseSpeed_) / kFeetPerNauticalMile / 60.0 * kPi / 180.0;
      if (!(arcPerSecond > 0.0)) return upTo(leg.arrival);
      return std::min(upTo(leg.arrival), secondsToCover(arcToTileEdge(position), arcPerSecond));
    }
    case FlightPhase::kPattern: {
      if (!hasArrivalPath) return upTo(legEnd);  // it stays where it was at the arrival
      const std::int64_t e = t - leg.arrival;
      const std::int64_t turn = e < kTurnOntoBaseSeconds    ? kTurnOntoBaseSeconds
                                : e < kTurnOntoFinalSeconds ? kTurnOntoFinalSeconds
                                                            : kTouchdownSeconds;
      const double arcPerSecond = kHundredKnotsFeetPerSecond / kLeastEarthRadiusFeet;
      return std::min(upTo(leg.arrival + turn), secondsToCover(arcToTileEdge(position), arcPerSecond));
    }
    case FlightPhase::kTaxiIn: {
      if (!std::isfinite(leg.taxiInEnd)) return 1;  // a path that walks back: every second
      // The node walked at e, up to the second the next one begins.
      const double e = static_cast<double>(t - leg.arrival);
      double nodeEnd = kTouchdownTime;
      std::uint32_t index = 0;
      for (const ResolvedNode& node : leg.arrivalPath->nodes) {
        nodeEnd += node.length / arrivalNodeSpeed(index, node.kind);
        if (e < nodeEnd) break;
        ++index;
      }
      const double arcPerSecond = static_cast<double>(arrivalNodeSpeed(index, 0)) / kLeastEarthRadiusFeet;
      const std::int64_t next = leg.arrival + static_cast<std::int64_t>(std::ceil(nodeEnd));
      return std::min(upTo(next), secondsToCover(arcToTileEdge(position), arcPerSecond));
    }
    case FlightPhase::kStanding:
      return upTo(legEnd);
  }
  return 1;
}

PlanTrack::EnRoutePiece PlanTrack::enRoutePiece(std::size_t i) const {
  const TimedLeg& leg = legs_[i];
  EnRoutePiece piece{
      CircleCrossings(leg.from->point, leg.routeCourse),
      {leg.from->point, leg.routeDistance, leg.routeCourse, cruiseSpeed_, leg.departure, leg.arrival},
      leg.departure + kEnRouteDelaySeconds,
      0,
      false};
  if (profile_ == FlightProfile::kFlown) {
    // Flown legs never stand over their destination; their seconds are
    // searched for.
    piece.atDestination = std::numeric_limits<std::int64_t>::max();
    return piece;
  }
  const double feetPerSecond = static_cast<double>(cruiseSpeed_);
  // Without a speed or a distance it stays at the departure airport.
  if (!(feetPerSecond > 0.0) || !(leg.routeDistance > 0.0)) return piece;
  const double routeSeconds = leg.routeDistance * kFeetPerNauticalMile / feetPerSecond;
  piece.atDestination = piece.start;
  if (!(routeSeconds < 1e9)) return piece;
  // The first second its distance flown reaches the route's.
  std::int64_t at = piece.start + static_cast<std::int64_t>(routeSeconds);
  while (at > piece.start && distanceFlown(piece.onRoute, at - 1) >= leg.routeDistance) --at;
  while (distanceFlown(piece.onRoute, at) < leg.routeDistance) ++at;
  piece.atDestination = at;
  piece.foretold = true;
  return piece;
}

std::int64_t PlanTrack::enRouteRun(std::size_t i, const EnRoutePiece& piece, std::int64_t t, std::int64_t end,
                                   std::int64_t legEnd, TileKey key, std::optional<TileKey>* next) const {
  // The second the aircraft leaves the tile is foretold from where the
  // great circle meets the tile's lines, and checked on the flight model at
  // that second and the one before; where the forecast misses, or cannot be
  // trusted (near the poles, a line the circle only touches), the seconds
  // are found by galloping and bisection instead.
  const TimedLeg& leg = legs_[i];
  const auto bisecting = [&] {
    return enRouteRunBisecting(i, t, end, key, secondsInTile(i, t, legEnd, enRoute(leg, t)));
  };
  // From the second its distance flown reaches the route's, it stands over
  // the destination.
  if (t >= piece.atDestination) return end - t;
  if (!piece.foretold || key.row == 0 || key.row + 1 >= kTileRows || !onTileGrid(key)) return bisecting();
  const TileBounds bounds = tileBounds(key);
  const double arcPerNauticalMile = kPi / 10800.0;
  const double arcNow = distanceFlown(piece.onRoute, t) * arcPerNauticalMile;
  double arc = std::numeric_limits<double>::infinity();
  for (const double line : {piece.circle.nextArcAtLatitude(bounds.north, arcNow),
                            piece.circle.nextArcAtLatitude(bounds.south, arcNow),
                            piece.circle.nextArcAtMeridian(bounds.west, arcNow),
                            piece.circle.nextArcAtMeridian(bounds.east, arcNow)}) {
    if (std::isnan(line)) return bisecting();
    arc = std::min(arc, line);
  }
  // The first second past the crossing, no later than the destination.
  std::int64_t out = end;
  if (arc <= leg.routeDistance * arcPerNauticalMile) {
    const double seconds = static_cast<double>(piece.start) + arc / arcPerNauticalMile *
                                                                  kFeetPerNauticalMile /
                                                                  static_cast<double>(cruiseSpeed_);
    out = std::min(piece.atDestination, static_cast<std::int64_t>(std::floor(seconds)) + 1);
    out = std::min(end, std::max(t + 1, out));
  }
  const auto tileAtSecond = [&](std::int64_t at) { return tileOfHostPosition(enRoute(leg, at)); };
  const auto same = [&](TileKey k) { return k.column == key.column && k.row == key.row; };
  if (out - 1 > t && !same(tileAtSecond(out - 1))) return bisecting();
  if (out < end) {
    const TileKey entered = tileAtSecond(out);
    if (same(entered)) return bisecting();
    *next = entered;
  }
  return out - t;
}

std::int64_t PlanTrack::enRouteRunBisecting(std::size_t i, std::int64_t t, std::int64_t end, TileKey key,
                                            std::int64_t safe) const {
  // Along a great circle shorter than half the earth the longitude runs one
  // way and the latitude turns once, at the vertex: on either side of it the
  // tile's column and row only count on, so a tile met at two seconds holds
  // every second between. A few seconds around the vertex are taken one by
  // one.
  const TimedLeg& leg = legs_[i];
  const bool flown = profile_ == FlightProfile::kFlown;
  if (flown && leg.flown.departs) {
    // The departure's arc turns: second by second while on it.
    const std::int64_t turned =
        leg.flown.leg.startTime + static_cast<std::int64_t>(std::ceil(leg.flown.departSeconds));
    if (t < turned) return std::min(safe, std::max<std::int64_t>(1, std::min(turned, end) - t));
  }
  if (flown && (leg.flown.joins || leg.flown.holdTurnRate > 0.0)) {
    // The join and a hold turn: no tile holds every second between two it
    // is met at.
    const double turnsFrom = leg.flown.joins ? leg.flown.onCircleSeconds : leg.flown.atEnd;
    const std::int64_t turning = leg.flown.leg.startTime + static_cast<std::int64_t>(std::floor(turnsFrom));
    if (t >= turning) return safe;
    end = std::min(end, turning);
  }
  const double phi = flown ? leg.flown.circleStart.latitude : leg.from->point.latitude;
  const double course = flown ? leg.flown.course : leg.routeCourse;
  const double speed = flown ? static_cast<double>(leg.flown.speed) : static_cast<double>(cruiseSpeed_);
  double vertexArc = std::atan2(std::cos(phi) * std::cos(course), std::sin(phi));
  if (vertexArc < 0.0) vertexArc += kPi;
  const double vertexSeconds = vertexArc * 10800.0 / kPi * kFeetPerNauticalMile / speed;
  const double vertexTime = (flown ? static_cast<double>(leg.flown.leg.startTime) + leg.flown.departSeconds
                                   : static_cast<double>(leg.departure + kEnRouteDelaySeconds)) +
                            vertexSeconds;
  constexpr double kAroundTheVertex = 3.0;
  if (std::isfinite(vertexTime) && vertexTime + kAroundTheVertex > static_cast<double>(t) &&
      vertexTime - kAroundTheVertex < static_cast<double>(end)) {
    if (vertexTime - kAroundTheVertex <= static_cast<double>(t)) return safe;  // near the vertex: as it is
    end = std::min(end, static_cast<std::int64_t>(std::floor(vertexTime - kAroundTheVertex)) + 1);
  }
  if (t + safe >= end) return end - t;
  const auto sameTile = [&](std::int64_t at) {
    const TileKey k = tileOfHostPosition(enRoute(leg, at));
    return k.column == key.column && k.row == key.row;
  };
  // The tile holds at `inside`; find the first second it does not, if any.
  std::int64_t inside = t + safe - 1;
  std::int64_t step = safe;
  std::int64_t outside = end;
  while (inside + 1 < end) {
    const std::int64_t probe = std::min(inside + step, end - 1);
    if (!sameTile(probe)) {
      outside = probe;
      break;
    }
    inside = probe;
    step *= 2;
  }
  while (outside - inside > 1) {
    const std::int64_t middle = inside + (outside - inside) / 2;
    if (sameTile(middle)) {
      inside = middle;
    } else {
      outside = middle;
    }
  }
  return outside - t;
}

std::vector<TileRun> PlanTrack::tileRuns() const {
  std::vector<TileRun> runs;
  for (std::size_t i = 0; i < legs_.size(); ++i) {
    const EnRoutePiece piece = enRoutePiece(i);
    const std::int64_t legStart = legs_[i].departure;
    const std::int64_t legEnd = i + 1 < legs_.size() ? legs_[i + 1].departure : cycleStart() + period_;
    std::optional<TileKey> entered;  // en route, the tile at t when the run before found it
    for (std::int64_t t = legStart; t < legEnd;) {
      // The departure phase stays in one tile: no position needed.
      const bool departing = ownedByDepartureTile(i, t);
      TileKey key;
      std::int64_t step = 0;
      if (!departing &&
          phaseOnLeg(t, legs_[i].departure, legs_[i].arrival, legs_[i].taxiInEnd) == FlightPhase::kEnRoute) {
        key = entered ? *entered : tileOfHostPosition(enRoute(legs_[i], t));
        entered.reset();
        step = enRouteRun(i, piece, t, std::min(legs_[i].arrival, legEnd), legEnd, key, &entered);
      } else {
        const HostPosition position = departing ? HostPosition{0.0, 0.0, 0.0} : pointOnLeg(i, t).position;
        key = departing ? tileOnLeg(i, t) : tileOfHostPosition(position);
        step = secondsInTile(i, t, legEnd, position);
      }
      if (!runs.empty() && runs.back().key.column == key.column && runs.back().key.row == key.row) {
        runs.back().out = static_cast<std::int32_t>(t + step);
      } else {
        runs.push_back(tileRun(key, t, t + step));
      }
      t += step;
    }
  }
  return runs;
}

TileKey PlanTrack::tileAt(std::int64_t t) const {
  std::int64_t shifted = t;
  const std::size_t i = legAt(&shifted);
  return tileOnLeg(i, shifted);
}

std::vector<TileKey> PlanTrack::tilesOfCycle() const {
  std::vector<TileKey> tiles(period_);
  std::size_t i = 0;
  for (std::int64_t k = 0; k < period_; ++k) {
    const std::int64_t t = cycleStart() + k;
    while (i + 1 < legs_.size() && legs_[i + 1].departure <= t) ++i;
    tiles[static_cast<std::size_t>(k)] = tileOnLeg(i, t);
  }
  return tiles;
}

}  // namespace velmor::world
