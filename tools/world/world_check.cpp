#include "world_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "coverage_check.h"
#include "data/traffic_file.h"
#include "flight_model/flight_constants.h"
#include "flight_model/tile_key.h"
#include "flight_track.h"
#include "leg_timing.h"
#include "plan_threads.h"
#include "schedule_time.h"

namespace velmor::world {
namespace {

// A leg may hold this much more time than its flight before check tells that
// the aircraft waits over its destination.
constexpr double kSlackSeconds = 120.0;
constexpr double kMostOfPeriod = 0.9;
// Packed steps of a window over most of the period in which its aircraft
// may be in another tile without the window being reported.
constexpr std::int64_t kStraySteps = 3;

std::string planName(const ResolvedPlan& plan) {
  return "flight plan " + std::to_string(plan.id) + " (" + plan.registration + ")";
}

std::string tileName(TileKey key) {
  return "tile (" + std::to_string(key.column) + "," + std::to_string(key.row) + ")";
}

std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The seconds a window holds, as one or two closed ranges within 0..period.
struct Held {
  std::int64_t from[2];
  std::int64_t to[2];
  int count = 0;
};

Held heldRanges(const WindowFacts& facts, std::int64_t period) {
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
  std::vector<std::pair<std::int64_t, std::int64_t>> shared;
  for (int i = 0; i < a.count; ++i) {
    for (int j = 0; j < b.count; ++j) {
      const std::int64_t from = std::max(a.from[i], b.from[j]);
      const std::int64_t to = std::min(a.to[i], b.to[j]);
      if (from <= to) shared.emplace_back(from, to);
    }
  }
  std::sort(shared.begin(), shared.end());
  return shared;
}

bool rangesMeet(const Held& a, const Held& b) { return !sharedSeconds(a, b).empty(); }

// Whether one user's 3 x 3 region can hold both tiles.
bool inOneRegion(std::uint32_t keyA, std::uint32_t keyB) {
  const auto apart = [](std::uint32_t x, std::uint32_t y) { return x > y ? x - y : y - x; };
  return apart(keyA >> 16, keyB >> 16) <= 2 && apart(keyA & 0xFFFFu, keyB & 0xFFFFu) <= 2;
}

TileKey keyOfValue(std::uint32_t value) {
  return TileKey{static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value & 0xFFFFu)};
}

std::string spanOf(const WindowFacts& facts, std::int64_t period) {
  const std::uint32_t hours = static_cast<std::uint32_t>(period / 3600);
  return formatScheduleTime(static_cast<double>(facts.start), hours) + "-" +
         formatScheduleTime(static_cast<double>(facts.end % period), hours);
}

class Checker {
 public:
  Checker(const CheckInput& input, const ProgressCallback& progress)
      : input_(input), world_(input.world), progress_(progress) {}

  std::vector<Diagnostic> run() {
    airports();
    aircraft();
    taxiPaths();
    plans();
    tiles();
    acrossTiles();
    coverage();
    return std::move(findings_);
  }

 private:
  // Whether the aircraft is in `key` at the seconds the window holds but a
  // few packed steps' worth (a crossing is rounded to the grid, and in the
  // last step before an arrival the aircraft waits at its departure
  // airport): an aircraft that stands there most of the period is shown by
  // such a window rightly, however long it is.
  bool staysInTile(const PlanTrack& track, TileKey key, const WindowFacts& facts) {
    auto cached = cycleRuns_.find(track.plan().id);
    if (cached == cycleRuns_.end())
      cached = cycleRuns_.emplace(track.plan().id, heldRuns(track.tileRuns())).first;
    const std::int64_t period = track.period();
    const std::int64_t allowed = kStraySteps * (period / kPackedSteps + 1);
    // Seconds of [start + 1, end) spent in another tile, the runs moved by
    // whole periods onto the window.
    std::int64_t elsewhere = 0;
    const std::int64_t from = facts.start + 1;
    const std::int64_t to = facts.end;
    for (const HeldRun& run : cached->second) {
      if (run.key.column == key.column && run.key.row == key.row) continue;
      for (std::int64_t shift = -2 * period; shift <= 2 * period; shift += period) {
        const std::int64_t in = std::max(std::int64_t{run.in} + shift, from);
        const std::int64_t out = std::min(std::int64_t{run.out} + shift, to);
        if (in < out) elsewhere += out - in;
      }
      if (elsewhere > allowed) return false;
    }
    return true;
  }

