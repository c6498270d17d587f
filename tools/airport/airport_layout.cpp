#include "airport_layout.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>

#include "airport_rules.h"
#include "flight_model/flight_constants.h"
#include "flight_model/ground_walk.h"

namespace velmor::airport {
namespace {

constexpr double kMetresPerFoot = 0.3048;
// The roll-out: this far past touchdown at the plug-in's 40 ft/s, then a
// turn-off that is clear of the runway after another 100 m along it.
constexpr double kRollOutMetres = 1200.0 * kMetresPerFoot;
constexpr double kTurnOffAlongMetres = 100.0;
constexpr double kTurnOffClearMetres = 60.0;
constexpr double kTaxiwayMetres = 180.0;  // from the centre line: clear of a widebody on the runway
constexpr double kTaxiwayJoinAlongMetres = 200.0;
constexpr double kApronAfterJoinMetres = 150.0;
constexpr double kLaneEntryBeforeStandsMetres = 40.0;
// Taxilanes: the first this far from the centre line, the next ones one
// block further each; a block is the lane and a row of stands each side.
constexpr double kFirstLaneMetres = 320.0;
constexpr double kLaneHalfWidthMetres = 25.0;
constexpr double kBlockMetres = 2.0 * (kLaneHalfWidthMetres + 70.0) + 20.0;
constexpr double kRunwayEndMarginMetres = 200.0;
constexpr double kShortestRowMetres = 600.0;
constexpr std::size_t kMostBlocks = 4;
constexpr double kTakeOffRollMetres = 1800.0;
constexpr double kTakeOffRollShare = 0.6;
constexpr double kSamePointMetres = 1.0;
// Each band's take-off roll ends this much short of the band before's.
constexpr double kBandRollStepMetres = 5.0;
constexpr std::size_t kMostBands = 24;
// Bands are added for this share of the most slowing allowed.
constexpr double kBandShare = 0.8;
constexpr double kOvershootSeconds = kSegmentMarginSeconds;
// Nodes of the taxi and of the turn-off have kind 0: the arrival drives all
// but its first at 20 ft/s whatever their kind, a departure at 15.
constexpr std::uint16_t kTaxiNodeKind = 0;

const GeographicLib::Geodesic& earth() { return GeographicLib::Geodesic::WGS84(); }

double metresBetween(const world::TaxiPointDef& a, const world::TaxiPointDef& b) {
  double metres = 0.0;
  earth().Inverse(a.latitudeDegrees, a.longitudeDegrees, b.latitudeDegrees, b.longitudeDegrees, metres);
  return metres;
}

// The host carries a taxiing aircraft on for up to a frame past each
// segment's end before the next turn: at 20 ft/s and a frame a second, some
// 6 m along the taxilane and again into the stand. Stands leave room for it.
constexpr double kOvershootMetres = 6.0;

double standWidthMetres(world::SizeClass size) {
  const double span = world::typicalSpanFeet(size) * kMetresPerFoot;
  return span + 7.5 + 2.0 * kOvershootMetres;
}

// The aircraft's centre stands half its length (about its span) behind the
// lane's edge.
double standDepthMetres(world::SizeClass size) {
  return kLaneHalfWidthMetres + world::typicalSpanFeet(size) * kMetresPerFoot / 2.0;
}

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
    if (metresBetween(last_, point) < kSamePointMetres) return;
    path_.segments.push_back({point, kind, 0, std::nullopt, std::nullopt});
    last_ = point;
  }
  const world::TaxiPathDef& path() const { return path_; }

 private:
  world::TaxiPathDef path_;
  world::TaxiPointDef last_;
};

// The host carries an aircraft along each segment for the half second the
// plug-in adds to its time too, and the next segment starts from where it
// is: segments are given that much less length than they run, so that the
// aircraft ends where the path does (up to a frame's motion either way).
// The take-off roll is left whole.
void allowForOvershoot(world::TaxiPathDef* path, NodeSpeedRule speed) {
  world::TaxiPointDef from = path->origin;
  std::uint32_t index = 0;
  for (world::TaxiSegmentDef& s : path->segments) {
    const double feet = metresBetween(from, s.to) * kFeetPerMetre;
    from = s.to;
    const double v = static_cast<double>(speed(index++, s.kind));
    if (s.kind == kTakeOffRollNodeKind) continue;
    s.lengthFeet = std::max(feet / 2.0, feet - v * kOvershootSeconds);
  }
}

