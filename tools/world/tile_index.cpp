#include "tile_index.h"

#include <algorithm>
#include <map>
#include <optional>

#include "data/traffic_file.h"
#include "flight_model/flight_constants.h"
#include "flight_model/tile_key.h"
#include "plan_threads.h"
#include "schedule_time.h"
#include "scheduler/traffic_manager.h"

namespace velmor::world {
namespace {

// A leg of the track moved by whole periods, so that times outside the first
// cycle can be matched.
struct ShiftedLeg {
  int index = -1;
  std::int64_t departure = 0;
  std::int64_t arrival = 0;
};

// The legs lie on the forward line in order, each departure at or after
// the arrival before it and the last arrival at most a period after the
// first departure: moved by whole periods they stay in order, so the legs
// near a time are found by binary search instead of a walk of all of them.

// The index of the first leg whose arrival moved by k periods is at or
// after `t`; the leg count when there is none.
std::size_t firstArrivalFrom(const PlanTrack& track, int k, std::int64_t t) {
  const std::vector<TimedLeg>& legs = track.legs();
  const std::int64_t shift = std::int64_t{k} * track.period();
  return static_cast<std::size_t>(
      std::partition_point(legs.begin(), legs.end(),
                           [&](const TimedLeg& leg) { return leg.arrival + shift < t; }) -
      legs.begin());
}

ShiftedLeg shifted(const PlanTrack& track, int k, std::size_t i) {
  const TimedLeg& leg = track.legs()[i];
  const std::int64_t shift = std::int64_t{k} * track.period();
  return ShiftedLeg{static_cast<int>(i), leg.departure + shift, leg.arrival + shift};
}

// The leg moved by -2 to 2 periods in flight at `t` (departure < t <
// arrival); none has index -1.
ShiftedLeg legContaining(const PlanTrack& track, std::int64_t t) {
  for (int k = -2; k <= 2; ++k) {
    // The only candidate is the first leg arriving after t.
    const std::size_t i = firstArrivalFrom(track, k, t + 1);
    if (i == track.legs().size()) continue;
    const ShiftedLeg leg = shifted(track, k, i);
    if (leg.departure < t) return leg;
  }
  return ShiftedLeg{};
}

// The leg moved by -2 to 2 periods whose arrival is the last at or before
// `t`; none has index -1.
ShiftedLeg lastArrivalAtOrBefore(const PlanTrack& track, std::int64_t t) {
  for (int k = 2; k >= -2; --k) {
    const std::size_t i = firstArrivalFrom(track, k, t + 1);
    if (i > 0) return shifted(track, k, i - 1);
  }
  return ShiftedLeg{};
}

// Calls `visit` with every leg moved by -2 to 3 periods whose arrival lies
// strictly inside (start + 1, end), in the order of their arrivals.
template <typename Visit>
void forEachArrivalHeld(const PlanTrack& track, std::int64_t start, std::int64_t end, Visit visit) {
  const std::size_t count = track.legs().size();
  for (int k = -2; k <= 3; ++k) {
    for (std::size_t i = firstArrivalFrom(track, k, start + 2); i < count; ++i) {
      const ShiftedLeg leg = shifted(track, k, i);
      if (leg.arrival >= end) return;
      visit(leg);
    }
  }
}

// Arrivals strictly inside (start + 1, end), on the unrolled line.
std::vector<ShiftedLeg> arrivalsHeld(const PlanTrack& track, std::int64_t start, std::int64_t end) {
  std::vector<ShiftedLeg> held;
  forEachArrivalHeld(track, start, end, [&](const ShiftedLeg& leg) { held.push_back(leg); });
  return held;
}

struct Window {
  std::int64_t start;  // unrolled packed indices
  std::int64_t end;
};

class PlanIndexer {
 public:
  PlanIndexer(const PlanTrack& track, std::vector<Diagnostic>* diagnostics, std::string where)
      : track_(track), period_(track.period()), diagnostics_(diagnostics), where_(std::move(where)) {}

