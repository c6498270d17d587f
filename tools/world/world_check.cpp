/*
 * Checks a resolved world and its tile index against the plug-in's rules and returns what it finds
 * as errors and warnings. `checkWorld` runs a `Checker` whose stages build on each other: plans
 * are first laid out as tracks and runs, the tile entries are then decoded against those tracks
 * and gathered per plan, and the comparisons across tiles and the coverage check read the gathered
 * windows. Where work is spread over threads, each record writes to its own slot and the slots are
 * joined serially, so the order of findings does not depend on the threads. A plan that cannot be
 * followed gets its own finding and is left out of every later stage.
 */
#include "world_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>

#include "airport_check.h"
#include "coverage_check.h"
#include "data/angles.h"
#include "data/traffic_file.h"
#include "flight_model/flight_constants.h"
#include "flight_model/great_circle.h"
#include "flight_model/tile_key.h"
#include "flight_track.h"
#include "flights/active_flight.h"
#include "leg_timing.h"
#include "output/safe_text.h"
#include "plan_threads.h"
#include "schedule_time.h"

namespace velmor::world {
namespace {

// A leg may hold this much more time than its flight before check tells that
// the aircraft waits over its destination.
constexpr double kSlackSeconds = 120.0;
// Share of the period above which `tile` asks `staysInTile` whether the window is rightly that
// long. With a period of 86400 s, windows of more than 77760 s are looked at.
constexpr double kMostOfPeriod = 0.9;
// Packed steps of a window over most of the period in which its aircraft
// may be in another tile without the window being reported.
constexpr std::int64_t kStraySteps = 3;
constexpr double kMetresPerNauticalMile = kFeetPerNauticalMile / kFeetPerMetre;
// Of a title, what the plug-in hands the host.
constexpr std::size_t kModelTitleBytes = sizeof(ActiveFlight::modelTitle) - 1;

std::string planName(const ResolvedPlan& plan) {
  return "flight plan " + std::to_string(plan.id) + " (" + plan.registration + ")";
}

std::string tileName(TileKey key) {
  return "tile (" + std::to_string(key.column) + "," + std::to_string(key.row) + ")";
}

// The buffer bounds the text: snprintf cuts a value with too many digits instead of writing past
// the end.
std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The seconds a window holds, as one or two closed ranges within 0..period.
struct Held {
  // Only the first `count` elements of both arrays are set; the rest hold indeterminate values, so
  // loops must stop at `count`.
  std::int64_t from[2];
  std::int64_t to[2];
  int count = 0;
};

// Turns a window into closed ranges so that overlaps become plain comparisons. With a period of
// 86400, start 100 and end 160 give 101..159, the end left out. A wrapping window with start 86000
// and end 86500 gives 86001..86400 and 0..100, its end now held, as placement tests `t <= e`
// there. An empty window gives no range and so meets nothing.
Held heldRanges(const HeldWindow& facts, std::int64_t period) {
  Held held;
  if (facts.empty) return held;
  if (!facts.wraps) {
    held.from[0] = facts.start + 1;
    held.to[0] = facts.end - 1;
    held.count = 1;
  } else {
    held.from[0] = facts.start + 1;
    held.to[0] = period;
    held.from[1] = 0;
    held.to[1] = facts.end - period;
    held.count = 2;
  }
  return held;
}

// The seconds two windows both hold, as closed ranges.
std::vector<std::pair<std::int64_t, std::int64_t>> sharedSeconds(const Held& a, const Held& b) {
  // Intersects every range of one window with every range of the other, so two wrapping windows
  // can share a stretch on each side of the period's end.
  std::vector<std::pair<std::int64_t, std::int64_t>> shared;
  for (int i = 0; i < a.count; ++i) {
    for (int j = 0; j < b.count; ++j) {
      const std::int64_t from = std::max(a.from[i], b.from[j]);
      const std::int64_t to = std::min(a.to[i], b.to[j]);
      // The ranges are closed, so equal bounds still mean one shared second.
      if (from <= to) shared.emplace_back(from, to);
    }
  }
  // For two wrapping windows the loops find the stretch before the period's end first; sorting
  // puts the one from second 0 in front, so the message lists them by clock time.
  std::sort(shared.begin(), shared.end());
  return shared;
}

// The yes-or-no form of `sharedSeconds`: it stops at the first common second and allocates
// nothing, which matters because it runs for each pair of windows compared.
bool rangesMeet(const Held& a, const Held& b) {
  for (int i = 0; i < a.count; ++i) {
    for (int j = 0; j < b.count; ++j) {
      if (std::max(a.from[i], b.from[j]) <= std::min(a.to[i], b.to[j])) return true;
    }
  }
  return false;
}

// Undoes `keyValueOf`: the column is in the upper 16 bits and the row in the lower, so 196613 (3 *
// 65536 + 5) is column 3, row 5.
TileKey keyOfValue(std::uint32_t value) {
  return TileKey{static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value & 0xFFFFu)};
}

// The end of a wrapping window lies one period later, so it is brought back into the period before
// it is printed: with a period of 86400, an end of 86500 is shown as second 100.
std::string spanOf(const HeldWindow& facts, std::int64_t period) {
  const std::uint32_t hours = static_cast<std::uint32_t>(period / 3600);
  return formatScheduleTime(static_cast<double>(facts.start), hours) + "-" +
         formatScheduleTime(static_cast<double>(facts.end % period), hours);
}

void addError(std::vector<Diagnostic>* findings, const std::string& where, const std::string& message) {
  findings->push_back({Severity::Error, where, message});
}
void addWarning(std::vector<Diagnostic>* findings, const std::string& where, const std::string& message) {
  findings->push_back({Severity::Warning, where, message});
}

// A plan the checker follows through its period.
struct TrackedPlan {
  PlanTrack track;
  // Filled only when the caller's runs cannot be reused; `runs` then points here, so the element
  // must not move afterwards.
  std::vector<TileRun> ownRuns;
  const std::vector<TileRun>* runs = nullptr;  // the track's tileRuns(), found here or by the compiler
  PlanWindowsByTile windows;
  std::size_t tileCount = 0;  // of windows, while they are gathered
  std::size_t windowCount = 0;
};

// The windows of one tile, each with its plan's `TrackedPlan` index: plan by
// plan in id order, each plan's in entry order.
struct TileWindowOfPlan {
  // An index into `tracked_`, which differs from the index into `world.plans` once a plan has been
  // left out.
  std::uint32_t tracked;
  HeldWindow held;
};
using TilePlans = std::vector<TileWindowOfPlan>;

// Every rule is checked record by record in parallel where the records are
// many (plans, tiles), each record's findings into its own slot, joined in
// the order a walk of the records gives them.
class Checker {
 public:
  // Keeps references to both arguments, so they must outlive the checker.
  Checker(const CheckInput& input, const ProgressCallback& progress)
      : input_(input), world_(input.world), progress_(progress) {}

