/*
 * Turns an airport's runway surfaces into the runway directions in use, each marked for landings,
 * take-offs or both. Each surface is first measured on the WGS84 ellipsoid from both ends, and
 * surfaces that are too short drop out. From there the set is either picked by wind, length and
 * spacing, or built from runway ends named by the caller. Two further functions convert between
 * positions and metres along and right of a runway's centre line, and the automatic choice uses
 * one of them to find parallels that lie too close together.
 */
#include "runway_configuration.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>

#include "data/angles.h"

namespace velmor::airport {
namespace {

constexpr double kMetresPerFoot = 0.3048;
constexpr double kTouchdownMetres = 1000.0 * kMetresPerFoot;
constexpr double kWestDegrees = 270.0;
// Runways this close to the landing direction are used with it.
constexpr double kAlignedDegrees = 30.0;
// A runway much shorter than the one landing first takes none of its traffic.
constexpr double kShortestShareOfLongest = 0.4;
// Lengths this close count as equal, so the two directions of one runway, measured separately, are
// told apart by heading and not by rounding.
constexpr double kSameLengthMetres = 1.0;
// Parallels closer than this cannot be used apart: only the longer is.
constexpr double kIndependentParallelMetres = 210.0;
constexpr double kParallelDegrees = 10.0;

const GeographicLib::Geodesic& earth() { return GeographicLib::Geodesic::WGS84(); }

world::TaxiPointDef direct(const world::TaxiPointDef& from, double azimuthDegrees, double metres) {
  world::TaxiPointDef to;
  earth().Direct(from.latitudeDegrees, from.longitudeDegrees, azimuthDegrees, metres, to.latitudeDegrees,
                 to.longitudeDegrees);
  return to;
}

// The smaller angle between two headings, 0 to 180, across north as well: 350 and 10 differ by
// 340, which gives 20.
double angleBetween(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

// The total is the whole surface from end to end and ranks the runways; the length inside `runway`
// starts at the displaced threshold and may differ between the two directions.
struct Direction {
  RunwayDirection runway;
  double totalMetres = 0.0;
};

Direction directionOf(const RunwayEnd& landing, const RunwayEnd& other, const std::string& name) {
  Direction d;
  double metres = 0.0;
  double azimuth = 0.0;
  double azimuthAtEnd = 0.0;
  earth().Inverse(landing.latitudeDegrees, landing.longitudeDegrees, other.latitudeDegrees,
                  other.longitudeDegrees, metres, azimuth, azimuthAtEnd);
  d.totalMetres = metres;
  RunwayDirection& r = d.runway;
  r.name = name;
  r.landingEnd = landing.ident;
  // The geodesic solver gives azimuths from -180 to 180, so a westward -90 becomes 270.
  r.headingDegrees = azimuth < 0.0 ? azimuth + 360.0 : azimuth;
  // A displaced threshold over most of the runway is a data fault; keep
  // half the runway at least.
  const double displaced = std::min(landing.displacedThresholdFeet * kMetresPerFoot, metres / 2.0);
  r.threshold = direct({landing.latitudeDegrees, landing.longitudeDegrees}, azimuth, displaced);
  r.farEnd = {other.latitudeDegrees, other.longitudeDegrees};
  r.lengthMetres = metres - displaced;
  // The fixed distance of 304.8 m holds from 1524 m of usable length; below that a fifth of the
  // length is taken, 200 m on a 1000 m runway.
  r.touchdownMetres = std::min(kTouchdownMetres, 0.2 * r.lengthMetres);
  return d;
}

// Both directions of every runway long enough to use.
std::vector<Direction> directionsOf(const std::vector<RunwaySurface>& surfaces) {
  std::vector<Direction> all;
  for (const RunwaySurface& s : surfaces) {
    const std::string name = s.low.ident + "/" + s.high.ident;
    for (const bool lowEnd : {true, false}) {
      Direction d = directionOf(lowEnd ? s.low : s.high, lowEnd ? s.high : s.low, name);
      if (d.totalMetres >= kShortestRunwayMetres) all.push_back(d);
    }
  }
  return all;
}

// Landings on the longest, take-offs from the next, and so on; one runway
// alone does both.
RunwayConfiguration withUses(std::vector<Direction> used) {
  std::stable_sort(used.begin(), used.end(),
                   [](const Direction& a, const Direction& b) { return a.totalMetres > b.totalMetres; });
  RunwayConfiguration c;
  for (std::size_t i = 0; i < used.size(); ++i) {
    // Uses alternate down the sorted list: with three runways the longest and the shortest land
    // and the middle one takes off.
    const RunwayUse use = used.size() == 1 ? RunwayUse::Mixed
                          : i % 2 == 0     ? RunwayUse::Landing
                                           : RunwayUse::TakeOff;
    c.runways.push_back({used[i].runway, use});
  }
  return c;
}

}  // namespace

const char* runwayUseName(RunwayUse use) {
  switch (use) {
    case RunwayUse::Landing:
      return "landing";
    case RunwayUse::TakeOff:
      return "take-off";
    case RunwayUse::Mixed:
      // Leaves the switch for the shared return below, which also covers a value outside the
      // enumeration.
      break;
  }
  return "mixed";
}

// Gives indexes into `runways`, in its order, so they hold only while that vector is unchanged.
std::vector<std::size_t> RunwayConfiguration::landing() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < runways.size(); ++i) {
    if (runways[i].lands()) out.push_back(i);
  }
  return out;
}