  std::int64_t seconds(std::int64_t index) const { return decodeUnrolled(index, period_); }

  std::optional<std::int64_t> startFor(std::int64_t entry) const {
    std::int64_t g = floorPacked(entry - 1, period_);
    ShiftedLeg leg = legContaining(track_, seconds(g));
    if (leg.index >= 0) {
      // Not in the departure phase: the window that holds the departure
      // keeps the flight until the leg advance, or the aircraft stops there.
      if (seconds(g) < leg.departure + kDeparturePhaseSeconds + 1) {
        const std::int64_t advanced = ceilPacked(leg.departure + kDeparturePhaseSeconds + 1, period_);
        if (seconds(advanced) + 1 < leg.arrival) return advanced;
      }
      // The start must also lie before the arrival by two seconds, or the
      // window would not hold the arrival it covers.
      if (seconds(g) + 1 < leg.arrival) return g;
      g = floorPacked(leg.arrival - 2, period_);
      if (seconds(g) > leg.departure) return g;
    }
    leg = legContaining(track_, entry);
    if (leg.index >= 0) {
      g = ceilPacked(leg.departure + 1, period_);
      if (seconds(g) + 1 < leg.arrival) return g;
    }
    leg = lastArrivalAtOrBefore(track_, entry);
    if (leg.index >= 0) {
      g = floorPacked(leg.arrival - 2, period_);
      if (seconds(g) > leg.departure) return g;
      g = ceilPacked(leg.departure + 1, period_);
      if (seconds(g) + 1 < leg.arrival) return g;
    }
    return std::nullopt;
  }

  // The packed value at which the aircraft passes from one tile to the next,
  // for each run of seconds it spends in one tile (cyclic, the first run
  // entered at the cycle's start or, when joined, at its own start). The
  // window of the tile left ends on the very value the window of the tile
  // entered starts on, so the two never hold the same second: the plug-in
  // would show the aircraft twice where a user's region holds both tiles.
  // The crossing rounds down (the new tile takes the aircraft up to a packed
  // step early) or, where no window could start at it, back to the latest
  // start inside the leg before. The second of the shared value itself is in
  // neither window.
  std::optional<std::vector<std::int64_t>> crossings(const std::vector<std::int64_t>& entries) {
    std::vector<std::int64_t> starts;
    for (const std::int64_t entry : entries) {
      const std::optional<std::int64_t> start = startFor(entry);
      if (!start) {
        report("no leg is long enough to start a window in it before " +
               formatScheduleTime(static_cast<double>(mod(entry)), hours()));
        return std::nullopt;
      }
      starts.push_back(*start);
    }
    // b[k] for k = 0..m, b[m] being b[0] one period later. A crossing moved
    // back past the one before leaves the run between without a window, so
    // the values are kept in order, around the period too.
    const std::size_t m = starts.size();
    std::vector<std::int64_t> b = starts;
    b.push_back(starts.front() + kPackedSteps);
    for (int pass = 0; pass < 3; ++pass) {
      for (std::size_t k = 1; k <= m; ++k) {
        b[k] = std::max(k < m ? starts[k] : b[0] + kPackedSteps, b[k - 1]);
        // A run shorter than a packed step still gets a window, the next
        // crossing waiting up to a step after the aircraft has passed it,
        // where the time allows a window to start there.
        const std::int64_t crossing = k < m ? entries[k] : entries.front() + period_;
        if (!holdsASecond({b[k - 1], b[k]})) {
          const std::int64_t later = ceilPacked(seconds(b[k - 1]) + 2, period_);
          if (validStart(later) && seconds(later) <= crossing + stepSeconds()) b[k] = later;
        }
      }
      if (b[m] == b[0] + kPackedSteps) break;
      b[0] = b[m] - kPackedSteps;
    }
    b.pop_back();
    return b;
  }

