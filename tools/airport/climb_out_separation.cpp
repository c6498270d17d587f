#include "climb_out_separation.h"

#include <algorithm>
#include <cmath>

#include "data/angles.h"
#include "flight_model/flight_constants.h"
#include "flight_model/flown_route.h"
#include "flight_model/ground_walk.h"

namespace velmor::airport {
namespace {

// Feet per arcsecond of latitude; of longitude, times the latitude's cosine.
constexpr double kFeetPerArcsecond = 101.27;

double signedLongitude(double arcseconds) {
  return arcseconds > kArcsecondsHalfCircle ? arcseconds - kArcsecondsFullCircle : arcseconds;
}

// The least distance between two points moving on straight lines from
// `d0` to `d1` (their difference, feet) over one step.
double leastOnStep(double e0, double n0, double e1, double n1) {
  const double de = e1 - e0, dn = n1 - n0;
  const double length = de * de + dn * dn;
  double s = length > 0.0 ? -(e0 * de + n0 * dn) / length : 0.0;
  s = std::clamp(s, 0.0, 1.0);
  return std::hypot(e0 + s * de, n0 + s * dn);
}

}  // namespace

ClimbOutStart climbOutOf(const HostPosition& liftOff, double headingRadians, char letter, double baseFeet,
                         bool flown, GeoPoint target, double ceilingFeet, double liftOffSeconds) {
  ClimbOutStart start;
  start.liftOff = liftOff;
  start.headingRadians = headingRadians;
  start.turns = flown;
  start.target = target;
  start.baseFeet = baseFeet;
  start.rateFeetPerSecond = letter == 'D' ? kClimbRateUpperFeetPerSecond : kClimbRateLowerFeetPerSecond;
  start.ceilingFeet = flown ? ceilingFeet : HUGE_VAL;
  start.seconds = std::max(0.0, static_cast<double>(kDeparturePhaseSeconds) - liftOffSeconds);
  return start;
}

void ClimbOutTrack::layOut() const {
  const ClimbOutStart& start = start_;
  const GeoPoint reference = reference_;
  const GroundOffset offset = offset_;
  const double latitude = reference.latitude * kArcsecondsPerRadian;
  const double longitude = reference.longitude * kArcsecondsPerRadian;
  const double eastScale = kFeetPerArcsecond * std::cos(reference.latitude);
  const auto samples = static_cast<std::size_t>(std::ceil(start.seconds / kClimbOutSampleSeconds)) + 1;
  east_.reserve(samples);
  north_.reserve(samples);
  const HostPosition from{start.liftOff.latitude, start.liftOff.longitude, 0.0};
  for (std::size_t i = 0; i < samples; ++i) {
    const double tau = std::min(static_cast<double>(i) * kClimbOutSampleSeconds, start.seconds);
    const HostPosition p = start.turns
                               ? flownClimbOut(from, start.headingRadians, start.target, tau, offset).position
                               : climbOutPoint(from, start.headingRadians, tau, offset);
    east_.push_back(static_cast<float>((signedLongitude(p.longitude) - longitude) * eastScale));
    north_.push_back(static_cast<float>((p.latitude - latitude) * kFeetPerArcsecond));
  }
}

double ClimbOutTrack::altitudeAt(double tau) const {
  return climbOutAltitude(start_.baseFeet, tau, start_.rateFeetPerSecond, start_.ceilingFeet);
}

double ClimbOutTrack::levelOffSeconds() const {
  if (!std::isfinite(start_.ceilingFeet)) return HUGE_VAL;
  return climbOutLevelOffSeconds(start_.baseFeet, start_.rateFeetPerSecond, start_.ceilingFeet);
}

void ClimbOutTrack::at(double tau, double* east, double* north) const {
  if (east_.empty()) layOut();
  const double x = std::clamp(tau, 0.0, start_.seconds) / kClimbOutSampleSeconds;
  const auto i = std::min(static_cast<std::size_t>(x), east_.size() - 1);
  const std::size_t j = std::min(i + 1, east_.size() - 1);
  const double f = x - static_cast<double>(i);
  *east = east_[i] + f * (east_[j] - east_[i]);
  *north = north_[i] + f * (north_[j] - north_[i]);
}

bool climbOutsMeet(const ClimbOutTrack& a, double liftOffA, const ClimbOutTrack& b, double liftOffB,
                   double horizontalFeet, double verticalFeet, double* when) {
  const double from = std::max(liftOffA, liftOffB);
  const double to = std::min(liftOffA + a.seconds(), liftOffB + b.seconds());
  if (!(to > from)) return false;
  const auto gap = [&](double t) { return a.altitudeAt(t - liftOffA) - b.altitudeAt(t - liftOffB); };
  // The altitudes differ linearly between the ends and the two level-offs:
  // most pairs are told apart there, without their tracks.
  double corners[4] = {from, to, liftOffA + a.levelOffSeconds(), liftOffB + b.levelOffSeconds()};
  std::sort(corners, corners + 4);
  bool close = false;
  double previous = gap(from);
  for (const double c : corners) {
    if (c < from || c > to) continue;
    const double g = gap(c);
    if (std::fabs(g) < verticalFeet || (g > 0.0) != (previous > 0.0)) close = true;
    previous = g;
  }
  if (!close) return false;
  // Second by second where they are that close in height, the least
  // distance over each second with both on straight lines.
  for (double t = from; t < to; t += 1.0) {
    const double next = std::min(t + 1.0, to);
    const double g0 = gap(t), g1 = gap(next);
    if (std::fabs(g0) >= verticalFeet && std::fabs(g1) >= verticalFeet && (g0 > 0.0) == (g1 > 0.0)) continue;
    double ae0, an0, be0, bn0, ae1, an1, be1, bn1;
    a.at(t - liftOffA, &ae0, &an0);
    b.at(t - liftOffB, &be0, &bn0);
    a.at(next - liftOffA, &ae1, &an1);
    b.at(next - liftOffB, &be1, &bn1);
    if (leastOnStep(ae0 - be0, an0 - bn0, ae1 - be1, an1 - bn1) < horizontalFeet) {
      *when = t;
      return true;
    }
  }
  return false;
}

}  // namespace velmor::airport