std::vector<std::size_t> RunwayConfiguration::takeOff() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < runways.size(); ++i) {
    if (runways[i].takesOff()) out.push_back(i);
  }
  return out;
}

std::optional<RunwayConfiguration> configureRunways(const std::vector<RunwaySurface>& surfaces,
                                                    std::optional<double> windDegrees) {
  const std::vector<Direction> all = directionsOf(surfaces);
  if (all.empty()) return std::nullopt;
  // The direction the traffic lands in: with a wind, the longest runway
  // within 30 degrees of it (else the one closest to it); without, the
  // longest runway toward the west.
  const Direction* first = nullptr;
  // The wind is compared with the landing heading as it stands: a wind of 270 favours landing on
  // heading 270.
  const double toward = windDegrees.value_or(kWestDegrees);
  for (const Direction& d : all) {
    if (first == nullptr) {
      first = &d;
      continue;
    }
    const double off = angleBetween(d.runway.headingDegrees, toward);
    const double firstOff = angleBetween(first->runway.headingDegrees, toward);
    bool better = false;
    if (windDegrees) {
      const bool aligned = off <= kAlignedDegrees;
      const bool firstAligned = firstOff <= kAlignedDegrees;
      // Being within 30 degrees outranks length. With a wind of 270, a 2000 m runway heading 260
      // beats a 3000 m one heading 220, but loses to a 3000 m one heading 250.
      if (aligned != firstAligned) {
        better = aligned;
      } else if (aligned) {
        better = d.totalMetres > first->totalMetres + kSameLengthMetres ||
                 (std::fabs(d.totalMetres - first->totalMetres) <= kSameLengthMetres && off < firstOff);
      } else {
        better = off < firstOff;
      }
    } else {
      // Both directions of a runway tie on length, so the one nearer west wins: 260 over 80.
      better = d.totalMetres > first->totalMetres + kSameLengthMetres ||
               (std::fabs(d.totalMetres - first->totalMetres) <= kSameLengthMetres && off < firstOff);
    }
    if (better) first = &d;
  }
  std::vector<const Direction*> aligned;
  for (const Direction& d : all) {
    // Measured from the first runway's heading, not from the wind, which also drops the opposite
    // direction of every runway kept.
    if (angleBetween(d.runway.headingDegrees, first->runway.headingDegrees) > kAlignedDegrees) continue;
    if (d.totalMetres < kShortestShareOfLongest * first->totalMetres) continue;
    aligned.push_back(&d);
  }
  // Longest first, because the loop below keeps a runway only if it clears those already kept; in
  // another order a short parallel could displace a longer one.
  std::stable_sort(aligned.begin(), aligned.end(),
                   [](const Direction* a, const Direction* b) { return a->totalMetres > b->totalMetres; });
  std::vector<Direction> used;
  for (const Direction* d : aligned) {
    const bool tooClose = std::any_of(used.begin(), used.end(), [&](const Direction& u) {
      if (angleBetween(u.runway.headingDegrees, d->runway.headingDegrees) > kParallelDegrees) return false;
      // Only the sideways offset counts, however far apart the runways lie lengthwise. Both ends
      // must be within the limit: a runway 150 m off at one end and 250 m at the other is kept.
      return std::fabs(inRunwayFrame(u.runway, d->runway.threshold).right) < kIndependentParallelMetres &&
             std::fabs(inRunwayFrame(u.runway, d->runway.farEnd).right) < kIndependentParallelMetres;
    });
    if (!tooClose) used.push_back(*d);
  }
  return withUses(used);
}

