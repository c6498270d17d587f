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

// Calls `visit` with every leg moved by k periods, kFrom <= k <= kTo, in
// that order, until it returns true.
template <typename Visit>
void forEachShiftedLeg(const PlanTrack& track, int kFrom, int kTo, Visit visit) {
  const std::int64_t period = track.period();
  for (int k = kFrom; k <= kTo; ++k) {
    for (std::size_t i = 0; i < track.legs().size(); ++i) {
      const TimedLeg& leg = track.legs()[i];
      if (visit(leg, ShiftedLeg{static_cast<int>(i), leg.departure + k * period, leg.arrival + k * period}))
        return;
    }
  }
}

ShiftedLeg legContaining(const PlanTrack& track, std::int64_t t) {
  ShiftedLeg found;
  forEachShiftedLeg(track, -2, 2, [&](const TimedLeg&, const ShiftedLeg& leg) {
    if (!(leg.departure < t && t < leg.arrival)) return false;
    found = leg;
    return true;
  });
  return found;
}

ShiftedLeg lastArrivalAtOrBefore(const PlanTrack& track, std::int64_t t) {
  ShiftedLeg best;
  forEachShiftedLeg(track, -2, 2, [&](const TimedLeg&, const ShiftedLeg& leg) {
    if (leg.arrival <= t && (best.index < 0 || leg.arrival > best.arrival)) best = leg;
    return false;
  });
  return best;
}

// Arrivals strictly inside (start + 1, end), on the unrolled line.
std::vector<ShiftedLeg> arrivalsHeld(const PlanTrack& track, std::int64_t start, std::int64_t end) {
  std::vector<ShiftedLeg> held;
  forEachShiftedLeg(track, -2, 3, [&](const TimedLeg&, const ShiftedLeg& leg) {
    if (start + 1 < leg.arrival && leg.arrival < end) held.push_back(leg);
    return false;
  });
  std::sort(held.begin(), held.end(),
            [](const ShiftedLeg& x, const ShiftedLeg& y) { return x.arrival < y.arrival; });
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
        merged = {wholePeriod(w.start)};
        break;
      }
    }
    std::vector<Window> split;
    for (const Window& w : merged) splitArrivals(w, &split, failed);
    std::vector<Window> result;
    for (const Window& w : split) splitAtWrap(w, &result);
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

  // A tile the aircraft never leaves. With two arrivals or more the period
  // is split at them, from the first one's split point round to the same
  // value a period on, so that every seam is one shared value: the plug-in
  // hands the flight from window to window in the frame the first ends.
  // With fewer, one window whose end is the last value a second before its
  // start (an end that decodes to the start would be read as the whole
  // period).
  Window wholePeriod(std::int64_t start) const {
    const std::vector<ShiftedLeg> held = arrivalsHeld(track_, seconds(start), seconds(start + kPackedSteps));
    if (held.size() >= 2) {
      if (const std::optional<std::int64_t> g = splitPoint(held.front())) return {*g, *g + kPackedSteps};
    }
    return {start, floorPacked(seconds(start) + period_ - 1, period_)};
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

  void splitAtWrap(const Window& w, std::vector<Window>* out) const {
    const std::int64_t boundary =
        (w.start >= 0 ? w.start / kPackedSteps : (w.start - kPackedSteps + 1) / kPackedSteps) * kPackedSteps +
        kPackedSteps;
    if (boundary < w.end) {
      const std::int64_t wrapSeconds = seconds(boundary);
      bool arrivalAfter = false;
      for (const ShiftedLeg& leg : arrivalsHeld(track_, seconds(w.start), seconds(w.end))) {
        if (leg.arrival >= wrapSeconds) arrivalAfter = true;
      }
      const ShiftedLeg legAtWrap = legContaining(track_, wrapSeconds);
      if (arrivalAfter && legAtWrap.index >= 0 && wrapSeconds + 1 < legAtWrap.arrival) {
        // End the first window on 0, which a wrapped window still holds, and
        // start the next one there.
        out->push_back({w.start, boundary});
        out->push_back({boundary, w.end});
        return;
      }
    }
    out->push_back(w);
  }

  const PlanTrack& track_;
  std::uint32_t period_;
  std::vector<Diagnostic>* diagnostics_;
  std::string where_;
};

