#include "flight_track.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/LocalCartesian.hpp>
#include <cmath>
#include <limits>

#include "behaviour/flight_route.h"
#include "flight_model/great_circle.h"
#include "flight_model/tile_key.h"
#include "schedule_time.h"

namespace velmor::world {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kArcsecondsPerRadian = 180.0 / kPi * 3600.0;
constexpr double kFeetPerNauticalMile = 6077.0;
constexpr double kFeetPerMetre = 3.280839895;
constexpr std::int64_t kEnRouteDelaySeconds = 900;
constexpr std::int64_t kPatternSeconds = 450;
constexpr double kPatternFeetPerSecond = 168.805556;
constexpr double kHalfLegFeet = 15192.5;
constexpr double kFullLegFeet = 30385.0;
constexpr float kHundredKnots = 168.80556f;

double signedLongitude(double arcseconds) {
  return arcseconds > 648000.0 ? arcseconds - 1296000.0 : arcseconds;
}

ArcsecondPosition ofPoint(GeoPoint point) {
  return {point.latitude * kArcsecondsPerRadian, 1296000.0 + point.longitude * kArcsecondsPerRadian};
}

// The point `eastFeet`, `northFeet` away from `origin` in its local level frame.
ArcsecondPosition offset(const ArcsecondPosition& origin, double eastFeet, double northFeet) {
  const GeographicLib::LocalCartesian frame(origin.latitude / 3600.0,
                                            signedLongitude(origin.longitude) / 3600.0, 0.0);
  double lat = 0.0;
  double lon = 0.0;
  double h = 0.0;
  frame.Reverse(eastFeet / kFeetPerMetre, northFeet / kFeetPerMetre, 0.0, lat, lon, h);
  return {lat * 3600.0, lon * 3600.0};
}

ArcsecondPosition along(const ArcsecondPosition& from, double headingRadians, double feet) {
  double lat = 0.0;
  double lon = 0.0;
  GeographicLib::Geodesic::WGS84().Direct(from.latitude / 3600.0, signedLongitude(from.longitude) / 3600.0,
                                          headingRadians * 180.0 / kPi, feet / kFeetPerMetre, lat, lon);
  return {lat * 3600.0, lon * 3600.0};
}

ArcsecondPosition between(const ArcsecondPosition& a, const ArcsecondPosition& b, double fraction) {
  const double la = signedLongitude(a.longitude);
  double lb = signedLongitude(b.longitude);
  if (lb - la > 648000.0) lb -= 1296000.0;
  if (la - lb > 648000.0) lb += 1296000.0;
  return {a.latitude + (b.latitude - a.latitude) * fraction, la + (lb - la) * fraction};
}

float departureSpeed(std::uint16_t kind) {
  if (kind == 22) return 40.0f;
  if (kind == 30) return kHundredKnots;
  return 15.0f;
}

}  // namespace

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

  // The forward time line of schedule resolution: a departure before the
  // previous arrival, or an arrival before its departure, one period later.
  const std::int64_t period = period_;
  std::int64_t previousArrival = 0;
  for (std::size_t i = 0; i < plan.legs.size(); ++i) {
    const ResolvedLeg& leg = plan.legs[i];
    std::int64_t d = leg.departure;
    std::int64_t a = leg.arrival;
    if (previousArrival != 0 && d < previousArrival) d += period;
    if (a < d) a += period;
    previousArrival = a;
    TimedLeg timed;
    timed.departure = d;
    timed.arrival = a;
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
      // The same sums as `arriving`, so that both agree to the last bit; a
      // length that is negative or not a number leaves the walk to it.
      double pathTime = static_cast<double>(kPatternSeconds);
      double v = 40.0;
      for (const ResolvedNode& node : timed.arrivalPath->nodes) {
        if (!(node.length >= 0.0)) pathTime = std::numeric_limits<double>::infinity();
        pathTime += node.length / v;
        v = 20.0;
      }
      timed.taxiInEnd = pathTime;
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
  if (legs_.back().arrival > legs_.front().departure + period) {
    // Most often one leg's arrival was written before its departure, which
    // reads as an arrival in the next period: name that leg.
    const std::uint32_t hours = static_cast<std::uint32_t>(period / 3600);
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
  return true;
}

int PlanTrack::legInFlight(std::int64_t seconds) const {
  int found = -1;
  for (std::size_t i = 0; i < legs_.size(); ++i) {
    const TimedLeg& leg = legs_[i];
    const std::int64_t later = seconds + period_;
    if ((leg.departure < seconds && seconds < leg.arrival) ||
        (leg.departure < later && later < leg.arrival)) {
      found = static_cast<int>(i);
    }
  }
  return found;
}

ArcsecondPosition PlanTrack::enRoute(const TimedLeg& leg, std::int64_t t) const {
  const std::int64_t elapsed = t - kEnRouteDelaySeconds - leg.departure;
  double distance = 0.0;
  if (elapsed > 0)
    distance = static_cast<double>(elapsed) * static_cast<double>(cruiseSpeed_) / kFeetPerNauticalMile;
  if (distance > leg.routeDistance) distance = 0.0;
  const GeoPoint point =
      distance > 0.0 ? pointAlongCourse(leg.from->point, distance, leg.routeCourse) : leg.from->point;
  return ofPoint(point);
}

ArcsecondPosition PlanTrack::departing(std::size_t legIndex, std::int64_t t) const {
  // The departure runs on the path of the leg that arrived here.
  const TimedLeg& leg = legs_[legIndex];
  const TimedLeg& previous = legs_[legIndex == 0 ? legs_.size() - 1 : legIndex - 1];
  const ResolvedPath* path = previous.departurePath;
  if (path == nullptr || path->nodes.empty()) return ofPoint(leg.from->point);
  const double e = static_cast<double>(t - leg.departure);
  ArcsecondPosition start{path->originLatitude, path->originLongitude};
  double pathTime = 0.0;
  for (const ResolvedNode& node : path->nodes) {
    const double v = departureSpeed(node.kind);
    const double nodeTime = node.length / v;
    const ArcsecondPosition end{node.endLatitude, node.endLongitude};
    if (e < pathTime + nodeTime) {
      return between(start, end, nodeTime > 0.0 ? (e - pathTime) / nodeTime : 1.0);
    }
    pathTime += nodeTime;
    start = end;
  }
  return along(start, path->nodes.back().heading, (e - pathTime) * kPatternFeetPerSecond);
}

ArcsecondPosition PlanTrack::arriving(const TimedLeg& leg, std::int64_t t) const {
  const ResolvedPath* path = leg.arrivalPath;
  if (path == nullptr || path->nodes.empty()) return enRoute(leg, leg.arrival);
  const std::int64_t e = t - leg.arrival;
  if (static_cast<double>(e) >= leg.taxiInEnd) return {leg.standLatitude, leg.standLongitude};
  const ArcsecondPosition origin{path->originLatitude, path->originLongitude};
  const double h = path->nodes.front().heading;
  const double sinH = std::sin(h);
  const double cosH = std::cos(h);
  if (e < kPatternSeconds) {
    // Downwind abeam to the right, base toward the landing line, final.
    double east = kHalfLegFeet * cosH;
    double north = -kHalfLegFeet * sinH;
    if (e < 180) {
      const double d = e * kPatternFeetPerSecond;
      return offset(origin, east - d * sinH, north - d * cosH);
    }
    east -= kFullLegFeet * sinH;
    north -= kFullLegFeet * cosH;
    if (e < 270) {
      const double d = (e - 180) * kPatternFeetPerSecond;
      return offset(origin, east - d * cosH, north + d * sinH);
    }
    east -= kHalfLegFeet * cosH;
    north += kHalfLegFeet * sinH;
    const double d = (e - 270) * kPatternFeetPerSecond;
    return offset(origin, east + d * sinH, north + d * cosH);
  }
  double pathTime = static_cast<double>(kPatternSeconds);
  double v = 40.0;
  ArcsecondPosition start = origin;
  for (const ResolvedNode& node : path->nodes) {
    const double nodeTime = node.length / v;
    const ArcsecondPosition end{node.endLatitude, node.endLongitude};
    if (static_cast<double>(e) < pathTime + nodeTime) {
      return between(start, end, nodeTime > 0.0 ? (e - pathTime) / nodeTime : 1.0);
    }
    pathTime += nodeTime;
    v = 20.0;
    start = end;
  }
  return start;
}

ArcsecondPosition PlanTrack::positionAt(std::int64_t t) const {
  // The leg whose departure is the last one at or before t.
  std::size_t i = legs_.size() - 1;
  std::int64_t shifted = t;
  if (shifted < legs_.front().departure) shifted += period_;
  for (std::size_t k = 0; k < legs_.size(); ++k) {
    if (legs_[k].departure <= shifted) i = k;
  }
  return positionOnLeg(i, shifted);
}

ArcsecondPosition PlanTrack::positionOnLeg(std::size_t i, std::int64_t t) const {
  const TimedLeg& leg = legs_[i];
  if (t >= leg.arrival) return arriving(leg, t);
  if (t < leg.departure + kEnRouteDelaySeconds) return departing(i, t);
  return enRoute(leg, t);
}

namespace {
TileKey tileOf(const ArcsecondPosition& p) {
  return tileOfHostPosition(HostPosition{p.latitude, p.longitude, 0.0});
}
}  // namespace

TileKey PlanTrack::tileAt(std::int64_t t) const { return tileOf(positionAt(t)); }

std::vector<TileKey> PlanTrack::tilesOfCycle() const {
  std::vector<TileKey> tiles(period_);
  std::size_t i = 0;
  for (std::int64_t k = 0; k < period_; ++k) {
    const std::int64_t t = cycleStart() + k;
    while (i + 1 < legs_.size() && legs_[i + 1].departure <= t) ++i;
    tiles[static_cast<std::size_t>(k)] = tileOf(positionOnLeg(i, t));
  }
  return tiles;
}

}  // namespace velmor::world