// Seconds each node of a path takes, with the plug-in's half-second margin.
std::vector<double> nodeSeconds(const world::TaxiPathDef& path, NodeSpeedRule speed) {
  std::vector<double> out;
  world::TaxiPointDef from = path.origin;
  std::uint32_t index = 0;
  for (const world::TaxiSegmentDef& s : path.segments) {
    const double feet = s.lengthFeet.value_or(metresBetween(from, s.to) * kFeetPerMetre);
    out.push_back(feet / static_cast<double>(speed(index++, s.kind)) + kSegmentMarginSeconds);
    from = s.to;
  }
  return out;
}

RunwayDirection lineOf(const world::TaxiPointDef& from, const world::TaxiPointDef& to) {
  RunwayDirection line;
  double metres = 0.0;
  double azimuth = 0.0;
  double azimuthAtEnd = 0.0;
  earth().Inverse(from.latitudeDegrees, from.longitudeDegrees, to.latitudeDegrees, to.longitudeDegrees,
                  metres, azimuth, azimuthAtEnd);
  line.threshold = from;
  line.headingDegrees = azimuth;
  line.lengthMetres = metres;
  return line;
}

// The room across the runway on one side (+1 right, -1 left) before
// another runway in use, metres.
double roomOnSide(const RunwayConfiguration& c, std::size_t runway, double side) {
  const RunwayDirection& own = c.runways[runway].direction;
  double room = 1e9;
  for (std::size_t i = 0; i < c.runways.size(); ++i) {
    if (i == runway) continue;
    const RunwayDirection& other = c.runways[i].direction;
    for (const world::TaxiPointDef& p : {other.threshold, other.farEnd}) {
      const double across = inRunwayFrame(own, p).right * side;
      if (across > 0.0) room = std::min(room, across);
    }
  }
  return room;
}

// How far along from `from` an apron band on one side (+1 right, -1 left)
// of the runway, `across` metres wide beyond the taxiway, runs before
// another runway in use crosses it.
double freeAlong(const RunwayConfiguration& c, std::size_t runway, double side, double from, double to,
                 double across) {
  const RunwayDirection& own = c.runways[runway].direction;
  double free = to - from;
  constexpr double kStepMetres = 25.0;
  constexpr double kClearOfRunwayMetres = 100.0;
  for (std::size_t i = 0; i < c.runways.size(); ++i) {
    if (i == runway) continue;
    const RunwayDirection& other = c.runways[i].direction;
    const double length = std::max(other.lengthMetres, 1.0);
    for (double d = -kClearOfRunwayMetres; d <= length + kClearOfRunwayMetres; d += kStepMetres) {
      const RunwayFrame f = inRunwayFrame(own, runwayPoint(other, d, 0.0));
      const double a = f.right * side;
      if (a < kTaxiwayMetres - kClearOfRunwayMetres || a > kTaxiwayMetres + across + kClearOfRunwayMetres)
        continue;
      if (f.along + kClearOfRunwayMetres < from) continue;
      free = std::min(free, std::max(0.0, f.along - kClearOfRunwayMetres - from));
    }
  }
  return free;
}

struct ApronPlan {
  double side = 1.0;  // +1: right of the landing direction
  std::size_t blocks = 1;
  double firstAlong = 0.0;  // where the stands begin
  double rowMetres = 0.0;   // how far along a row runs at most
};

// Each band's take-off roll ends a few metres short of the band before's:
// the compiler tells lanes apart by where their rolls end.
double rollMetres(const RunwayDirection& takeOff, std::size_t band) {
  return std::min(kTakeOffRollMetres, kTakeOffRollShare * takeOff.lengthMetres) -
         static_cast<double>(band) * kBandRollStepMetres;
}

}  // namespace

