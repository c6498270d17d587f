#include "climb_out_separation.h"

#include <algorithm>
#include <cmath>

#include "data/angles.h"
#include "flight_model/approach_pattern.h"
#include "flight_model/flight_constants.h"
#include "flight_model/flown_route.h"
#include "flight_model/ground_walk.h"

namespace velmor::airport {
namespace {

// Feet per arcsecond of latitude; of longitude, times the latitude's cosine.
constexpr double kFeetPerArcsecond = 101.27;
// No track flies faster than this over the ground (100 knots and a margin
// for the sampling's chords).
constexpr double kFastestFeetPerSecond = 1.2 * kHundredKnotsFeetPerSecond;
// The stretch of time told apart at once where the tracks are far apart.
constexpr double kWindowSeconds = 16.0;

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
  start.seconds = std::max(0.0, static_cast<double>(kDeparturePhaseSeconds) - liftOffSeconds);
  // A ceiling the climb-out does not reach is none: such climb-outs differ
  // in nothing else.
  const bool reached = flown && baseFeet + start.rateFeetPerSecond * start.seconds >= ceilingFeet;
  start.ceilingFeet = reached ? ceilingFeet : HUGE_VAL;
  return start;
}

AirTrack::AirTrack(const ClimbOutStart& start, GeoPoint reference, GroundOffset offset)
    : pattern_(false), climbOut_(start), seconds_(start.seconds), reference_(reference), offset_(offset) {}

AirTrack::AirTrack(const PatternStart& start, GeoPoint reference, GroundOffset offset)
    : pattern_(true),
      patternStart_(start),
      seconds_(static_cast<double>(kTouchdownSeconds)),
      reference_(reference),
      offset_(offset) {}

double AirTrack::altitudeAt(double tau) const {
  if (!pattern_)
    return climbOutAltitude(climbOut_.baseFeet, tau, climbOut_.rateFeetPerSecond, climbOut_.ceilingFeet);
  // The model's heights are at whole seconds: between them on the line
  // joining them.
  const double e = std::clamp(tau, 0.0, seconds_ - 1.0);
  const auto whole = static_cast<std::uint32_t>(e);
  const double f = e - whole;
  const double h0 = patternAltitudeAt(whole, patternStart_.baseFeet);
  return f > 0.0 ? h0 + f * (patternAltitudeAt(whole + 1, patternStart_.baseFeet) - h0) : h0;
}

double AirTrack::cornerSeconds() const {
  if (pattern_) return static_cast<double>(kTurnOntoFinalSeconds);
  if (!std::isfinite(climbOut_.ceilingFeet)) return HUGE_VAL;
  return climbOutLevelOffSeconds(climbOut_.baseFeet, climbOut_.rateFeetPerSecond, climbOut_.ceilingFeet);
}

HostPosition AirTrack::positionAt(double tau) const {
  if (pattern_) {
    const PatternStart& p = patternStart_;
    const HostPosition touchdown{p.touchdown.latitude, p.touchdown.longitude, 0.0};
    const auto e = static_cast<std::uint32_t>(std::min(tau, seconds_ - 1.0));
    return p.flown
               ? flownPatternPointAt(touchdown, p.landingHeadingRadians, e, p.baseFeet, offset_)
                     .point.position
               : patternPointAt(touchdown, p.landingHeadingRadians, approachLegAt(e), e, p.baseFeet, offset_)
                     .position;
  }
  const ClimbOutStart& c = climbOut_;
  const HostPosition from{c.liftOff.latitude, c.liftOff.longitude, 0.0};
  return c.turns ? flownClimbOut(from, c.headingRadians, c.target, tau, offset_).position
                 : climbOutPoint(from, c.headingRadians, tau, offset_);
}

void AirTrack::sample(std::size_t i, double* east, double* north) const {
  const auto samples = static_cast<std::size_t>(std::ceil(seconds_ / kAirTrackSampleSeconds)) + 1;
  if (chunks_.empty()) chunks_.resize((samples + kSamplesPerChunk - 1) / kSamplesPerChunk);
  i = std::min(i, samples - 1);
  std::unique_ptr<Chunk>& chunk = chunks_[i / kSamplesPerChunk];
  if (chunk == nullptr) {
    chunk = std::make_unique<Chunk>();
    chunk->fill(NAN);
  }
  const std::size_t k = i % kSamplesPerChunk;
  if (std::isnan((*chunk)[2 * k])) {
    const double tau = std::min(static_cast<double>(i) * kAirTrackSampleSeconds, seconds_);
    const HostPosition p = positionAt(tau);
    (*chunk)[2 * k] =
        static_cast<float>((signedLongitude(p.longitude) - reference_.longitude * kArcsecondsPerRadian) *
                           kFeetPerArcsecond * std::cos(reference_.latitude));
    (*chunk)[2 * k + 1] =
        static_cast<float>((p.latitude - reference_.latitude * kArcsecondsPerRadian) * kFeetPerArcsecond);
  }
  *east = (*chunk)[2 * k];
  *north = (*chunk)[2 * k + 1];
}

void AirTrack::near(double tau, double* east, double* north) const {
  constexpr auto kStep = static_cast<std::size_t>(kCoarseSeconds / kAirTrackSampleSeconds);
  const double x = std::clamp(tau, 0.0, seconds_) / kCoarseSeconds;
  sample(static_cast<std::size_t>(std::lround(x)) * kStep, east, north);
}

void AirTrack::at(double tau, double* east, double* north) const {
  const double x = std::clamp(tau, 0.0, seconds_) / kAirTrackSampleSeconds;
  const auto i = static_cast<std::size_t>(x);
  const double f = x - static_cast<double>(i);
  double e0, n0, e1, n1;
  sample(i, &e0, &n0);
  if (f <= 0.0) {
    *east = e0;
    *north = n0;
    return;
  }
  sample(i + 1, &e1, &n1);
  *east = e0 + f * (e1 - e0);
  *north = n0 + f * (n1 - n0);
}

bool tracksMeet(const AirTrack& a, double startA, const AirTrack& b, double startB, double horizontalFeet,
                double verticalFeet, double* when) {
  const double from = std::max(startA, startB);
  const double to = std::min(startA + a.seconds(), startB + b.seconds());
  if (!(to > from)) return false;
  const auto gap = [&](double t) { return a.altitudeAt(t - startA) - b.altitudeAt(t - startB); };
  // The heights differ linearly between the ends and the two corners: on
  // each piece, the seconds they are within `verticalFeet` are found from
  // its ends, and only there are the tracks looked at.
  double corners[4] = {from, to, startA + a.cornerSeconds(), startB + b.cornerSeconds()};
  std::sort(corners, corners + 4);
  double p = from;
  double gp = gap(from);
  for (const double q : corners) {
    if (!(q > p) || q > to) continue;
    const double gq = gap(q);
    // Where gp + (gq - gp) s lies within (-V, V), for s in [0, 1].
    double s0 = 0.0, s1 = 1.0;
    const double slope = gq - gp;
    if (slope == 0.0) {
      if (std::fabs(gp) >= verticalFeet) s0 = 2.0;
    } else {
      const double x = (-verticalFeet - gp) / slope, y = (verticalFeet - gp) / slope;
      s0 = std::max(0.0, std::min(x, y));
      s1 = std::min(1.0, std::max(x, y));
    }
    const double t0 = p + s0 * (q - p), t1 = p + s1 * (q - p);
    // A window at a time: told apart at once when too far apart at its
    // middle to meet in the time either side of it, else second by second.
    for (double w = t0; s0 <= s1 && w < t1; w += kWindowSeconds) {
      const double end = std::min(w + kWindowSeconds, t1);
      const double m = (w + end) / 2.0;
      double ae, an, be, bn;
      a.near(m - startA, &ae, &an);
      b.near(m - startB, &be, &bn);
      const double reach = (end - w) / 2.0 + 1.0 + AirTrack::kCoarseSeconds / 2.0;
      if (std::hypot(ae - be, an - bn) - 2.0 * kFastestFeetPerSecond * reach >= horizontalFeet) continue;
      for (double t = std::floor(w); t < end; t += 1.0) {
        const double start = std::max(t, p), next = std::min(t + 1.0, q);
        double ae0, an0, be0, bn0, ae1, an1, be1, bn1;
        a.at(start - startA, &ae0, &an0);
        b.at(start - startB, &be0, &bn0);
        a.at(next - startA, &ae1, &an1);
        b.at(next - startB, &be1, &bn1);
        // The least distance over the second, both on straight lines.
        if (leastOnStep(ae0 - be0, an0 - bn0, ae1 - be1, an1 - bn1) < horizontalFeet) {
          *when = start;
          return true;
        }
      }
    }
    p = q;
    gp = gq;
  }
  return false;
}

}  // namespace velmor::airport