  // The order is binding: `plans` fills `tracked_` and its two indexes, `tiles` looks entries up
  // in them and fills each plan's windows, and `acrossTiles` and `coverage` read those windows. It
  // can be called once only, since the findings are moved out at the end and the gathered state is
  // not reset.
  std::vector<Diagnostic> run() {
    airports();
    aircraft();
    taxiPaths();
    plans();
    tiles();
    acrossTiles();
    coverage();
    for (const AirportFinding& f : findAirportConflicts(world_)) findings_.push_back(diagnosticOf(f));
    return std::move(findings_);
  }

 private:
  // Whether the aircraft is in `key` at the seconds the window holds but a
  // few packed steps' worth (a crossing is rounded to the grid, and in the
  // last step before an arrival the aircraft waits at its departure
  // airport): an aircraft that stands there most of the period is shown by
  // such a window rightly, however long it is.
  static bool staysInTile(const TrackedPlan& plan, TileKey key, const WindowFacts& facts) {
    const std::int64_t period = plan.track.period();
    // The integer quotient is raised by one, so a packed step counts as at least one second and a
    // fractional step length is never rounded down.
    const std::int64_t allowed = kStraySteps * (period / kPackedSteps + 1);
    // Seconds of [start + 1, end) spent in another tile, the runs moved by
    // whole periods onto the window.
    std::int64_t elsewhere = 0;
    const std::int64_t from = facts.start + 1;
    const std::int64_t to = facts.end;
    for (const TileRun& run : *plan.runs) {
      if (run.key.column == key.column && run.key.row == key.row) continue;
      // A window that wraps reaches into the next period, where the runs of this cycle have to be
      // repeated. With a period of 86400 and a window from 80000 to 90000, a run from 1000 to 2000
      // touches it only when moved to 87400..88400, and then adds its full 1000 s.
      for (std::int64_t shift = -2 * period; shift <= 2 * period; shift += period) {
        const std::int64_t in = std::max(run.in + shift, from);
        const std::int64_t out = std::min(run.out + shift, to);
        if (in < out) elsewhere += out - in;
      }
      if (elsewhere > allowed) return false;
    }
    return true;
  }

  void error(const std::string& where, const std::string& message) { addError(&findings_, where, message); }
  void warning(const std::string& where, const std::string& message) {
    addWarning(&findings_, where, message);
  }

