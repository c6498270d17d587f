#include "coverage_check.h"

#include <algorithm>

#include "flight_model/tile_key.h"
#include "schedule_time.h"

namespace velmor::world {
namespace {

// Closed ranges of seconds within the period, sorted and merged.
using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;

void addRange(Ranges* ranges, std::int64_t from, std::int64_t to, std::int64_t period) {
  // A range may reach past either end of the period: its parts wrap.
  if (to - from + 1 >= period) {
    ranges->emplace_back(0, period - 1);
    return;
  }
  const std::int64_t start = ((from % period) + period) % period;
  const std::int64_t end = start + (to - from);
  if (end < period) {
    ranges->emplace_back(start, end);
  } else {
    ranges->emplace_back(start, period - 1);
    ranges->emplace_back(0, end - period);
  }
}

Ranges merged(Ranges ranges) {
  std::sort(ranges.begin(), ranges.end());
  Ranges out;
  for (const auto& r : ranges) {
    if (!out.empty() && r.first <= out.back().second + 1) {
      out.back().second = std::max(out.back().second, r.second);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

bool contains(const Ranges& ranges, std::int64_t t) {
  const auto next = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(t, INT64_MAX));
  return next != ranges.begin() && std::prev(next)->second >= t;
}

struct TileCover {
  Ranges held;     // as placement reads the windows
  Ranges covered;  // held, or within a packed step of a window's start or end
};

std::string tileName(TileKey key) {
  return "tile (" + std::to_string(key.column) + "," + std::to_string(key.row) + ")";
}

std::uint32_t keyValueOf(TileKey key) { return (std::uint32_t{key.column} << 16) | key.row; }

// Uncovered stretches, one finding per stretch in one tile.
class GapReport {
 public:
  GapReport(std::vector<Diagnostic>* findings, const PlanTrack& track, const std::string& planName)
      : findings_(findings), track_(track), planName_(planName) {}
  ~GapReport() { flush(); }
  GapReport(const GapReport&) = delete;
  GapReport& operator=(const GapReport&) = delete;

  void add(TileKey key, std::int64_t t) {
    if (from_ >= 0 && (key_.column != key.column || key_.row != key.row || to_ != t - 1)) flush();
    if (from_ < 0) {
      from_ = t;
      key_ = key;
    }
    to_ = t;
  }

 private:
  void flush() {
    if (from_ < 0) return;
    const std::int64_t period = track_.period();
    const std::uint32_t hours = track_.period() / 3600;
    findings_->push_back({Severity::Error, planName_,
                          "is in " + tileName(key_) + " from " +
                              formatScheduleTime(static_cast<double>(from_ % period), hours) + " to " +
                              formatScheduleTime(static_cast<double>(to_ % period), hours) +
                              " but in none of its windows there: users nearby do not see it"});
    from_ = -1;
  }

  std::vector<Diagnostic>* findings_;
  const PlanTrack& track_;
  const std::string& planName_;
  TileKey key_{0, 0};
  std::int64_t from_ = -1;
  std::int64_t to_ = -1;
};

class Coverage {
 public:
  Coverage(const PlanTrack& track, const PlanWindowsByTile& windows)
      : track_(track), period_(track.period()), tolerance_((period_ + kPackedSteps - 1) / kPackedSteps + 1) {
    for (const PlanWindowsByTile::Tile& tile : windows.tiles) {
      const std::uint32_t keyValue = tile.keyValue;
      Ranges held;
      Ranges covered;
      for (std::uint32_t k = tile.first; k < tile.first + tile.count; ++k) {
        const HeldWindow& f = windows.windows[k];
        // As placement reads it: start + 1 <= t < end, or, wrapped, t >= start + 1 or t <= end.
        const std::int64_t from = std::int64_t{f.start} + 1;
        const std::int64_t end = f.wraps ? f.end % period_ : f.end;
        if (end < from) {
          addRange(&held, from, period_, period_);
          addRange(&held, 0, end, period_);
        } else if (from <= end - 1) {
          addRange(&held, from, end - 1, period_);
        }
        addRange(&covered, f.start - tolerance_, f.start + tolerance_, period_);
        addRange(&covered, f.end % period_ - tolerance_, f.end % period_ + tolerance_, period_);
      }
      covered.insert(covered.end(), held.begin(), held.end());
      tiles_[keyValue] = TileCover{merged(held), merged(covered)};
    }
    findHolders();
    findGround();
  }

  void report(std::vector<Diagnostic>* findings, const std::string& planName, TrackFollowing following,
              const std::vector<TileRun>* found) const {
    const bool reuse = found != nullptr && following == TrackFollowing::kCrossings;
    std::vector<TileRun> runs = reuse ? *found : cycleRuns(track_, following);
    // Not joined across the cycle's start: from it, one period on.
    if (!reuse && runs.size() > 1 && runs.back().out > track_.cycleStart() + period_) {
      const std::int64_t end = track_.cycleStart() + period_;
      runs.insert(runs.begin(), tileRun(runs.back().key, track_.cycleStart(), runs.back().out - period_));
      runs.back().out = static_cast<std::int32_t>(end);
    }
    const std::int64_t first = track_.cycleStart();
    // The seconds of the cycle (from its start) at which the aircraft
    // passes into another tile.
    std::vector<std::int64_t> crossings;
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const TileKey before = runs[k == 0 ? runs.size() - 1 : k - 1].key;
      if (before.column != runs[k].key.column || before.row != runs[k].key.row)
        crossings.push_back(runs[k].in - first);
    }
    GapReport gaps(findings, track_, planName);
    for (const TileRun& run : runs) {
      if (!onTileGrid(run.key)) continue;
      const auto found = tiles_.find(keyValueOf(run.key));
      const TileCover* cover = found == tiles_.end() ? nullptr : &found->second;
      for (std::int64_t t = run.in; t < run.out; ++t) {
        const std::int64_t tau = t % period_;
        if (cover != nullptr) {
          // Straight on to the end of the covered stretch.
          const auto next =
              std::upper_bound(cover->covered.begin(), cover->covered.end(), std::make_pair(tau, INT64_MAX));
          if (next != cover->covered.begin() && std::prev(next)->second >= tau) {
            t += std::prev(next)->second - tau;
            continue;
          }
        }
        if (nearACrossing(crossings, t - first) || contains(ground_, t)) {
          // Where the aircraft passes into another tile, the two tiles' windows
          // meet on one packed value, up to a step from the crossing. No
          // window may start in a leg's last seconds, on the ground or in the
          // packed steps after a departure, so a crossing there waits for the
          // nearest start; where the aircraft reaches another tile in its
          // pattern (or, in a leg a little longer than its flight, back at
          // its departure airport), the window of the tile it reaches begins
          // before the arrival. Either way the aircraft is still shown, once,
          // by another tile (but for the second of the value two windows
          // share). This tile holds neither second.
          const std::uint32_t own = keyValueOf(run.key);
          if (heldByAnother(own, tau) || heldByAnother(own, (tau + 1) % period_)) continue;
        }
        gaps.add(run.key, t);
      }
    }
  }

 private:
  bool nearACrossing(const std::vector<std::int64_t>& crossings, std::int64_t i) const {
    if (crossings.empty()) return false;
    const auto next = std::lower_bound(crossings.begin(), crossings.end(), i);
    const std::int64_t after = next == crossings.end() ? crossings.front() + period_ : *next;
    const std::int64_t before = next == crossings.begin() ? crossings.back() - period_ : *std::prev(next);
    return after - i <= tolerance_ || i - before <= tolerance_;
  }

  // The seconds of the period as stretches, each with how many tiles hold
  // it and, when one does, which (the windows of one tile are merged, so a
  // tile holds a second once at most). The keys of the holders are summed
  // by exclusive or: with one holder, the sum is its key.
  void findHolders() {
    struct Change {
      std::int64_t at;
      int holders;
      std::uint32_t key;
    };
    std::vector<Change> changes;
    for (const auto& [keyValue, cover] : tiles_) {
      for (const auto& [from, to] : cover.held) {
        changes.push_back({from, 1, keyValue});
        changes.push_back({to + 1, -1, keyValue});
      }
    }
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
    int holders = 0;
    std::uint32_t keys = 0;
    for (std::size_t i = 0; i < changes.size();) {
      const std::int64_t at = changes[i].at;
      for (; i < changes.size() && changes[i].at == at; ++i) {
        holders += changes[i].holders;
        keys ^= changes[i].key;
      }
      holders_.push_back({at, holders, keys});
    }
  }

  bool heldByAnother(std::uint32_t own, std::int64_t tau) const {
    const auto next = std::upper_bound(holders_.begin(), holders_.end(), tau,
                                       [](std::int64_t t, const Holders& h) { return t < h.from; });
    if (next == holders_.begin()) return false;
    const Holders& stretch = *std::prev(next);
    return stretch.count > 1 || (stretch.count == 1 && stretch.keys != own);
  }

  // The seconds (on the track's time line, a period either side) from
  // twice the tolerance before a leg's arrival up to as long after the
  // next leg's departure.
  void findGround() {
    const std::vector<TimedLeg>& legs = track_.legs();
    const std::int64_t margin = 2 * tolerance_;
    for (std::size_t i = 0; i < legs.size(); ++i) {
      const std::int64_t next =
          i + 1 < legs.size() ? legs[i + 1].departure : legs.front().departure + period_;
      for (std::int64_t shift = -period_; shift <= period_; shift += period_) {
        ground_.emplace_back(legs[i].arrival - margin - shift, next + margin - shift);
      }
    }
    ground_ = merged(std::move(ground_));
  }

  const PlanTrack& track_;
  std::int64_t period_;
  std::int64_t tolerance_;
  std::map<std::uint32_t, TileCover> tiles_;
  struct Holders {
    std::int64_t from;  // up to the next stretch's
    int count;
    std::uint32_t keys;
  };
  std::vector<Holders> holders_;
  Ranges ground_;
};

}  // namespace

HeldWindow heldWindowOf(std::size_t entry, const WindowFacts& facts) {
  // Decoded times lie within two periods of a week.
  return HeldWindow{static_cast<std::uint32_t>(entry), static_cast<std::int32_t>(facts.start),
                    static_cast<std::int32_t>(facts.end), facts.wraps, facts.empty};
}

std::vector<Diagnostic> coverageFindings(const PlanTrack& track, const PlanWindowsByTile& windows,
                                         const std::string& planName, TrackFollowing following,
                                         const std::vector<TileRun>* tileRuns) {
  std::vector<Diagnostic> findings;
  Coverage(track, windows).report(&findings, planName, following, tileRuns);
  return findings;
}

}  // namespace velmor::world