  void error(const std::string& where, const std::string& message) {
    findings_.push_back({Severity::Error, where, message});
  }
  void warning(const std::string& where, const std::string& message) {
    findings_.push_back({Severity::Warning, where, message});
  }

  void airports() {
    if (!input_.reportDuplicates) return;
    std::map<std::string, int> count;
    for (const ResolvedAirport& a : world_.airports) {
      if (++count[normaliseIcao(a.icao)] == 2) {
        warning("airport " + a.icao, "is in the file more than once; the plug-in finds either one");
      }
    }
  }

  void aircraft() {
    if (!input_.reportDuplicates) return;
    std::set<std::uint32_t> seen;
    for (std::uint32_t typeId : world_.aircraftTypeIds) {
      if (!seen.insert(typeId).second) {
        warning("aircraft type " + std::to_string((typeId + 65535u) & 0xFFFFu),
                "is in the file more than once; only the first is used");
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
      const std::string key = p.icao + (arrival ? "/A/" : "/D/") + std::to_string(p.number);
      if (input_.reportDuplicates && (arrival || departure) && !seen.insert(key).second) {
        warning(name,
                "another path of the airport has this number and kind before it; only the first is used");
      }
    }
  }

  void plans() {
    std::set<std::uint32_t> seen;
    for (const ResolvedPlan& plan : world_.plans) {
      const std::string name = planName(plan);
      if (!seen.insert(plan.id).second) {
        if (input_.reportDuplicates)
          warning(name, "another plan has this id before it; only the first is used");
        continue;
      }
      if (plan.periodCode > 7) {
        error(name,
              "period code " + std::to_string(plan.periodCode) + " has no repeat period (codes 0 to 7)");
        continue;
      }
      if (world_.cruiseKnotsByType.count(plan.aircraftTypeId) == 0) {
        error(name, "aircraft type " + std::to_string(plan.aircraftTypeId - 1) + " is not in the file");
      }
      bool airportsKnown = true;
      for (std::size_t i = 0; i < plan.legs.size(); ++i) {
        if (world_.findAirport(plan.legs[i].destination) == nullptr) {
          error(name + " leg " + std::to_string(i), "unknown airport \"" + plan.legs[i].destination + "\"");
          airportsKnown = false;
        }
      }
      if (!airportsKnown) continue;
      PlanTrack track;
      std::string problem;
      if (!track.build(world_, plan, &problem)) {
        error(name, "legs do not form a closed loop: " + problem);
        continue;
      }
      tracks_.emplace(plan.id, track);
      legs(track);
    }
    // Every plan's tiles once, in parallel, for the window and coverage rules.
    std::vector<std::pair<std::uint32_t, const PlanTrack*>> tracked;
    for (const auto& [planId, track] : tracks_) tracked.emplace_back(planId, &track);
    std::vector<std::vector<HeldRun>> runs(tracked.size());
    forEachPlan(
        tracked.size(), [&](std::size_t i) { runs[i] = heldRuns(tracked[i].second->tileRuns()); },
        ProgressCallback{});
    for (std::size_t i = 0; i < tracked.size(); ++i) cycleRuns_.emplace(tracked[i].first, std::move(runs[i]));
  }

  void legs(const PlanTrack& track) {
    const ResolvedPlan& plan = track.plan();
    const double speed = track.cruiseFeetPerSecond();
    const std::uint32_t hours = track.period() / 3600;
    for (std::size_t i = 0; i < track.legs().size(); ++i) {
      const TimedLeg& leg = track.legs()[i];
      const std::string name =
          planName(plan) + " leg " + std::to_string(i) + " (" + leg.from->icao + " to " + leg.to->icao + ")";
      const double available = static_cast<double>(leg.arrival - leg.departure - kEnRouteDelaySeconds);
      if (leg.routeDistance > 0.0) {
        if (speed <= 0.0f) {
          warning(name, "its aircraft has no cruise speed: it waits at " + leg.from->icao +
                            " and jumps to its pattern");
        } else {
          const double needed = enRouteSeconds(leg.routeDistance, speed);
          if (needed > available + 1.0) {
            const double shortBy = (needed - std::max(available, 0.0)) * speed / kFeetPerNauticalMile;
            warning(name, "is too short for its " + oneDecimal(leg.routeDistance) +
                              " nm at cruise speed: at " +
                              formatScheduleTime(static_cast<double>(leg.arrival % track.period()), hours) +
                              " the aircraft is still " + oneDecimal(shortBy) +
                              " nm out and jumps that far to its pattern start");
          } else if (available - needed > kSlackSeconds) {
            warning(name, "leaves " + std::to_string(static_cast<long long>(available - needed)) +
                              " s more than the flight needs: the aircraft waits over " + leg.to->icao +
                              " at cruise altitude until its pattern starts");
          }
        }
      }
      if (leg.arrivalPath == nullptr) {
        warning(name, "no arrival path " + std::to_string(leg.leg->number) + " at " + leg.to->icao +
                          ": the flight would be parked out of sight");
      }
      if (leg.departurePath == nullptr) {
        warning(name, "no departure path " + std::to_string(leg.leg->number) + " at " + leg.to->icao +
                          ": the flight would be parked out of sight when it leaves");
      }
    }
  }

  void tiles() {
    std::size_t entries = 0;
    for (const CheckedTile& tile : input_.tiles) entries += tile.entries.size();
    heldWindows_.reserve(entries);
    std::set<std::uint32_t> seenKeys;
    for (const CheckedTile& tile : input_.tiles) {
      const std::string name = tileName(tile.key);
      const std::uint32_t keyValue = (std::uint32_t{tile.key.column} << 16) | tile.key.row;
      if (!seenKeys.insert(keyValue).second) {
        warning(name, "is in the index more than once; the plug-in uses only the first");
        continue;
      }
      if (!onTileGrid(tile.key)) warning(name, "is outside the grid; no user sees it");
      if (tile.announcedEntries != tile.entries.size()) {
        error(name, "announces " + std::to_string(tile.announcedEntries) + " entries but holds " +
                        std::to_string(tile.entries.size()));
      }
      std::map<std::uint32_t, std::vector<std::pair<std::size_t, WindowFacts>>> byPlan;
      for (std::size_t i = 0; i < tile.entries.size(); ++i) {
        const TileWindow& entry = tile.entries[i];
        const std::string entryName =
            name + " entry " + std::to_string(i) + " (plan " + std::to_string(entry.flightPlanId) + ")";
        const ResolvedPlan* plan = world_.findPlan(entry.flightPlanId);
        if (plan == nullptr) {
          error(entryName, "unknown flight plan " + std::to_string(entry.flightPlanId));
          continue;
        }
        const auto track = tracks_.find(plan->id);
        if (track == tracks_.end()) continue;  // the plan's own finding says why
        if ((entry.packedStart >> 13) != plan->periodCode || (entry.packedEnd >> 13) != plan->periodCode) {
          warning(entryName, "its times carry another period code than the plan's " +
                                 std::to_string(plan->periodCode) + "; each is decoded with its own");
        }
        const WindowFacts facts = analyseWindow(track->second, entry.packedStart, entry.packedEnd);
        const std::int64_t period = track->second.period();
        const std::string windowName = entryName + " window " + spanOf(facts, period);
        if (facts.end == facts.start || facts.end == facts.start + period) {
          error(windowName, "its end equals its start: the plug-in reads it as the whole period");
        } else if (facts.empty) {
          error(windowName, "holds no second");
        } else if (static_cast<double>(facts.end - facts.start) >
                       kMostOfPeriod * static_cast<double>(period) &&
                   !staysInTile(track->second, tile.key, facts)) {
          warning(windowName, "spans " + std::to_string((facts.end - facts.start) * 100 / period) +
                                  "% of the period; an end below the start wraps the period's end");
        }
        if (facts.currentLeg < 0) {
          error(windowName, "starts when no leg is in flight: the flight has no current leg");
        }
        if (facts.arrivalsHeld > 1) {
          error(windowName, "holds " + std::to_string(facts.arrivalsHeld) +
                                " arrivals; the plug-in lands only its current leg's");
        }
        if (facts.arrivalAfterWrap) {
          if (facts.nextLegReturns) {
            warning(windowName,
                    "wraps the period's end with an arrival after it: a flight placed before the wrap "
                    "lands at the wrong time");
          } else {
            error(windowName,
                  "wraps the period's end with an arrival after it, and the next leg does not return: "
                  "the flight only flies through");
          }
        }
        if (facts.cutLeg >= 0) {
          const TimedLeg& leg = track->second.legs()[static_cast<std::size_t>(facts.cutLeg)];
          warning(windowName, std::string("ends inside the ") +
                                  (facts.cutInDeparture ? "departure" : "pattern") + " of leg " +
                                  std::to_string(facts.cutLeg) + " at " +
                                  (facts.cutInDeparture ? leg.from->icao : leg.to->icao) +
                                  ": the aircraft jumps where another window takes it over");
        }
        byPlan[plan->id].emplace_back(i, facts);
      }
      for (const auto& [planId, windows] : byPlan) {
        const std::int64_t period = tracks_.at(planId).period();
        for (std::size_t a = 0; a < windows.size(); ++a) {
          for (std::size_t b = a + 1; b < windows.size(); ++b) {
            if (rangesMeet(heldRanges(windows[a].second, period), heldRanges(windows[b].second, period))) {
              error(name + " entry " + std::to_string(windows[b].first) + " (plan " + std::to_string(planId) +
                        ")",
                    "overlaps entry " + std::to_string(windows[a].first) +
                        " of the same plan: the aircraft shows twice");
            }
          }
        }
        for (const auto& [entry, facts] : windows) {
          heldWindows_.push_back({planId, keyValue, static_cast<std::uint32_t>(entry),
                                  static_cast<std::int32_t>(facts.start),
                                  static_cast<std::int32_t>(facts.end), facts.wraps, facts.empty});
        }
      }
    }
    std::sort(heldWindows_.begin(), heldWindows_.end(), [](const HeldWindow& a, const HeldWindow& b) {
      return std::tie(a.planId, a.keyValue, a.entry) < std::tie(b.planId, b.keyValue, b.entry);
    });
  }

  // The windows of one plan by tile, as the rules across windows read them:
  // their seconds (the facts' times; the rest is left unset).
  PlanWindowsByTile windowsOf(std::uint32_t planId) const {
    PlanWindowsByTile byTile;
    const auto first = std::lower_bound(heldWindows_.begin(), heldWindows_.end(), planId,
                                        [](const HeldWindow& w, std::uint32_t id) { return w.planId < id; });
    for (auto w = first; w != heldWindows_.end() && w->planId == planId; ++w) {
      WindowFacts facts;
      facts.start = w->start;
      facts.end = w->end;
      facts.wraps = w->wraps;
      facts.empty = w->empty;
      byTile[w->keyValue].emplace_back(w->entry, facts);
    }
    return byTile;
  }

  // Windows of one plan in two tiles that one user's region holds: at a
  // rebuild in the seconds both hold, the plug-in creates two objects.
  void acrossTiles() {
    for (auto w = heldWindows_.begin(); w != heldWindows_.end();) {
      const std::uint32_t planId = w->planId;
      while (w != heldWindows_.end() && w->planId == planId) ++w;
      const PlanWindowsByTile tiles = windowsOf(planId);
      const PlanTrack& track = tracks_.at(planId);
      const std::int64_t period = track.period();
      const std::uint32_t hours = track.period() / 3600;
      for (auto a = tiles.begin(); a != tiles.end(); ++a) {
        for (auto b = std::next(a); b != tiles.end(); ++b) {
          if (!inOneRegion(a->first, b->first)) continue;
          for (const auto& [entryA, factsA] : a->second) {
            for (const auto& [entryB, factsB] : b->second) {
              const auto shared = sharedSeconds(heldRanges(factsA, period), heldRanges(factsB, period));
              if (shared.empty()) continue;
              std::string when;
              for (const auto& [from, to] : shared) {
                when += (when.empty() ? "" : " and ") +
                        formatScheduleTime(static_cast<double>(from % period), hours) + " to " +
                        formatScheduleTime(static_cast<double>(to % period), hours);
              }
              error(planName(track.plan()),
                    tileName(keyOfValue(a->first)) + " entry " + std::to_string(entryA) + " window " +
                        spanOf(factsA, period) + " and " + tileName(keyOfValue(b->first)) + " entry " +
                        std::to_string(entryB) + " window " + spanOf(factsB, period) + " both hold " + when +
                        ": a rebuild then shows the aircraft twice");
            }
          }
        }
      }
    }
  }

  // Every second the aircraft is in a tile of the grid, a window of that
  // tile must hold it. The plans in parallel, their findings joined in plan
  // order.
  void coverage() {
    std::vector<std::pair<std::uint32_t, const PlanTrack*>> plans;
    for (const auto& [planId, track] : tracks_) plans.emplace_back(planId, &track);
    std::vector<std::vector<Diagnostic>> gaps(plans.size());
    forEachPlan(
        plans.size(),
        [&](std::size_t i) {
          const auto held = cycleRuns_.find(plans[i].first);
          std::vector<TileRun> runs;
          if (held != cycleRuns_.end()) {
            runs.reserve(held->second.size());
            for (const HeldRun& run : held->second) runs.push_back({run.key, run.in, run.out});
          }
          gaps[i] =
              coverageFindings(*plans[i].second, windowsOf(plans[i].first), planName(plans[i].second->plan()),
                               input_.following, held == cycleRuns_.end() ? nullptr : &runs);
        },
        progress_);
    for (std::vector<Diagnostic>& plan : gaps) findings_.insert(findings_.end(), plan.begin(), plan.end());
  }

  const CheckInput& input_;
  const ResolvedWorld& world_;
  const ProgressCallback& progress_;
  std::map<std::uint32_t, PlanTrack> tracks_;
  // A tile run as held for the whole check, for every plan: its times lie
  // within a few periods of the cycle's start, far inside 32 bits.
  struct HeldRun {
    TileKey key;
    std::int32_t in;
    std::int32_t out;
  };
  static std::vector<HeldRun> heldRuns(const std::vector<TileRun>& runs) {
    std::vector<HeldRun> held;
    held.reserve(runs.size());
    for (const TileRun& run : runs) {
      held.push_back({run.key, static_cast<std::int32_t>(run.in), static_cast<std::int32_t>(run.out)});
    }
    return held;
  }
  std::map<std::uint32_t, std::vector<HeldRun>> cycleRuns_;  // by plan: tileRuns() of its track
  // Every window of the index once, compactly (a world's millions of them
  // are held for the whole check), sorted by plan, tile key and entry.
  struct HeldWindow {
    std::uint32_t planId;
    std::uint32_t keyValue;
    std::uint32_t entry;
    std::int32_t start;  // the facts' times: seconds on the plan's forward time line
    std::int32_t end;
    bool wraps;
    bool empty;
  };
  std::vector<HeldWindow> heldWindows_;
  std::vector<Diagnostic> findings_;
};

}  // namespace

std::string formatDiagnostic(const Diagnostic& diagnostic) {
  return (diagnostic.severity == Severity::Error ? "error: " : "warning: ") + diagnostic.where + ": " +
         diagnostic.message;
}

bool hasErrors(const std::vector<Diagnostic>& diagnostics) {
  for (const Diagnostic& d : diagnostics) {
    if (d.severity == Severity::Error) return true;
  }
  return false;
}

std::vector<Diagnostic> checkWorld(const CheckInput& input, const ProgressCallback& progress) {
  return Checker(input, progress).run();
}

}  // namespace velmor::world