  void airports() {
    if (!input_.reportDuplicates) return;
    std::map<std::string, int> count;
    for (const ResolvedAirport& a : world_.airports) {
      // Comparing with exactly 2 gives one warning per code, however many more copies follow. The
      // codes are normalised first, so spellings that normalise alike count as one airport.
      if (++count[normaliseIcao(a.icao)] == 2) {
        warning("airport " + a.icao, "is in the file more than once; the plug-in finds either one");
      }
    }
  }

  // The compiler reports these itself, with the source's own paths.
  void aircraft() {
    if (!input_.reportDuplicates) return;
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < world_.aircraftTypeIds.size(); ++i) {
      const std::uint32_t typeId = world_.aircraftTypeIds[i];
      // Shows the id less one, kept within 16 bits: 1 is named type 0, and 0 becomes 65535 instead
      // of a negative number.
      const std::string name = "aircraft type " + std::to_string((typeId + 65535u) & 0xFFFFu);
      if (!seen.insert(typeId).second) warning(name, "is in the file more than once; only the first is used");
      // The titles are matched to the ids by position and the list may be shorter, so an id
      // without a title gets only the duplicate check.
      if (i >= world_.aircraftTitles.size()) continue;
      const std::string& title = world_.aircraftTitles[i];
      const std::string problem = output::textProblem(title);
      if (!problem.empty()) {
        warning(name, "title \"" + output::printableText(title) + "\" " + problem +
                          ": the host looks the model up by these bytes");
      }
      if (title.size() > kModelTitleBytes) {
        warning(name, "title has " + std::to_string(title.size()) +
                          " bytes; the plug-in hands the host only the first " +
                          std::to_string(kModelTitleBytes));
      }
    }
    // Registrations are checked here too, so they are likewise passed over when `reportDuplicates`
    // is off.
    for (const ResolvedPlan& plan : world_.plans) {
      const std::string problem = output::textProblem(plan.registration);
      if (!problem.empty()) {
        warning(planName(plan),
                "registration \"" + output::printableText(plan.registration) + "\" " + problem);
      }
    }
  }

  void taxiPaths() {
    std::set<std::string> seen;
    for (const ResolvedPath& p : world_.paths) {
      const bool arrival = p.letter == 'A' || p.letter == 'a';
      const bool departure = p.letter == 'D' || p.letter == 'd';
      const std::string name =
          "taxi path " + p.icao + " " + std::string(1, p.letter) + " " + std::to_string(p.number);
      if (!arrival && !departure)
        warning(name, "letter is neither an arrival (A, a) nor a departure (D, d): never used");
      if (p.nodes.empty()) error(name, "has no nodes: a flight matched to it is parked out of sight");
      if (arrival) {
        for (std::size_t i = 0; i < p.nodes.size(); ++i) {
          if (p.nodes[i].kind == 1) {
            warning(name + " node " + std::to_string(i),
                    "has kind 1 on an arrival path: a flight restarted on it is held where it stands");
          }
        }
      }
      farFromAirport(p, name);
      // Upper and lower case letters give the same key, so paths `A` and `a` with one number at
      // one airport count as duplicates. A path with any other letter would get the departure key,
      // but the condition below stops before inserting it.
      const std::string key = p.icao + (arrival ? "/A/" : "/D/") + std::to_string(p.number);
      if (input_.reportDuplicates && (arrival || departure) && !seen.insert(key).second) {
        warning(name,
                "another path of the airport has this number and kind before it; only the first is used");
      }
    }
  }

  // A path whose points lie far from its airport (a longitude of the wrong
  // sign, a runway end at 0, 0): its flights fly the pattern and taxi there,
  // and jump between it and the airport.
  void farFromAirport(const ResolvedPath& path, const std::string& name) {
    // Without the airport there is nothing to measure from, so the path is passed over.
    const ResolvedAirport* airport = world_.findAirport(path.icao);
    if (airport == nullptr) return;
    // Path coordinates are in arcseconds while the great-circle code takes radians: 180000
    // arcseconds are 50 degrees, or about 0.873 radians.
    const auto pointOf = [](double latitudeArcseconds, double longitudeArcseconds) {
      return GeoPoint{latitudeArcseconds / 3600.0 * kRadiansPerDegree,
                      longitudeArcseconds / 3600.0 * kRadiansPerDegree};
    };
    // The search starts with the path's origin and then takes each node's end, keeping the
    // farthest point. A path thus gives at most one finding, which names its worst point.
    double farthest =
        computeDistanceAndCourse(airport->point, pointOf(path.originLatitude, path.originLongitude)).distance;
    std::string where = "its origin";
    for (std::size_t i = 0; i < path.nodes.size(); ++i) {
      const ResolvedNode& n = path.nodes[i];
      const double distance =
          computeDistanceAndCourse(airport->point, pointOf(n.endLatitude, n.endLongitude)).distance;
      if (distance > farthest) {
        farthest = distance;
        where = "node " + std::to_string(i) + " ends";
      }
    }
    if (!(farthest > kTaxiPathReachNm)) return;
    error(name, where + " " + oneDecimal(farthest) + " nm (" +
                    oneDecimal(farthest * kMetresPerNauticalMile / 1000.0) + " km) from airport " +
                    airport->icao + ": no airport's paths reach past " + oneDecimal(kTaxiPathReachNm) +
                    " nm; its flights land and taxi there");
  }