std::vector<Lane> lanesOf(const RunwayConfiguration& configuration) {
  std::vector<Lane> lanes;
  for (const std::size_t l : configuration.landing()) {
    if (configuration.runways[l].use == RunwayUse::Mixed) {
      lanes.push_back({l, l});
      continue;
    }
    // The nearest runway that takes off: its departures cross the fewest
    // runways on their way there.
    const RunwayDirection& own = configuration.runways[l].direction;
    std::size_t nearest = l;
    double best = 1e300;
    for (const std::size_t t : configuration.takeOff()) {
      if (configuration.runways[t].use == RunwayUse::Mixed) continue;
      const double across = std::fabs(inRunwayFrame(own, configuration.runways[t].direction.threshold).right);
      if (across < best) {
        best = across;
        nearest = t;
      }
    }
    lanes.push_back({l, nearest});
  }
  return lanes;
}

std::vector<Lane> lanesOf(const RunwayConfiguration& configuration, std::size_t bands) {
  const std::vector<Lane> runwayLanes = lanesOf(configuration);
  std::vector<Lane> lanes;
  for (std::size_t b = 0; b < std::max<std::size_t>(bands, 1); ++b)
    lanes.insert(lanes.end(), runwayLanes.begin(), runwayLanes.end());
  return lanes;
}

std::size_t laneOfStay(std::uint32_t planId, std::size_t legIndex, std::size_t laneCount) {
  if (laneCount == 0) return 0;
  return static_cast<std::size_t>((std::uint64_t{planId} * 7u + legIndex) % laneCount);
}