  // The windows of one tile from the stretches between its crossings.
  std::vector<Window> windowsFor(std::vector<Window> windows, bool* failed) {
    std::sort(windows.begin(), windows.end(),
              [](const Window& a, const Window& b) { return a.start < b.start; });
    std::vector<Window> merged;
    for (const Window& w : windows) {
      if (!merged.empty() && touches(merged.back(), w)) {
        merged.back().end = std::max(merged.back().end, w.end);
      } else {
        merged.push_back(w);
      }
    }
    while (merged.size() > 1 &&
           touches(merged.back(), {merged.front().start + kPackedSteps, merged.front().end + kPackedSteps})) {
      merged.back().end = std::max(merged.back().end, merged.front().end + kPackedSteps);
      merged.erase(merged.begin());
    }
    for (const Window& w : merged) {
      if (seconds(w.end) - seconds(w.start) >= period_) {
        merged = wholePeriod(w.start);
        break;
      }
    }
    std::vector<Window> result;
    for (const Window& w : merged) splitArrivals(w, &result, failed);
    return result;
  }

  // Whether a window may start at `index`: inside a leg, two seconds before
  // its arrival, so that the window holds the arrival it covers.
  bool validStart(std::int64_t index) const {
    const ShiftedLeg leg = legContaining(track_, seconds(index));
    return leg.index >= 0 && seconds(index) + 1 < leg.arrival &&
           seconds(index) >= leg.departure + kDeparturePhaseSeconds + 1;
  }

  // Whether a window holds at least one second (start + 1 <= t < end).
  bool holdsASecond(const Window& w) const { return seconds(w.end) >= seconds(w.start) + 2; }

 private:
  std::uint32_t hours() const { return period_ / 3600; }
  std::int64_t stepSeconds() const { return (period_ + kPackedSteps - 1) / kPackedSteps; }
  std::int64_t mod(std::int64_t t) const { return ((t % period_) + period_) % period_; }

  void report(const std::string& message) const {
    diagnostics_->push_back({Severity::Error, where_, message});
  }

  // Two windows of one tile that meet or leave at most the seconds of their
  // shared values between them become one, which closes the seam.
  bool touches(const Window& earlier, const Window& later) const {
    return seconds(later.start) <= seconds(earlier.end) + 1;
  }

  // Where a window holding `leg`'s arrival starts when it is split off the
  // window before: once the leg is flown, after its departure has run; none
  // when the leg is too short.
  std::optional<std::int64_t> splitPoint(const ShiftedLeg& leg) const {
    std::int64_t g = ceilPacked(leg.departure + kDeparturePhaseSeconds + 1, period_);
    if (!(seconds(g) + 1 < leg.arrival)) g = floorPacked(leg.arrival - 2, period_);
    if (!(seconds(g) > leg.departure && seconds(g) + 1 < leg.arrival)) return std::nullopt;
    return g;
  }

  // A tile the aircraft never leaves. Its windows go round the period with
  // every seam on one shared value, as at a crossing, so that the plug-in
  // hands the flight from window to window in the frame the first ends. With
  // two arrivals or more the period is split at them, from the first one's
  // split point round to the same value a period on. With one, its leg is
  // split twice: a window of the flight from the end of its departure to
  // just before its arrival, and one of the rest of the period. Where that
  // cannot be, one window whose end is the last value a second before its
  // start (an end that decodes to the start would be read as the whole
  // period), a seam of a packed step.
  std::vector<Window> wholePeriod(std::int64_t start) const {
    const std::vector<ShiftedLeg> held = arrivalsHeld(track_, seconds(start), seconds(start + kPackedSteps));
    if (held.size() >= 2) {
      if (const std::optional<std::int64_t> g = splitPoint(held.front())) return {{*g, *g + kPackedSteps}};
    }
    if (held.size() == 1) {
      const ShiftedLeg& leg = held.front();
      const std::int64_t flown = ceilPacked(leg.departure + kDeparturePhaseSeconds + 1, period_);
      const std::int64_t landing = floorPacked(leg.arrival - 2, period_);
      if (seconds(flown) + 1 < leg.arrival && seconds(landing) > leg.departure &&
          holdsASecond({flown, landing})) {
        return {{flown, landing}, {landing, flown + kPackedSteps}};
      }
    }
    return {{start, floorPacked(seconds(start) + period_ - 1, period_)}};
  }