  void plans() {
    const std::size_t count = world_.plans.size();
    // One slot per plan, so threads never append to a shared list and the findings can be joined
    // in file order.
    std::vector<std::vector<Diagnostic>> found(count);
    // Of plans sharing an id only the first is followed.
    std::vector<char> first(count, 0);
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < count; ++i) {
      const ResolvedPlan& plan = world_.plans[i];
      // Decided serially before the threads start, because which plan comes first depends on file
      // order. A later plan with the same id is dropped from following even when duplicates are
      // not reported.
      first[i] = seen.insert(plan.id).second ? 1 : 0;
      if (first[i] == 0 && input_.reportDuplicates)
        addWarning(&found[i], planName(plan), "another plan has this id before it; only the first is used");
    }
    std::vector<TrackedPlan> tracked(count);
    // Holds char and not bool because the threads write neighbouring elements at once:
    // `std::vector<bool>` packs its elements into shared bits, and such writes would be a data
    // race.
    std::vector<char> followed(count, 0);
    // The compiler's runs are matched to plans by index, so they are taken only when there is one
    // list per plan. When every second is to be followed they are not used and the runs are found
    // here from the track.
    const bool reuseRuns = input_.tileRuns != nullptr && input_.tileRuns->size() == count &&
                           input_.following == TrackFollowing::kCrossings;
    forEachPlan(
        count,
        [&](std::size_t i) {
          if (first[i] == 0) return;
          followed[i] = follow(world_.plans[i], &tracked[i], &found[i]) ? 1 : 0;
          if (followed[i] == 0) return;
          if (reuseRuns) return;
          tracked[i].ownRuns = tracked[i].track.tileRuns();
          tracked[i].ownRuns.shrink_to_fit();  // kept to the end
        },
        ProgressCallback{});
    // Reserved, so that no element moves once it points to its own runs.
    tracked_.reserve(static_cast<std::size_t>(std::count(followed.begin(), followed.end(), 1)));
    for (std::size_t i = 0; i < count; ++i) {
      for (Diagnostic& d : found[i]) findings_.push_back(std::move(d));
      if (followed[i] == 0) continue;
      tracked_.push_back(std::move(tracked[i]));
      // Set only after the move into `tracked_`: a pointer taken earlier would refer to the
      // element in the local vector, which ends with this method.
      tracked_.back().runs = reuseRuns ? &(*input_.tileRuns)[i] : &tracked_.back().ownRuns;
    }
    // The ids are unique here because repeated plans were never followed, so no `emplace` is
    // refused.
    for (std::size_t i = 0; i < tracked_.size(); ++i) trackedById_.emplace(tracked_[i].track.plan().id, i);
    // The ordered copy sorts the ids, as the unordered map gives no dependable order. `byId_` then
    // fixes the order in which later stages report their plans.
    for (const auto& [planId, index] :
         std::map<std::uint32_t, std::size_t>(trackedById_.begin(), trackedById_.end())) {
      (void)planId;
      byId_.push_back(index);
    }
  }

  // One plan's own findings; true when its track could be laid out.
  bool follow(const ResolvedPlan& plan, TrackedPlan* tracked, std::vector<Diagnostic>* found) const {
    const std::string name = planName(plan);
    // A packed time keeps the period code in its top three bits, so 7 is the largest it can carry.
    // Without a valid code there is no period to lay the legs out on, and the plan is given up.
    if (plan.periodCode > 7) {
      addError(found, name,
               "period code " + std::to_string(plan.periodCode) + " has no repeat period (codes 0 to 7)");
      return false;
    }
    // An error, but following goes on: the legs can still be laid out, and `legs` reports
    // separately when the track has no cruise speed.
    if (world_.cruiseKnotsByType.count(plan.aircraftTypeId) == 0) {
      addError(found, name,
               "aircraft type " + std::to_string(plan.aircraftTypeId - 1) + " is not in the file");
    }
    // All legs are looked at before giving up, so one run names every unknown destination of the
    // plan. The track is built only when all of them are known.
    bool airportsKnown = true;
    for (std::size_t i = 0; i < plan.legs.size(); ++i) {
      if (world_.findAirport(plan.legs[i].destination) == nullptr) {
        addError(found, name + " leg " + std::to_string(i),
                 "unknown airport \"" + plan.legs[i].destination + "\"");
        airportsKnown = false;
      }
    }
    if (!airportsKnown) return false;
    std::string problem;
    if (!tracked->track.build(world_, plan, &problem)) {
      addError(found, name, "legs do not form a closed loop: " + problem);
      return false;
    }
    legs(tracked->track, found);
    return true;
  }

  // Compares the time each leg has en route with the time its distance needs at cruise speed, then
  // looks for its ground paths. A flown profile is judged on the distance between climb-out and
  // pattern, the other on the whole route; a distance of zero gives no timing finding in either
  // case.
  static void legs(const PlanTrack& track, std::vector<Diagnostic>* found) {
    const ResolvedPlan& plan = track.plan();
    const double speed = track.cruiseFeetPerSecond();
    const std::uint32_t hours = track.period() / 3600;
    for (std::size_t i = 0; i < track.legs().size(); ++i) {
      const TimedLeg& leg = track.legs()[i];
      // A lambda, so the text is put together only for a leg that has something to report.
      const auto name = [&] {
        return planName(plan) + " leg " + std::to_string(i) + " (" + leg.from->icao + " to " + leg.to->icao +
               ")";
      };
      // Time left for the route once the fixed en-route delay is taken off. It goes negative when
      // the leg is shorter than that delay, which the shortfall below has to allow for.
      const double available = static_cast<double>(leg.arrival - leg.departure - kEnRouteDelaySeconds);
      if (track.profile() == FlightProfile::kFlown) {
        // The flown profile fits its speed to the time given and holds
        // when even its lowest is early: only too little time shows.
        if (leg.flown.distance > 0.0 && speed <= 0.0f) {
          addWarning(found, name(),
                     "its aircraft has no cruise speed: it waits where its climb-out ends and jumps to its "
                     "pattern");
        } else if (leg.flown.distance > 0.0) {
          const double needed = enRouteSeconds(leg.flown.distance, speed);
          // The one second of tolerance keeps rounding from being reported as a leg that is too
          // short.
          if (needed > available + 1.0) {
            // The missing time is turned into distance at cruise speed. With 3600 s needed, 3000 s
            // available and 800 feet per second, 600 * 800 = 480000 feet are left, about 79.0 nm.
            // Negative available time counts as zero, so no more than the time needed enters the
            // shortfall.
            const double shortBy = (needed - std::max(available, 0.0)) * speed / kFeetPerNauticalMile;
            addWarning(found, name(),
                       "is too short for its " + oneDecimal(leg.flown.distance) +
                           " nm from the climb-out's end to the pattern's start at cruise speed: at " +
                           formatScheduleTime(static_cast<double>(leg.arrival % track.period()), hours) +
                           " the aircraft is still " + oneDecimal(shortBy) +
                           " nm out and jumps that far to its pattern start");
          }
        }
      } else if (leg.routeDistance > 0.0) {
        if (speed <= 0.0f) {
          addWarning(found, name(),
                     "its aircraft has no cruise speed: it waits at " + leg.from->icao +
                         " and jumps to its pattern");
        } else {
          const double needed = enRouteSeconds(leg.routeDistance, speed);
          if (needed > available + 1.0) {
            const double shortBy = (needed - std::max(available, 0.0)) * speed / kFeetPerNauticalMile;
            addWarning(found, name(),
                       "is too short for its " + oneDecimal(leg.routeDistance) + " nm at cruise speed: at " +
                           formatScheduleTime(static_cast<double>(leg.arrival % track.period()), hours) +
                           " the aircraft is still " + oneDecimal(shortBy) +
                           " nm out and jumps that far to its pattern start");
          } else if (available - needed > kSlackSeconds) {
            addWarning(found, name(),
                       "leaves " + std::to_string(static_cast<long long>(available - needed)) +
                           " s more than the flight needs: the aircraft waits over " + leg.to->icao +
                           " at cruise altitude until its pattern starts");
          }
        }
      }
      if (leg.arrivalPath == nullptr) {
        addWarning(found, name(),
                   "no arrival path " + std::to_string(leg.leg->number) + " at " + leg.to->icao +
                       ": the flight would be parked out of sight");
      }
      // Both paths are looked up at the leg's destination: the arrival path brings the flight in,
      // the departure path serves when it leaves there again. A missing departure path is
      // therefore reported with the leg that arrives.
      if (leg.departurePath == nullptr) {
        addWarning(found, name(),
                   "no departure path " + std::to_string(leg.leg->number) + " at " + leg.to->icao +
                       ": the flight would be parked out of sight when it leaves");
      }
    }
  }

  // Works in three steps: the tiles are checked in parallel, their windows are then counted and
  // moved serially into one array per plan, and last each plan's tiles are sorted by key. The
  // serial step is needed because many tiles add to the same plan.
  void tiles() {
    const std::vector<CheckedTile>& tiles = input_.tiles;
    // The plug-in uses the first tile of a key.
    std::vector<char> repeated(tiles.size(), 0);
    std::set<std::uint32_t> seenKeys;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      repeated[i] = seenKeys.insert(keyValueOf(tiles[i].key)).second ? 0 : 1;
    }
    std::vector<std::vector<Diagnostic>> found(tiles.size());
    std::vector<TilePlans> plansOfTile(tiles.size());
    forEachPlan(
        tiles.size(), [&](std::size_t i) { tile(tiles[i], repeated[i] != 0, &found[i], &plansOfTile[i]); },
        ProgressCallback{});
    // Each plan's windows into one array, tile after tile, each tile's
    // results let go once taken.
    for (const TilePlans& byPlan : plansOfTile) {
      // A change of plan index marks a new tile for that plan. This works only because `tile`
      // returns its windows grouped by plan; a scattered plan would be counted, and later stored,
      // as several tiles.
      for (std::size_t k = 0; k < byPlan.size(); ++k) {
        if (k == 0 || byPlan[k].tracked != byPlan[k - 1].tracked) ++tracked_[byPlan[k].tracked].tileCount;
        ++tracked_[byPlan[k].tracked].windowCount;
      }
    }
    for (TrackedPlan& plan : tracked_) {
      plan.windows.tiles.reserve(plan.tileCount);
      plan.windows.windows.reserve(plan.windowCount);
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      for (Diagnostic& d : found[i]) findings_.push_back(std::move(d));
      const TilePlans& byPlan = plansOfTile[i];
      for (std::size_t k = 0; k < byPlan.size(); ++k) {
        PlanWindowsByTile& to = tracked_[byPlan[k].tracked].windows;
        if (k == 0 || byPlan[k].tracked != byPlan[k - 1].tracked) {
          // The tile starts where the plan's array now ends, and its count grows with each window
          // that follows. Two windows in a first tile and one in a second give (first 0, count 2)
          // and (first 2, count 1).
          to.tiles.push_back({keyValueOf(tiles[i].key), static_cast<std::uint32_t>(to.windows.size()), 0});
        }
        ++to.tiles.back().count;
        to.windows.push_back(byPlan[k].held);
      }
      plansOfTile[i] = {};
    }
    forEachPlan(
        tracked_.size(),
        [&](std::size_t i) {
          // Only the tile records are sorted. Each carries its own `first` and `count`, so the
          // windows can stay where they are. `acrossTiles` relies on this order to stop early.
          std::vector<PlanWindowsByTile::Tile>& byKey = tracked_[i].windows.tiles;
          std::sort(byKey.begin(), byKey.end(),
                    [](const PlanWindowsByTile::Tile& a, const PlanWindowsByTile::Tile& b) {
                      return a.keyValue < b.keyValue;
                    });
        },
        ProgressCallback{});
  }

  // The column takes the upper half, so ordering by this value orders by column first and then by
  // row.
  static std::uint32_t keyValueOf(TileKey key) { return (std::uint32_t{key.column} << 16) | key.row; }

  // Runs on several threads at once: it only reads the checker's members and writes to the two
  // outputs of its own tile.
  void tile(const CheckedTile& tile, bool repeated, std::vector<Diagnostic>* found, TilePlans* byPlan) const {
    const std::string name = tileName(tile.key);
    // Nothing of a repeated tile is passed on, so its windows neither count as overlaps nor fill
    // gaps in the coverage.
    if (repeated) {
      addWarning(found, name, "is in the index more than once; the plug-in uses only the first");
      return;
    }
    if (!onTileGrid(tile.key)) addWarning(found, name, "is outside the grid; no user sees it");
    if (tile.announcedEntries != tile.entries.size()) {
      addError(found, name,
               "announces " + std::to_string(tile.announcedEntries) + " entries but holds " +
                   std::to_string(tile.entries.size()));
    }
    struct Entry {
      std::uint32_t planId;
      std::size_t tracked;
      HeldWindow held;
    };
    // An upper bound: entries of unknown or unfollowed plans are skipped and never get here.
    byPlan->reserve(tile.entries.size());
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < tile.entries.size(); ++i) {
      const TileWindow& entry = tile.entries[i];
      const auto entryName = [&] {
        return name + " entry " + std::to_string(i) + " (plan " + std::to_string(entry.flightPlanId) + ")";
      };
      const ResolvedPlan* plan = world_.findPlan(entry.flightPlanId);
      if (plan == nullptr) {
        addError(found, entryName(), "unknown flight plan " + std::to_string(entry.flightPlanId));
        continue;
      }
      const auto index = trackedById_.find(plan->id);
      if (index == trackedById_.end()) continue;  // the plan's own finding says why
      const TrackedPlan& tracked = tracked_[index->second];
      // The top three bits of a packed time are its period code: 0x6005 >> 13 is 3. A different
      // code is only a warning, and the window is still analysed.
      if ((entry.packedStart >> 13) != plan->periodCode || (entry.packedEnd >> 13) != plan->periodCode) {
        addWarning(found, entryName(),
                   "its times carry another period code than the plan's " + std::to_string(plan->periodCode) +
                       "; each is decoded with its own");
      }
      const WindowFacts facts = analyseWindow(tracked.track, entry.packedStart, entry.packedEnd);
      const std::int64_t period = tracked.track.period();
      const HeldWindow held = heldWindowOf(i, facts);
      const auto windowName = [&] { return entryName() + " window " + spanOf(held, period); };
      // Both forms mean the same packed value at each end, the second being the one read as a
      // wrap. This is tested before `empty`, which is also set in this case, so the more exact
      // message is given.
      if (facts.end == facts.start || facts.end == facts.start + period) {
        addError(found, windowName(), "its end equals its start: the plug-in reads it as the whole period");
      } else if (facts.empty) {
        addError(found, windowName(), "holds no second");
      } else if (static_cast<double>(facts.end - facts.start) > kMostOfPeriod * static_cast<double>(period) &&
                 !staysInTile(tracked, tile.key, facts)) {
        // A whole percentage, rounded down: 80000 s of 86400 s reads as 92%. The product comes
        // before the division, as the other order would give 0.
        addWarning(found, windowName(),
                   "spans " + std::to_string((facts.end - facts.start) * 100 / period) +
                       "% of the period; an end below the start wraps the period's end");
      }
      if (facts.currentLeg < 0) {
        addError(found, windowName(), "starts when no leg is in flight: the flight has no current leg");
      }
      if (facts.arrivalsHeld > 1) {
        addError(found, windowName(),
                 "holds " + std::to_string(facts.arrivalsHeld) +
                     " arrivals; the plug-in lands only its current leg's");
      }
      if (facts.cutLeg >= 0) {
        const TimedLeg& leg = tracked.track.legs()[static_cast<std::size_t>(facts.cutLeg)];
        addWarning(found, windowName(),
                   std::string("ends inside the ") + (facts.cutInDeparture ? "departure" : "pattern") +
                       " of leg " + std::to_string(facts.cutLeg) + " at " +
                       (facts.cutInDeparture ? leg.from->icao : leg.to->icao) +
                       ": the aircraft jumps where another window takes it over");
      }
      // A window with findings is kept as well, so it still takes part in the overlap and coverage
      // checks.
      entries.push_back({plan->id, index->second, held});
    }
    // Plan by plan, in id order, each plan's entries in file order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.planId < b.planId; });
    // Walks the sorted entries one plan at a time. Within a plan each pair is compared once, and
    // the finding is placed on the later entry and refers to the earlier one. The work is
    // quadratic, but only in the entries one plan has in this tile.
    for (std::size_t from = 0; from < entries.size();) {
      std::size_t to = from;
      while (to < entries.size() && entries[to].planId == entries[from].planId) ++to;
      const std::int64_t period = tracked_[entries[from].tracked].track.period();
      for (std::size_t a = from; a < to; ++a) {
        for (std::size_t b = a + 1; b < to; ++b) {
          if (rangesMeet(heldRanges(entries[a].held, period), heldRanges(entries[b].held, period))) {
            addError(found,
                     name + " entry " + std::to_string(entries[b].held.entry) + " (plan " +
                         std::to_string(entries[from].planId) + ")",
                     "overlaps entry " + std::to_string(entries[a].held.entry) +
                         " of the same plan: the aircraft shows twice");
          }
        }
        // Appending inside the grouped walk gives the result the order by plan that `tiles` counts
        // on.
        byPlan->push_back({static_cast<std::uint32_t>(entries[a].tracked), entries[a].held});
      }
      from = to;
    }
  }

  // Windows of one plan in two tiles that one user's region holds: at a
  // rebuild in the seconds both hold, the plug-in creates two objects.
  void acrossTiles() {
    std::vector<std::vector<Diagnostic>> found(byId_.size());
    forEachPlan(
        byId_.size(), [&](std::size_t i) { acrossTiles(tracked_[byId_[i]], &found[i]); }, ProgressCallback{});
    for (std::vector<Diagnostic>& plan : found) {
      for (Diagnostic& d : plan) findings_.push_back(std::move(d));
    }
  }

  static void acrossTiles(const TrackedPlan& plan, std::vector<Diagnostic>* found) {
    const PlanTrack& track = plan.track;
    const std::vector<PlanWindowsByTile::Tile>& tiles = plan.windows.tiles;
    const std::vector<HeldWindow>& windows = plan.windows.windows;
    const std::int64_t period = track.period();
    const std::uint32_t hours = track.period() / 3600;
    // Takes each pair of the plan's tiles once. Windows within a single tile are not compared
    // here, as `tile` has already done that.
    for (std::size_t a = 0; a < tiles.size(); ++a) {
      for (std::size_t b = a + 1; b < tiles.size(); ++b) {
        // In key order the columns only grow: past two columns on, none is
        // near, but for the last columns beside the first two across 180 degrees.
        const std::uint32_t columnA = tiles[a].keyValue >> 16;
        // Two tiles of one 3 x 3 region are at most two columns apart. For a tile in column 5,
        // column 7 is still compared and column 8 ends the inner loop, since all later tiles are
        // at least as far. Columns 0 and 1 never break, because the last columns border them
        // across 180 degrees.
        if ((tiles[b].keyValue >> 16) > columnA + 2 && columnA >= 2) break;
        if (!inOneRegion(keyOfValue(tiles[a].keyValue), keyOfValue(tiles[b].keyValue))) continue;
        for (std::uint32_t i = tiles[a].first; i < tiles[a].first + tiles[a].count; ++i) {
          for (std::uint32_t j = tiles[b].first; j < tiles[b].first + tiles[b].count; ++j) {
            const HeldWindow& windowA = windows[i];
            const HeldWindow& windowB = windows[j];
            const Held heldA = heldRanges(windowA, period);
            const Held heldB = heldRanges(windowB, period);
            // The cheap test comes first, so the list of shared seconds and its text are built
            // only for a real overlap.
            if (!rangesMeet(heldA, heldB)) continue;
            std::string when;
            for (const auto& [from, to] : sharedSeconds(heldA, heldB)) {
              // Second `period` is the same moment as second 0, and the modulo prints it that way.
              when += (when.empty() ? "" : " and ") +
                      formatScheduleTime(static_cast<double>(from % period), hours) + " to " +
                      formatScheduleTime(static_cast<double>(to % period), hours);
            }
            addError(found, planName(track.plan()),
                     tileName(keyOfValue(tiles[a].keyValue)) + " entry " + std::to_string(windowA.entry) +
                         " window " + spanOf(windowA, period) + " and " +
                         tileName(keyOfValue(tiles[b].keyValue)) + " entry " + std::to_string(windowB.entry) +
                         " window " + spanOf(windowB, period) + " both hold " + when +
                         ": a rebuild then shows the aircraft twice");
          }
        }
      }
    }
  }

  // Every second the aircraft is in a tile of the grid, a window of that
  // tile must hold it. The plans in parallel, their findings joined in plan
  // id order.
  void coverage() {
    std::vector<std::vector<Diagnostic>> gaps(byId_.size());
    forEachPlan(
        byId_.size(),
        [&](std::size_t i) {
          const TrackedPlan& plan = tracked_[byId_[i]];
          // The windows are passed with the runs chosen in `plans`, so this check follows the same
          // path of the aircraft as `staysInTile`.
          gaps[i] = coverageFindings(plan.track, plan.windows, planName(plan.track.plan()), input_.following,
                                     plan.runs);
        },
        progress_);
    // The slots follow `byId_`, so joining them in turn gives plan id order.
    for (std::vector<Diagnostic>& plan : gaps) findings_.insert(findings_.end(), plan.begin(), plan.end());
  }

  const CheckInput& input_;
  const ResolvedWorld& world_;
  const ProgressCallback& progress_;
  std::vector<TrackedPlan> tracked_;  // the plans followed, in file order
  // From plan id to index in `tracked_`. An id missing here belongs to a plan that could not be
  // followed, which `tile` takes as the sign to skip the entry without a finding.
  std::unordered_map<std::uint32_t, std::size_t> trackedById_;
  std::vector<std::size_t> byId_;  // tracked_ in plan id order
  std::vector<Diagnostic> findings_;
};

}  // namespace

std::string formatDiagnostic(const Diagnostic& diagnostic) {
  // A finding quotes titles, registrations and codes as the files hold them.
  return output::printableText((diagnostic.severity == Severity::Error ? "error: " : "warning: ") +
                               diagnostic.where + ": " + diagnostic.message);
}

// Warnings alone do not count, and an empty list gives false.
bool hasErrors(const std::vector<Diagnostic>& diagnostics) {
  for (const Diagnostic& d : diagnostics) {
    if (d.severity == Severity::Error) return true;
  }
  return false;
}

// The checker lives only for this call, so the references it keeps to both arguments stay valid
// throughout.
std::vector<Diagnostic> checkWorld(const CheckInput& input, const ProgressCallback& progress) {
  return Checker(input, progress).run();
}

}  // namespace velmor::world