AirportLayout layOutAirport(const std::string& icao, const RunwayConfiguration& configuration,
                            const std::vector<StandsBySize>& standsByLane) {
  AirportLayout layout;
  const std::vector<Lane> runwayLanes = lanesOf(configuration);
  if (runwayLanes.empty()) return layout;
  const std::size_t runwayLaneCount = runwayLanes.size();
  layout.bands = std::max<std::size_t>(1, (standsByLane.size() + runwayLaneCount - 1) / runwayLaneCount);
  layout.lanes = lanesOf(configuration, layout.bands);
  layout.laneTimes.resize(layout.lanes.size());
  // The stands as laid out, numbered once all are: lane by lane, so that
  // the compiler, which numbers lanes by their first stand, numbers them
  // as the planner does.
  struct Built {
    std::size_t lane = 0;
    LaidOutStand stand;
    world::TaxiPathDef arrival, departure;
  };
  std::vector<Built> built;
  struct Extremes {
    std::size_t quickest = 0, slowest = 0;  // into `built`
  };
  std::vector<Extremes> extremes(layout.lanes.size());
  for (const std::size_t landing : configuration.landing()) {
    const RunwayDirection& runway = configuration.runways[landing].direction;
    const double length = runway.lengthMetres;
    ApronPlan apron;
    const double rollOutEnd = std::min(runway.touchdownMetres + kRollOutMetres, 0.6 * length);
    const double turnOff = rollOutEnd + kTurnOffAlongMetres;
    const double join = rollOutEnd + kTaxiwayJoinAlongMetres;
    apron.firstAlong = join + kApronAfterJoinMetres;
    const double rowEnd = std::max(apron.firstAlong + kShortestRowMetres, length - kRunwayEndMarginMetres);
    // The side whose band is the longer before another runway crosses it.
    const double band = kFirstLaneMetres - kTaxiwayMetres + kBlockMetres;
    const double rightFree = freeAlong(configuration, landing, 1.0, apron.firstAlong, rowEnd, band);
    const double leftFree = freeAlong(configuration, landing, -1.0, apron.firstAlong, rowEnd, band);
    // The side toward the take-off runway when it has room enough: the
    // departures then do not cross their own landing runway.
    double toward = 0.0;
    for (const Lane& lane : runwayLanes) {
      if (lane.landing == landing && lane.takeOff != landing)
        toward = inRunwayFrame(runway, configuration.runways[lane.takeOff].direction.threshold).right >= 0.0
                     ? 1.0
                     : -1.0;
    }
    apron.side = rightFree >= leftFree ? 1.0 : -1.0;
    if (toward != 0.0 && (toward > 0.0 ? rightFree : leftFree) >= 0.5 * std::max(rightFree, leftFree))
      apron.side = toward;
    const double room = roomOnSide(configuration, landing, apron.side) - kTaxiwayMetres;
    apron.blocks = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::max(0.0, (room - kFirstLaneMetres) / kBlockMetres)), 1, kMostBlocks);
    apron.rowMetres = std::max(kShortestRowMetres / 2.0, apron.side > 0.0 ? rightFree : leftFree);
    const auto at = [&](double along, double across) {
      return runwayPoint(runway, along, across * apron.side);
    };
    const world::TaxiPointDef touchdown = at(runway.touchdownMetres, 0.0);
    const world::TaxiPointDef rollOut = at(rollOutEnd, 0.0);
    const world::TaxiPointDef clear = at(turnOff, kTurnOffClearMetres);
    const world::TaxiPointDef onTaxiway = at(join, kTaxiwayMetres);
    const double entryAlong = apron.firstAlong - kLaneEntryBeforeStandsMetres;
    const world::TaxiPointDef taxiwayAtEntry = at(entryAlong, kTaxiwayMetres);
    const world::TaxiPointDef holding = at(0.0, kTaxiwayMetres);

    // The stands of this runway's lanes, band by band and largest first in
    // each, each where the taxi to the holding point is the shortest left:
    // the row, of the blocks there are, whose next stand is the nearest
    // along its taxilane and the taxiway, so that a band's stands lie
    // together in what they take to reach the roll.
    struct Row {
      double cursor = 0.0;  // metres along from firstAlong
    };
    // As many blocks from the start as the stands fill, up to the most: a
    // block added once the others are full would take the stands laid out
    // after it nearer the holding point than those before, out of the
    // order of their bands.
    double widths = 0.0;
    for (std::size_t laneIndex = 0; laneIndex < layout.lanes.size(); ++laneIndex) {
      if (layout.lanes[laneIndex].landing != landing || laneIndex >= standsByLane.size()) continue;
      for (std::size_t size = 0; size < kSizeClasses; ++size)
        widths += static_cast<double>(standsByLane[laneIndex][size]) *
                  standWidthMetres(static_cast<world::SizeClass>(size));
    }
    // A row holds up to a stand's width less than its length.
    const double perBlock =
        2.0 * std::max(1.0, apron.rowMetres - standWidthMetres(world::SizeClass::Widebody));
    const std::size_t blocks = std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(widths / perBlock)),
                                                       apron.blocks, 2 * kMostBlocks);
    std::vector<Row> rows(2 * blocks);
    const std::size_t firstBuilt = built.size();
    for (std::size_t laneIndex = 0; laneIndex < layout.lanes.size(); ++laneIndex) {
      const Lane& lane = layout.lanes[laneIndex];
      if (lane.landing != landing) continue;
      const std::size_t bandOfLane = laneIndex / runwayLaneCount;
      const RunwayDirection& takeOff = configuration.runways[lane.takeOff].direction;
      const StandsBySize wanted = laneIndex < standsByLane.size() ? standsByLane[laneIndex] : StandsBySize{};
      for (int size = static_cast<int>(kSizeClasses) - 1; size >= 0; --size) {
        const auto sizeClass = static_cast<world::SizeClass>(size);
        for (std::size_t k = 0; k < wanted[static_cast<std::size_t>(size)]; ++k) {
          const double width = standWidthMetres(sizeClass);
          // The row with room nearest the holding point; a block more when
          // all are full, up to the most; then the emptiest row.
          std::size_t chosen = rows.size();
          double nearest = 1e300;
          for (std::size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].cursor + width > apron.rowMetres) continue;
            const double reach = rows[r].cursor + static_cast<double>(r / 2) * kBlockMetres;
            if (reach < nearest) {
              nearest = reach;
              chosen = r;
            }
          }
          if (chosen == rows.size() && rows.size() / 2 < 2 * kMostBlocks) {
            rows.resize(rows.size() + 2);
            chosen = rows.size() - 2;
          }
          if (chosen == rows.size()) {
            chosen = static_cast<std::size_t>(
                std::min_element(rows.begin(), rows.end(),
                                 [](const Row& a, const Row& b) { return a.cursor < b.cursor; }) -
                rows.begin());
          }
          const double along = apron.firstAlong + rows[chosen].cursor + width / 2.0;
          rows[chosen].cursor += width;
          const double laneAcross = kFirstLaneMetres + static_cast<double>(chosen / 2) * kBlockMetres;
          const double standAcross =
              laneAcross + (chosen % 2 == 0 ? -1.0 : 1.0) * standDepthMetres(sizeClass);
          const world::TaxiPointDef laneEntry = at(entryAlong, laneAcross);
          const world::TaxiPointDef abeam = at(along, laneAcross);
          const world::TaxiPointDef stand = at(along, standAcross);

          // The roll-out is the first segment: the pattern is laid out around it.
          // Light aircraft stand on the low paths, their models nearer the ground.
          const bool light = sizeClass == world::SizeClass::Light;
          PathBuilder arrival(icao, light ? 'a' : 'A', 0, touchdown);
          arrival.to(rollOut, kTaxiNodeKind);
          arrival.to(clear, kTaxiNodeKind);
          arrival.to(onTaxiway, kTaxiNodeKind);
          arrival.to(taxiwayAtEntry, kTaxiNodeKind);
          arrival.to(laneEntry, kTaxiNodeKind);
          arrival.to(abeam, kTaxiNodeKind);
          arrival.to(stand, kTaxiNodeKind);

          PathBuilder departure(icao, light ? 'd' : 'D', 0, stand);
          departure.to(abeam, kTaxiNodeKind);
          departure.to(laneEntry, kFastTaxiNodeKind);
          departure.to(taxiwayAtEntry, kFastTaxiNodeKind);
          departure.to(holding, kFastTaxiNodeKind);
          if (lane.takeOff != landing) {
            // To the other runway's holding point, on the side facing this one.
            const double facing = inRunwayFrame(takeOff, holding).right >= 0.0 ? 1.0 : -1.0;
            departure.to(runwayPoint(takeOff, 0.0, facing * kTaxiwayMetres), kFastTaxiNodeKind);
          }
          departure.to(takeOff.threshold, kFastTaxiNodeKind);
          departure.to(runwayPoint(takeOff, rollMetres(takeOff, bandOfLane), 0.0), kTakeOffRollNodeKind);
          Built b;
          b.lane = laneIndex;
          b.stand = {0, laneIndex, sizeClass, stand};
          b.arrival = arrival.path();
          b.arrival.standSize = sizeClass;
          b.departure = departure.path();
          b.departure.standSize = sizeClass;
          built.push_back(std::move(b));
        }
      }
    }

    // The bands by what their stands take to reach the roll: the stands of
    // each runway lane in that order, each to the first band that still
    // wants a stand of its size. A band's stands so lie together in time
    // even where the widths of their sizes took them out of order.
    for (std::size_t runwayLane = 0; runwayLane < runwayLaneCount; ++runwayLane) {
      if (runwayLanes[runwayLane].landing != landing) continue;
      std::vector<std::size_t> order;
      std::vector<double> reach(built.size(), 0.0);
      for (std::size_t i = firstBuilt; i < built.size(); ++i) {
        if (built[i].lane % runwayLaneCount != runwayLane) continue;
        order.push_back(i);
        reach[i] = departureTimesOf(built[i].departure).takeOffRoll;
      }
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return reach[a] < reach[b]; });
      std::vector<StandsBySize> left(layout.bands, StandsBySize{});
      for (std::size_t b = 0; b < layout.bands; ++b) {
        const std::size_t lane = b * runwayLaneCount + runwayLane;
        if (lane < standsByLane.size()) left[b] = standsByLane[lane];
      }
      for (const std::size_t i : order) {
        const auto size = static_cast<std::size_t>(built[i].stand.size);
        std::size_t b = 0;
        while (b + 1 < layout.bands && left[b][size] == 0) ++b;
        if (left[b][size] > 0) --left[b][size];
        Built& stand = built[i];
        stand.lane = stand.stand.lane = b * runwayLaneCount + runwayLane;
        const RunwayDirection& takeOff = configuration.runways[runwayLanes[runwayLane].takeOff].direction;
        stand.departure.segments.back().to = runwayPoint(takeOff, rollMetres(takeOff, b), 0.0);
      }
    }

    for (std::size_t laneIndex = 0; laneIndex < layout.lanes.size(); ++laneIndex) {
      if (layout.lanes[laneIndex].landing != landing) continue;
      std::vector<std::size_t> members;  // into `built`
      std::vector<double> rollStarts;
      for (std::size_t i = firstBuilt; i < built.size(); ++i) {
        if (built[i].lane != laneIndex) continue;
        members.push_back(i);
        rollStarts.push_back(departureTimesOf(built[i].departure).takeOffRoll);
      }
      // The same take-off roll for every stand of the lane: the nearer
      // stands drive part of the taxi at 15 ft/s instead of 40, as much of
      // it as it takes; the line-up stays fast.
      LaneTimes& times = layout.laneTimes[laneIndex];
      const double target =
          rollStarts.empty() ? 0.0 : *std::max_element(rollStarts.begin(), rollStarts.end());
      const double slow = static_cast<double>(kDepartureTaxiSpeedFeetPerSecond);
      const double fast = static_cast<double>(kFastTaxiSpeedFeetPerSecond);
      double latest = 0.0;
      double earliest = 1e300;
      double entry = 0.0;
      double lift = 0.0;
      double taxiInEnd = 0.0;
      for (std::size_t i = 0; i < members.size(); ++i) {
        Built& b = built[members[i]];
        world::TaxiPathDef& path = b.departure;
        double late = target - rollStarts[i];
        layout.mostSlowingSeconds = std::max(layout.mostSlowingSeconds, late);
        std::vector<world::TaxiSegmentDef> slowed;
        world::TaxiPointDef from = path.origin;
        const std::size_t lineUp = path.segments.size() >= 2 ? path.segments.size() - 2 : 0;
        for (std::size_t k = 0; k < path.segments.size(); ++k) {
          const world::TaxiSegmentDef& segment = path.segments[k];
          // A split adds the half second the plug-in gives every segment.
          if (late > kSegmentMarginSeconds + 0.01 && k < lineUp && segment.kind == kFastTaxiNodeKind) {
            const double feet = metresBetween(from, segment.to) * kFeetPerMetre;
            // x/15 + (feet - x)/40 + 0.5 = feet/40 + late
            const double x = std::min(feet - 1.0, (late - kSegmentMarginSeconds) / (1.0 / slow - 1.0 / fast));
            if (x > 1.0) {
              const world::TaxiPointDef split = runwayPoint(lineOf(from, segment.to), x / kFeetPerMetre, 0.0);
              slowed.push_back({split, kTaxiNodeKind, 0, std::nullopt, std::nullopt});
              late -= x * (1.0 / slow - 1.0 / fast) + kSegmentMarginSeconds;
            }
          }
          slowed.push_back(segment);
          from = segment.to;
        }
        path.segments = slowed;
        allowForOvershoot(&path, departureNodeSpeed);
        allowForOvershoot(&b.arrival, arrivalNodeSpeed);
        taxiInEnd = std::max(taxiInEnd, arrivalTimesOf(b.arrival).taxiInEnd);
        const DepartureTimes d = departureTimesOf(path);
        if (d.takeOffRoll > latest) extremes[laneIndex].slowest = members[i];
        if (d.takeOffRoll < earliest) extremes[laneIndex].quickest = members[i];
        latest = std::max(latest, d.takeOffRoll);
        earliest = std::min(earliest, d.takeOffRoll);
        entry = std::min(entry, d.runwayEntry - d.takeOffRoll);
        lift = std::max(lift, d.liftOff - d.takeOffRoll);
      }
      // The roll starts at `takeOffRoll` or up to the spread before it.
      times.takeOffRoll = members.empty() ? 0.0 : latest;
      times.takeOffRollSpread = members.empty() ? 0.0 : latest - earliest;
      times.runwayEntry = times.takeOffRoll - times.takeOffRollSpread + entry;
      times.liftOff = times.takeOffRoll + lift;
      times.taxiInEnd = taxiInEnd;
      if (!members.empty()) times.runwayTime = arrivalTimesOf(built[members.front()].arrival).runwayTime;
    }
  }
  // Numbered lane by lane, in the order each lane's stands were laid out.
  std::vector<std::size_t> order(built.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return built[a].lane < built[b].lane; });
  std::vector<std::uint16_t> numberOf(built.size(), 0);
  std::uint16_t number = 1;
  for (const std::size_t i : order) {
    Built& b = built[i];
    numberOf[i] = number;
    b.stand.number = b.arrival.number = b.departure.number = number++;
    layout.paths.push_back(std::move(b.arrival));
    layout.paths.push_back(std::move(b.departure));
    layout.stands.push_back(b.stand);
  }
  for (std::size_t lane = 0; lane < layout.lanes.size(); ++lane) {
    if (layout.laneTimes[lane].takeOffRoll <= 0.0 && layout.laneTimes[lane].runwayTime <= 0.0) continue;
    layout.laneTimes[lane].quickestStand = numberOf[extremes[lane].quickest];
    layout.laneTimes[lane].slowestStand = numberOf[extremes[lane].slowest];
  }
  return layout;
}