// The first departure phase or pattern that the window holds the start of
// (start + 1 <= phase start) and that goes on past its last second.
void findCutPhase(const PlanTrack& track, WindowFacts* facts) {
  const auto cuts = [&](std::int64_t from, std::int64_t length) {
    return facts->start + 1 <= from && from < facts->end && facts->end <= from + length;
  };
  forEachShiftedLeg(track, -2, 2, [&](const TimedLeg& leg, const ShiftedLeg& shifted) {
    if (cuts(shifted.departure,
             std::min<std::int64_t>(kDeparturePhaseSeconds, leg.arrival - leg.departure))) {
      facts->cutLeg = shifted.index;
      facts->cutInDeparture = true;
      return true;
    }
    if (leg.arrivalPath != nullptr && !leg.arrivalPath->nodes.empty() &&
        cuts(shifted.arrival, kTouchdownSeconds)) {
      facts->cutLeg = shifted.index;
      facts->cutInDeparture = false;
      return true;
    }
    return false;
  });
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
  const std::vector<ShiftedLeg> held = arrivalsHeld(track, facts.start, facts.end);
  facts.arrivalsHeld = static_cast<int>(held.size());
  for (const ShiftedLeg& leg : held) {
    if (facts.wraps && leg.arrival >= period) facts.arrivalAfterWrap = true;
  }
  if (!facts.empty) findCutPhase(track, &facts);
  if (facts.currentLeg >= 0) {
    const auto& legs = track.plan().legs;
    const std::size_t n = legs.size();
    const std::size_t current = static_cast<std::size_t>(facts.currentLeg);
    const std::string& departure = legs[(current + n - 1) % n].destination;
    const std::string& nextArrival = legs[(current + 1) % n].destination;
    facts.nextLegReturns = departure == nextArrival;
  }
  return facts;
}

std::vector<TileRun> cycleRuns(const PlanTrack& track, TrackFollowing following) {
  std::vector<TileRun> runs;
  if (following == TrackFollowing::kCrossings) {
    runs = track.tileRuns();
  } else {
    const std::int64_t first = track.cycleStart();
    const std::vector<TileKey> tiles = track.tilesOfCycle();
    for (std::int64_t t = first; t < first + track.period(); ++t) {
      const TileKey key = tiles[static_cast<std::size_t>(t - first)];
      if (!runs.empty() && sameKey(runs.back().key, key)) {
        runs.back().out = t + 1;
      } else {
        runs.push_back({key, t, t + 1});
      }
    }
  }
  if (runs.size() > 1 && sameKey(runs.front().key, runs.back().key)) {
    runs.back().out = runs.front().out + track.period();
    runs.erase(runs.begin());
  }
  return runs;
}

namespace {

void indexPlan(const ResolvedWorld& world, const ResolvedPlan& plan, TrackFollowing following,
               std::vector<TileWindow>* index, std::vector<Diagnostic>* diagnostics) {
  const std::string where = "flight plan " + std::to_string(plan.id) + " (" + plan.registration + ")";
  PlanTrack track;
  std::string problem;
  if (!track.build(world, plan, &problem)) {
    diagnostics->push_back({Severity::Error, where, problem + "; it gets no tile windows"});
    return;
  }
  const std::vector<TileRun> runs = cycleRuns(track, following);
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
                                       const ProgressCallback& progress, TrackFollowing following) {
  // Each plan into its own slot, joined in plan order: the same file on any
  // number of threads.
  std::vector<PlanIndex> plans(world.plans.size());
  forEachPlan(
      world.plans.size(),
      [&](std::size_t i) {
        indexPlan(world, world.plans[i], following, &plans[i].windows, &plans[i].diagnostics);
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
