/*
 * Picks one landing direction for an airport and builds numbered arrival and departure paths
 * between that runway and a grid of stands beside it. Every place is first worked out in metres
 * along and right of the threshold, then turned into latitude and longitude by runwayPoint. Stand
 * positions and taxi paths both come from standPlace, which keeps the end of arrival n, the start
 * of departure n and standPosition(n - 1) at the same point. Nothing is kept between calls, so the
 * same runway gives the same layout again.
 */
#include "taxi_path_generator.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>

#include "flight_model/flight_constants.h"

namespace velmor::import {
namespace {

constexpr double kMetresPerFoot = 0.3048;
constexpr double kTouchdownMetres = 1000.0 * kMetresPerFoot;
constexpr double kShortestRunwayMetres = 300.0;
constexpr double kTaxiwayRightMetres = 120.0;
constexpr double kStandRowRightMetres[] = {190.0, 270.0};
constexpr double kStandSpacingMetres = 60.0;
constexpr double kStandSpanFraction = 0.7;  // of the runway's length, centred
constexpr double kExitFraction = 0.6;       // of the runway's length
constexpr double kExitTurnMetres = 100.0;   // down the runway while turning off onto the taxiway
constexpr double kTakeOffRollFraction = 0.6;
constexpr double kWestDegrees = 270.0;
// Serves two purposes: path steps shorter than this are dropped, and runway lengths that differ by
// no more than this count as equal.
constexpr double kSamePointMetres = 1.0;
// A segment of any other kind taxis at the plug-in's slowest speed.
constexpr std::uint16_t kTaxiNodeKind = 0;

const GeographicLib::Geodesic& earth() { return GeographicLib::Geodesic::WGS84(); }

// The azimuth is in degrees clockwise from true north and may pass 360, as a heading plus 90 does.
world::TaxiPointDef direct(const world::TaxiPointDef& from, double azimuthDegrees, double metres) {
  world::TaxiPointDef to;
  earth().Direct(from.latitudeDegrees, from.longitudeDegrees, azimuthDegrees, metres, to.latitudeDegrees,
                 to.longitudeDegrees);
  return to;
}

// The smaller angle between two headings, 0 to 180: for 350 and 10 the difference of 340 becomes
// 20.
double angleBetween(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

// A candidate for the runway in use. The total runs from end to end, without the displaced
// threshold taken off, so that both directions of one runway compare as equally long.
struct Direction {
  RunwayInUse runway;
  double totalMetres = 0.0;
};

Direction directionOf(const RunwayEnd& landing, const RunwayEnd& other) {
  Direction d;
  double metres = 0.0;
  double azimuth = 0.0;
  double azimuthAtEnd = 0.0;
  earth().Inverse(landing.latitudeDegrees, landing.longitudeDegrees, other.latitudeDegrees,
                  other.longitudeDegrees, metres, azimuth, azimuthAtEnd);
  d.totalMetres = metres;
  RunwayInUse& r = d.runway;
  r.landingEnd = landing.ident;
  // Inverse gives azimuths from -180 to 180, so a westerly -110 becomes 250.
  r.headingDegrees = azimuth < 0.0 ? azimuth + 360.0 : azimuth;
  // A displaced threshold over most of the runway is a data fault; keep
  // half the runway at least.
  const double displaced = std::min(landing.displacedThresholdFeet * kMetresPerFoot, metres / 2.0);
  r.threshold = direct({landing.latitudeDegrees, landing.longitudeDegrees}, azimuth, displaced);
  r.farEnd = {other.latitudeDegrees, other.longitudeDegrees};
  r.lengthMetres = metres - displaced;
  // The touchdown point moves closer on short runways: 4000 m gives 304.8 m, the lesser of that
  // and 800 m, while 1200 m gives 240 m.
  r.touchdownMetres = std::min(kTouchdownMetres, 0.2 * r.lengthMetres);
  return d;
}

// One more stand than there are whole gaps: on 4000 m, 2800 m of span holds 46 gaps of 60 m and so
// 47 stands.
std::size_t standsPerRow(const RunwayInUse& runway) {
  return static_cast<std::size_t>(kStandSpanFraction * runway.lengthMetres / kStandSpacingMetres) + 1;
}

// Along and right of stand `index`.
std::pair<double, double> standPlace(const RunwayInUse& runway, std::size_t index) {
  const std::size_t perRow = standsPerRow(runway);
  const std::size_t rows = sizeof kStandRowRightMetres / sizeof kStandRowRightMetres[0];
  // An index past the last stand wraps round to the first, which keeps the row lookup below within
  // its array.
  index %= perRow * rows;
  // Centres the row on the runway's middle. With 47 stands on 4000 m the first is at 2000 - 46 *
  // 30 = 620 m; index 50 is then the fourth of the second row, at 800 m along and 270 m right.
  const double first =
      runway.lengthMetres / 2.0 - static_cast<double>(perRow - 1) * kStandSpacingMetres / 2.0;
  return {first + static_cast<double>(index % perRow) * kStandSpacingMetres,
          kStandRowRightMetres[index / perRow]};
}

void addSegment(world::TaxiPathDef& path, const world::TaxiPointDef& to, std::uint16_t kind,
                const world::TaxiPointDef& from) {
  double metres = 0.0;
  earth().Inverse(from.latitudeDegrees, from.longitudeDegrees, to.latitudeDegrees, to.longitudeDegrees,
                  metres);
  // A step of almost no length has no usable direction, for instance when a stand's taxiway point
  // falls on the runway turn-off.
  if (metres < kSamePointMetres) return;
  path.segments.push_back({to, kind, 0, std::nullopt, std::nullopt});
}

// Chains points into one path, each segment starting where the last one kept ended.
class PathBuilder {
 public:
  PathBuilder(const std::string& icao, char letter, std::uint16_t number, const world::TaxiPointDef& origin) {
    path_.airport = icao;
    path_.letter = letter;
    path_.number = number;
    path_.origin = origin;
    last_ = origin;
  }
  void to(const world::TaxiPointDef& point, std::uint16_t kind) {
    const std::size_t before = path_.segments.size();
    addSegment(path_, point, kind, last_);
    // A dropped point must not become the new start, or a run of tiny steps would vanish although
    // together they cover a real distance.
    if (path_.segments.size() != before) last_ = point;
  }
  world::TaxiPathDef path() const { return path_; }

 private:
  world::TaxiPathDef path_;
  world::TaxiPointDef last_;
};

}  // namespace

// A negative `right` lies left of the centre line. The sideways step is taken at right angles to
// the heading at the threshold.
world::TaxiPointDef runwayPoint(const RunwayInUse& runway, double along, double right) {
  const world::TaxiPointDef onCentreLine = direct(runway.threshold, runway.headingDegrees, along);
  return right == 0.0 ? onCentreLine : direct(onCentreLine, runway.headingDegrees + 90.0, right);
}

std::optional<RunwayInUse> runwayInUse(const OpenAirport& airport) {
  std::optional<Direction> best;
  for (const Runway& runway : airport.runways) {
    for (const bool lowEnd : {true, false}) {
      Direction d = directionOf(lowEnd ? runway.low : runway.high, lowEnd ? runway.high : runway.low);
      d.runway.name = runway.low.ident + "/" + runway.high.ident;
      // Tests the full surface, so a displaced threshold can leave less than 300 m of landing
      // length, though at least half the surface.
      if (d.totalMetres < kShortestRunwayMetres) continue;
      // A clearly longer runway wins whatever its direction; heading decides only within the 1 m
      // tolerance. For 07/25 the headings 70 and 250 are 160 and 20 degrees from west, so 25 is
      // chosen. Parallel runways of nearly equal length are compared in the same way, and an exact
      // tie keeps the one seen first.
      const bool longer = !best || d.totalMetres > best->totalMetres + kSamePointMetres;
      const bool sameRunway = best && std::fabs(d.totalMetres - best->totalMetres) <= kSamePointMetres;
      if (longer || (sameRunway && angleBetween(d.runway.headingDegrees, kWestDegrees) <
                                       angleBetween(best->runway.headingDegrees, kWestDegrees))) {
        best = d;
      }
    }
  }
  if (!best) return std::nullopt;
  return best->runway;
}

std::size_t standCapacity(const RunwayInUse& runway) {
  return standsPerRow(runway) * (sizeof kStandRowRightMetres / sizeof kStandRowRightMetres[0]);
}

world::TaxiPointDef standPosition(const RunwayInUse& runway, std::size_t index) {
  const auto [along, right] = standPlace(runway, index);
  return runwayPoint(runway, along, right);
}

std::vector<world::TaxiPathDef> generateTaxiPaths(const std::string& icao, const RunwayInUse& runway,
                                                  std::size_t stands) {
  const double length = runway.lengthMetres;
  // Touchdown is at most 0.2 of the length, so the lower bound is at most 0.4 and stays below the
  // upper, as std::clamp requires. With the present constants the result is 0.6 of the length,
  // 2400 m on 4000 m.
  const double exit = std::clamp(kExitFraction * length, runway.touchdownMetres + 0.2 * length, 0.9 * length);
  // The cap matters on short runways: with 150 m the turn-off would otherwise join at 190 m, past
  // the far end.
  const double joinAlong = std::min(exit + kExitTurnMetres, length);
  const world::TaxiPointDef touchdown = runwayPoint(runway, runway.touchdownMetres, 0.0);
  const world::TaxiPointDef rollOutEnd = runwayPoint(runway, exit, 0.0);
  const world::TaxiPointDef taxiwayJoin = runwayPoint(runway, joinAlong, kTaxiwayRightMetres);
  const world::TaxiPointDef holdingPoint = runwayPoint(runway, 0.0, kTaxiwayRightMetres);
  const world::TaxiPointDef lineUp = runway.threshold;
  const world::TaxiPointDef liftOff = runwayPoint(runway, kTakeOffRollFraction * length, 0.0);

  std::vector<world::TaxiPathDef> paths;
  // Capped at the capacity because standPlace wraps: more paths would put two numbers on one
  // stand.
  for (std::size_t k = 0; k < std::min(stands, standCapacity(runway)); ++k) {
    const auto number = static_cast<std::uint16_t>(k + 1);
    const auto [along, right] = standPlace(runway, k);
    const world::TaxiPointDef stand = runwayPoint(runway, along, right);
    const world::TaxiPointDef abeam = runwayPoint(runway, along, kTaxiwayRightMetres);

    // The roll-out is the first segment: the pattern is laid out around it.
    PathBuilder arrival(icao, 'A', number, touchdown);
    arrival.to(rollOutEnd, kTaxiNodeKind);
    arrival.to(taxiwayJoin, kTaxiNodeKind);
    // The taxiway is followed in either direction: a stand at 620 m is reached by turning back
    // from the join at 2500 m.
    arrival.to(abeam, kTaxiNodeKind);
    arrival.to(stand, kTaxiNodeKind);
    paths.push_back(arrival.path());

    PathBuilder departure(icao, 'D', number, stand);
    departure.to(abeam, kTaxiNodeKind);
    // Only the way out of the stand is taxied at the slow kind; the parallel taxiway and the
    // line-up use the fast one.
    departure.to(holdingPoint, kFastTaxiNodeKind);
    departure.to(lineUp, kFastTaxiNodeKind);
    departure.to(liftOff, kTakeOffRollNodeKind);
    paths.push_back(departure.path());
  }
  return paths;
}

}  // namespace velmor::import