std::size_t bandsWanted(const AirportLayout& layout) {
  if (layout.mostSlowingSeconds <= kMostTaxiSlowingSeconds || layout.bands >= kMostBands) return layout.bands;
  const std::size_t runwayLanes =
      std::max<std::size_t>(1, layout.lanes.size() / std::max<std::size_t>(layout.bands, 1));
  // What a departure is slowed by shrinks about as the bands grow; a little
  // more, so that the stands a smaller band frees do not take it back.
  auto bands =
      static_cast<std::size_t>(std::ceil(static_cast<double>(layout.bands) * layout.mostSlowingSeconds /
                                         (kBandShare * kMostTaxiSlowingSeconds)));
  bands = std::clamp<std::size_t>(bands, layout.bands + 1, kMostBands);
  // Stays are spread over the lanes by plan id times 7 and the leg: a lane
  // count with a factor 7 would spread them by the leg alone.
  while ((bands * runwayLanes) % 7 == 0) ++bands;
  return bands;
}

ArrivalTimes arrivalTimesOf(const world::TaxiPathDef& arrival) {
  ArrivalTimes times;
  if (arrival.segments.empty()) return times;
  const std::vector<double> seconds = nodeSeconds(arrival, arrivalNodeSpeed);
  const RunwayDirection line = lineOf(arrival.origin, arrival.segments.front().to);
  double t = 0.0;
  bool clear = false;
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    t += seconds[i];
    if (!clear && std::fabs(inRunwayFrame(line, arrival.segments[i].to).right) >= kRunwayClearMetres) {
      times.runwayTime = t;
      clear = true;
    }
  }
  if (!clear) times.runwayTime = t;
  times.taxiInEnd = t;
  return times;
}

DepartureTimes departureTimesOf(const world::TaxiPathDef& departure) {
  DepartureTimes times;
  const std::vector<double> seconds = nodeSeconds(departure, departureNodeSpeed);
  double t = 0.0;
  for (std::size_t i = 0; i < departure.segments.size(); ++i) {
    if (departure.segments[i].kind == kTakeOffRollNodeKind) {
      times.hasTakeOffRoll = true;
      times.takeOffRoll = t;
      times.liftOff = t + seconds[i];
      // Lined up from the start of the segment before, when that one
      // comes onto the runway from off it.
      times.runwayEntry = t;
      if (i > 0) {
        const world::TaxiPointDef& start = i > 1 ? departure.segments[i - 2].to : departure.origin;
        const RunwayDirection line = lineOf(departure.segments[i - 1].to, departure.segments[i].to);
        if (std::fabs(inRunwayFrame(line, start).right) >= kRunwayClearMetres)
          times.runwayEntry = t - seconds[i - 1];
      }
      return times;
    }
    t += seconds[i];
  }
  times.takeOffRoll = times.liftOff = times.runwayEntry = t;
  return times;
}

}  // namespace velmor::airport