  void splitArrivals(const Window& w, std::vector<Window>* out, bool* failed) const {
    const std::vector<ShiftedLeg> held = arrivalsHeld(track_, seconds(w.start), seconds(w.end));
    std::int64_t start = w.start;
    for (std::size_t m = 1; m < held.size(); ++m) {
      // Split while the leg is flown, after the departure has run and the
      // flight has moved on to it.
      const ShiftedLeg& leg = held[m];
      const std::optional<std::int64_t> g = splitPoint(leg);
      if (!g || *g <= start) {
        *failed = true;
        report("leg " + std::to_string(leg.index) + " is too short to begin a window in it");
        continue;
      }
      out->push_back({start, *g});
      start = *g;
    }
    out->push_back({start, w.end});
  }

  const PlanTrack& track_;
  std::uint32_t period_;
  std::vector<Diagnostic>* diagnostics_;
  std::string where_;
};

// The first departure phase or pattern that the window holds the start of
// (start + 1 <= phase start) and that goes on past its last second, of the
// legs moved by -2 to 2 periods.
void findCutPhase(const PlanTrack& track, WindowFacts* facts) {
  const auto cuts = [&](std::int64_t from, std::int64_t length) {
    return facts->start + 1 <= from && from < facts->end && facts->end <= from + length;
  };
  const std::size_t count = track.legs().size();
  for (int k = -2; k <= 2; ++k) {
    // A leg arriving before start + 1 also departed before it.
    for (std::size_t i = firstArrivalFrom(track, k, facts->start + 1); i < count; ++i) {
      const TimedLeg& leg = track.legs()[i];
      const ShiftedLeg at = shifted(track, k, i);
      if (at.departure >= facts->end) return;
      if (cuts(at.departure, std::min<std::int64_t>(kDeparturePhaseSeconds, leg.arrival - leg.departure))) {
        facts->cutLeg = at.index;
        facts->cutInDeparture = true;
        return;
      }
      if (leg.arrivalPath != nullptr && !leg.arrivalPath->nodes.empty() &&
          cuts(at.arrival, kTouchdownSeconds)) {
        facts->cutLeg = at.index;
        facts->cutInDeparture = false;
        return;
      }
    }
  }
}

bool sameKey(TileKey a, TileKey b) { return a.column == b.column && a.row == b.row; }

}  // namespace

bool windowHolds(std::uint32_t packedSeconds, std::uint32_t packedEndSeconds, std::uint32_t t) {
  return insideWindow(t, packedSeconds + 1, packedEndSeconds);
}

WindowFacts analyseWindow(const PlanTrack& track, std::uint16_t packedStart, std::uint16_t packedEnd) {
  WindowFacts facts;
  const std::int64_t period = track.period();
  facts.start = decodePackedTime(packedStart);
  const std::int64_t end = decodePackedTime(packedEnd);
  facts.wraps = end < facts.start + 1;
  facts.end = facts.wraps ? end + period : end;
  facts.empty = end == facts.start || end == facts.start + 1;
  facts.currentLeg = track.legInFlight(facts.start);
  forEachArrivalHeld(track, facts.start, facts.end, [&](const ShiftedLeg&) { ++facts.arrivalsHeld; });
  if (!facts.empty) findCutPhase(track, &facts);
  return facts;
}

namespace {

std::vector<TileRun> runsOfCycle(const PlanTrack& track, TrackFollowing following) {
  if (following == TrackFollowing::kCrossings) return track.tileRuns();
  std::vector<TileRun> runs;
  const std::int64_t first = track.cycleStart();
  const std::vector<TileKey> tiles = track.tilesOfCycle();
  for (std::int64_t t = first; t < first + track.period(); ++t) {
    const TileKey key = tiles[static_cast<std::size_t>(t - first)];
    if (!runs.empty() && sameKey(runs.back().key, key)) {
      runs.back().out = static_cast<std::int32_t>(t + 1);
    } else {
      runs.push_back(tileRun(key, t, t + 1));
    }
  }
  return runs;
}

std::vector<TileRun> joinedAcrossCycleStart(std::vector<TileRun> runs, std::int64_t period) {
  if (runs.size() > 1 && sameKey(runs.front().key, runs.back().key)) {
    runs.back().out = static_cast<std::int32_t>(runs.front().out + period);
    runs.erase(runs.begin());
  }
  return runs;
}

}  // namespace

std::vector<TileRun> cycleRuns(const PlanTrack& track, TrackFollowing following) {
  return joinedAcrossCycleStart(runsOfCycle(track, following), track.period());
}

namespace {

void indexPlan(const ResolvedWorld& world, const ResolvedPlan& plan, TrackFollowing following,
               std::vector<TileWindow>* index, std::vector<Diagnostic>* diagnostics,
               std::vector<TileRun>* tileRuns) {
  const std::string where = "flight plan " + std::to_string(plan.id) + " (" + plan.registration + ")";
  PlanTrack track;
  std::string problem;
  if (!track.build(world, plan, &problem)) {
    diagnostics->push_back({Severity::Error, where, problem + "; it gets no tile windows"});
    return;
  }
  std::vector<TileRun> found = runsOfCycle(track, following);
  if (tileRuns != nullptr) *tileRuns = found;
  const std::vector<TileRun> runs = joinedAcrossCycleStart(std::move(found), track.period());
  PlanIndexer indexer(track, diagnostics, where);
  std::vector<std::int64_t> entries;
  for (const TileRun& run : runs) entries.push_back(run.in);
  const std::optional<std::vector<std::int64_t>> b = indexer.crossings(entries);
  std::map<std::uint32_t, std::pair<TileKey, std::vector<Window>>> byTile;
  for (std::size_t k = 0; b && k < runs.size(); ++k) {
    const Window w{(*b)[k], k + 1 < runs.size() ? (*b)[k + 1] : b->front() + kPackedSteps};
    if (!indexer.holdsASecond(w)) continue;
    auto& slot = byTile[(std::uint32_t{runs[k].key.column} << 16) | runs[k].key.row];
    slot.first = runs[k].key;
    slot.second.push_back(w);
  }
  for (auto& [value, tile] : byTile) {
    (void)value;
    if (!onTileGrid(tile.first)) continue;  // off the grid: no user ever sees it
    bool failed = false;
    for (const auto& w : indexer.windowsFor(tile.second, &failed)) {
      index->push_back(
          {tile.first, plan.id, packedWord(w.start, plan.periodCode), packedWord(w.end, plan.periodCode)});
    }
  }
}

struct PlanIndex {
  std::vector<TileWindow> windows;
  std::vector<Diagnostic> diagnostics;
};

}  // namespace

std::vector<TileWindow> buildTileIndex(const ResolvedWorld& world, std::vector<Diagnostic>* diagnostics,
                                       const ProgressCallback& progress, TrackFollowing following,
                                       std::vector<std::vector<TileRun>>* tileRuns) {
  // Each plan into its own slot, joined in plan order: the same file on any
  // number of threads.
  std::vector<PlanIndex> plans(world.plans.size());
  if (tileRuns != nullptr) *tileRuns = std::vector<std::vector<TileRun>>(world.plans.size());
  forEachPlan(
      world.plans.size(),
      [&](std::size_t i) {
        indexPlan(world, world.plans[i], following, &plans[i].windows, &plans[i].diagnostics,
                  tileRuns != nullptr ? &(*tileRuns)[i] : nullptr);
      },
      progress);
  std::vector<TileWindow> index;
  for (PlanIndex& plan : plans) {
    index.insert(index.end(), plan.windows.begin(), plan.windows.end());
    diagnostics->insert(diagnostics->end(), plan.diagnostics.begin(), plan.diagnostics.end());
  }
  return index;
}

}  // namespace velmor::world