// Takes the ends as named, with no check of wind, alignment or spacing between them. Ends must
// match exactly, and landing ends come first in the result. `problem` is written only on failure
// and must point to a string.
std::optional<RunwayConfiguration> configuredByHand(const std::vector<RunwaySurface>& surfaces,
                                                    const std::vector<std::string>& landingEnds,
                                                    const std::vector<std::string>& takeOffEnds,
                                                    std::string* problem) {
  const std::vector<Direction> all = directionsOf(surfaces);
  RunwayConfiguration c;
  std::vector<std::string> named = landingEnds;
  named.insert(named.end(), takeOffEnds.begin(), takeOffEnds.end());
  for (const std::string& end : named) {
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const Direction& d) { return d.runway.landingEnd == end; });
    if (found == all.end()) {
      *problem = "runway end \"" + end + "\" is not an end of a runway of 300 m or more at the airport";
      return std::nullopt;
    }
    // An end named in both lists was given its mixed use when first met, so a second entry would
    // duplicate the runway.
    if (std::any_of(c.runways.begin(), c.runways.end(),
                    [&](const RunwayInUse& r) { return r.direction.landingEnd == end; }))
      continue;
    const bool lands = std::find(landingEnds.begin(), landingEnds.end(), end) != landingEnds.end();
    const bool takesOff = std::find(takeOffEnds.begin(), takeOffEnds.end(), end) != takeOffEnds.end();
    c.runways.push_back({found->runway, lands && takesOff ? RunwayUse::Mixed
                                        : lands           ? RunwayUse::Landing
                                                          : RunwayUse::TakeOff});
  }
  if (c.landing().empty() || c.takeOff().empty()) {
    *problem = "a configuration needs a runway end to land on and one to take off from";
    return std::nullopt;
  }
  return c;
}

// Negative `along` lies before the landing threshold and negative `right` lies to the left. The
// sideways step is square to the heading at the threshold, close enough over runway distances.
world::TaxiPointDef runwayPoint(const RunwayDirection& runway, double along, double right) {
  const world::TaxiPointDef onCentreLine = direct(runway.threshold, runway.headingDegrees, along);
  return right == 0.0 ? onCentreLine : direct(onCentreLine, runway.headingDegrees + 90.0, right);
}

// Splits the distance and bearing from the threshold into two parts: a point 1000 m away, 10
// degrees clockwise of the heading, is about 985 m along and 174 m right. The angle needs no
// wrapping, since sine and cosine repeat every full turn.
RunwayFrame inRunwayFrame(const RunwayDirection& runway, const world::TaxiPointDef& point) {
  double metres = 0.0;
  double azimuth = 0.0;
  double azimuthAtEnd = 0.0;
  earth().Inverse(runway.threshold.latitudeDegrees, runway.threshold.longitudeDegrees, point.latitudeDegrees,
                  point.longitudeDegrees, metres, azimuth, azimuthAtEnd);
  const double angle = (azimuth - runway.headingDegrees) * kRadiansPerDegree;
  return {metres * std::cos(angle), metres * std::sin(angle)};
}

}  // namespace velmor::airport
