#include "movement_slots.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <set>

#include "airport_rules.h"
#include "flight_model/flight_constants.h"
#include "stand_plan.h"

namespace velmor::airport {
namespace {

// Searched this far past the earliest departure before a leg is left as
// it was.
constexpr double kLongestMoveSeconds = 4.0 * 3600.0;
// The slots are planned this much wider than the rules: a packed step of a
// day (10.5 s), for what the file's grid and its lengths round.
constexpr double kBufferSeconds = 11.0;
// No rule reaches further than this from a movement.
constexpr double kReachSeconds = 400.0;
// Climb-outs are kept apart this much wider than the separation, for what
// the host's own motion between the plug-in's fixes adds.
constexpr double kClimbOutBufferFeet = 500.0;
constexpr double kClimbOutVerticalBufferFeet = 200.0;

double onDay(double seconds) {
  const double t = std::fmod(seconds, kDaySeconds);
  return t < 0.0 ? t + kDaySeconds : t;
}

long secondOfDay(double seconds) { return static_cast<long>(std::floor(onDay(seconds))) % 86400L; }

struct Landing {
  double touchdown;  // seconds of the day
  double runwayTime;
};
struct TakeOff {
  double entry, roll, liftOff;  // seconds of the day, the roll the key
  double spread;                // the roll may start this much sooner
};
// A climb-out from its lift-off or a pattern from its start.
struct Airborne {
  double start;   // seconds of the day, the key
  double spread;  // or up to this much sooner
  const AirTrack* track;
};

// Calls `visit(offset)` for each day offset under which a movement at
// `key` (seconds of the day) lies within reach of `t` (seconds of the day).
template <typename Map, typename Visit>
void near(const Map& map, double t, Visit visit) {
  for (const double shift : {-kDaySeconds, 0.0, kDaySeconds}) {
    const double centre = t + shift;
    for (auto it = map.lower_bound(centre - kReachSeconds);
         it != map.end() && it->first <= centre + kReachSeconds; ++it) {
      if (!visit(it->second, -shift)) return;
    }
  }
}

// Seconds of the day taken at each airport, kept as runs: a pattern start
// takes every second of its range, hundreds at a big airport.
class TakenSeconds {
 public:
  // The offset of the last taken second of the `count` + 1 seconds from
  // `first` (second of the day) at `airport`, or -1 when none is taken.
  long lastTaken(int airport, long first, long count) const {
    const auto it = runs_.find(airport);
    if (it == runs_.end()) return -1;
    const long end = first + std::min(count, kDay - 1);
    if (end >= kDay) {
      const long wrapped = lastIn(it->second, 0, end - kDay);
      if (wrapped >= 0) return wrapped + kDay - first;
    }
    const long last = lastIn(it->second, first, std::min(end, kDay - 1));
    return last < 0 ? -1 : last - first;
  }

  void take(int airport, long first, long count) {
    std::map<long, long>& runs = runs_[airport];
    const long end = first + std::min(count, kDay - 1);
    if (end >= kDay) {
      merge(&runs, first, kDay - 1);
      merge(&runs, 0, end - kDay);
    } else {
      merge(&runs, first, end);
    }
  }

 private:
  static constexpr long kDay = 86400;

  // The last taken second in [from, to], or -1.
  static long lastIn(const std::map<long, long>& runs, long from, long to) {
    auto it = runs.upper_bound(to);
    if (it == runs.begin()) return -1;
    --it;
    return it->second >= from ? std::min(it->second, to) : -1;
  }

  static void merge(std::map<long, long>* runs, long from, long to) {
    auto it = runs->upper_bound(from);
    if (it != runs->begin() && std::prev(it)->second + 1 >= from) {
      --it;
      from = it->first;
      to = std::max(to, it->second);
      it = runs->erase(it);
    }
    while (it != runs->end() && it->first <= to + 1) {
      to = std::max(to, it->second);
      it = runs->erase(it);
    }
    runs->emplace(from, to);
  }

  std::map<int, std::map<long, long>> runs_;  // by airport: first second -> last second
};

class Slots {
 public:
  // The first rule the movements of a leg departing at `t` break, or none.
  // Where one is broken, `*later` is how much later the departure must at
  // least be for what broke it to clear, every movement of the leg moving
  // with it (an arrival rounded to the file's grid may come up to a step
  // sooner): the search jumps there rather than trying every step.
  bool fits(const SlotPlan& plan, std::size_t legIndex, double t, SlotRule* broken, double* later) const {
    const SlotLeg& leg = plan.legs[legIndex];
    const double arrival = plan.arrivalOf(legIndex, t);
    const int repeats = repetitions(plan);
    *later = 0.0;
    for (int k = 0; k < repeats; ++k) {
      const double rep = k * plan.periodSeconds;
      const double dep = onDay(t + rep);
      if (departures_.count({leg.fromAirport, secondOfDay(dep)}) != 0)
        return fail(broken, SlotRule::StandLeaving);
      const double a = onDay(arrival + rep);
      if (patternStarts_.lastTaken(leg.toAirport, secondOfDay(a), 0) >= 0)
        return fail(broken, SlotRule::PatternStart);
      if (leg.takeOffRunway >= 0) {
        const double entry = dep + leg.runwayEntry, roll = dep + leg.takeOffRoll, lift = dep + leg.liftOff;
        SlotRule r{};
        if (!takeOffFits(leg.takeOffRunway, entry, roll, lift, leg.takeOffRollSpread, &r, later))
          return fail(broken, r);
      }
      if (leg.landingRunway >= 0) {
        const double td = a + kTouchdownTime;
        SlotRule r{};
        if (!landingFits(leg.landingRunway, td, leg.runwayTime, &r, later)) return fail(broken, r);
      }
    }
    // The other seconds its pattern may start at, last: they take working out.
    const std::pair<double, long> seconds = patternSeconds(plan, legIndex, t, arrival);
    bool ok = true;
    for (int k = 0; k < repeats && seconds.second > 0; ++k) {
      const double a = onDay(arrival + k * plan.periodSeconds);
      // The range must move past its last taken second.
      const long s = patternStarts_.lastTaken(leg.toAirport, secondOfDay(a + seconds.first), seconds.second);
      if (s >= 0) {
        *later = std::max(*later, static_cast<double>(s + 1));
        ok = false;
      }
    }
    if (!ok) return fail(broken, SlotRule::PatternStart);
    // The climb-outs last: most take-offs are told apart by their heights,
    // the rest by their tracks.
    for (int k = 0; k < repeats; ++k) {
      if (leg.climbOut != nullptr && leg.takeOffRunway >= 0) {
        const double lift = onDay(t + k * plan.periodSeconds + leg.liftOff);
        if (!apart(climbs_, leg.fromAirport, lift, leg.takeOffRollSpread, *leg.climbOut) ||
            !apart(patterns_, leg.fromAirport, lift, leg.takeOffRollSpread, *leg.climbOut))
          return fail(broken, SlotRule::ClimbOut);
      }
      if (leg.pattern != nullptr && leg.landingRunway >= 0) {
        const double a =
            onDay(arrival + k * plan.periodSeconds + seconds.first + static_cast<double>(seconds.second));
        if (!apart(climbs_, leg.toAirport, a, static_cast<double>(seconds.second), *leg.pattern))
          return fail(broken, SlotRule::ClimbOut);
      }
    }
    return true;
  }

  void take(const SlotPlan& plan, std::size_t legIndex, double t) {
    const SlotLeg& leg = plan.legs[legIndex];
    const double arrival = plan.arrivalOf(legIndex, t);
    const std::pair<double, long> seconds = patternSeconds(plan, legIndex, t, arrival);
    const int repeats = repetitions(plan);
    for (int k = 0; k < repeats; ++k) {
      const double rep = k * plan.periodSeconds;
      const double dep = onDay(t + rep);
      departures_.insert({leg.fromAirport, secondOfDay(dep)});
      const double a = onDay(arrival + rep);
      patternStarts_.take(leg.toAirport, secondOfDay(a + seconds.first), seconds.second);
      if (leg.takeOffRunway >= 0) {
        // Kept on the day of its key, as the movements it is compared with
        // are: a roll that starts past midnight is one of the next day's first.
        const double roll = onDay(dep + leg.takeOffRoll);
        const double shift = roll - (dep + leg.takeOffRoll);
        takeOffs_[leg.takeOffRunway].emplace(roll, TakeOff{dep + leg.runwayEntry + shift, roll,
                                                           dep + leg.liftOff + shift, leg.takeOffRollSpread});
      }
      if (leg.landingRunway >= 0) {
        const double td = onDay(a + kTouchdownTime);
        landings_[leg.landingRunway].emplace(td, Landing{td, leg.runwayTime});
      }
      if (leg.climbOut != nullptr && leg.takeOffRunway >= 0) {
        const double lift = onDay(dep + leg.liftOff);
        climbs_[leg.fromAirport].emplace(lift, Airborne{lift, leg.takeOffRollSpread, leg.climbOut.get()});
      }
      if (leg.pattern != nullptr && leg.landingRunway >= 0) {
        const double start = onDay(a + seconds.first + static_cast<double>(seconds.second));
        patterns_[leg.toAirport].emplace(
            start, Airborne{start, static_cast<double>(seconds.second), leg.pattern.get()});
      }
    }
  }

 private:
  static bool fail(SlotRule* broken, SlotRule rule) {
    *broken = rule;
    return false;
  }

  // The seconds a leg's pattern may start at, by the stand it leaves
  // from: the first as an offset from `arrival`, and how many follow it.
  static std::pair<double, long> patternSeconds(const SlotPlan& plan, std::size_t legIndex, double t,
                                                double arrival) {
    if (!plan.patternStartsOf) return {0.0, 0};
    const std::pair<double, double> range = plan.patternStartsOf(legIndex, t);
    const double first = std::floor(std::min(range.first, arrival)) - std::floor(arrival);
    const double last = std::floor(std::max(range.second, arrival)) - std::floor(arrival);
    return {first, static_cast<long>(last - first)};
  }

  // How often a plan repeats within the day.
  static int repetitions(const SlotPlan& plan) {
    if (!(plan.periodSeconds > 0.0) || plan.periodSeconds >= kDaySeconds) return 1;
    return static_cast<int>(std::ceil(kDaySeconds / plan.periodSeconds));
  }

  bool takeOffFits(int runway, double entry, double roll, double lift, double spread, SlotRule* broken,
                   double* later) const {
    const double base = onDay(roll);
    const double shift = base - roll;
    entry += shift;
    lift += shift;
    roll = base;
    bool ok = true;
    if (const auto it = takeOffs_.find(runway); it != takeOffs_.end()) {
      near(it->second, roll, [&](const TakeOff& other, double offset) {
        const double spacing = kTakeOffSpacingSeconds + kBufferSeconds + std::max(spread, other.spread);
        if (std::fabs(other.roll + offset - roll) < spacing) {
          *broken = SlotRule::TakeOffSpacing;
          *later = std::max(*later, other.roll + offset + spacing - roll);
          ok = false;
        }
        return true;
      });
    }
    if (!ok) return false;
    if (const auto it = landings_.find(runway); it != landings_.end()) {
      near(it->second, roll, [&](const Landing& other, double offset) {
        const double from = other.touchdown + offset - kFinalGuardSeconds - kBufferSeconds;
        const double to = other.touchdown + offset + other.runwayTime + kBufferSeconds;
        if (entry < to && from < lift) {
          *broken = SlotRule::TakeOffInLanding;
          *later = std::max(*later, to - entry);
          ok = false;
        }
        return true;
      });
    }
    return ok;
  }

  bool landingFits(int runway, double touchdown, double runwayTime, SlotRule* broken, double* later) const {
    touchdown = onDay(touchdown);
    bool ok = true;
    if (const auto it = landings_.find(runway); it != landings_.end()) {
      near(it->second, touchdown, [&](const Landing& other, double offset) {
        const double spacing =
            std::max(runwayTime, other.runwayTime) + kLandingMarginSeconds + kBufferSeconds;
        if (std::fabs(other.touchdown + offset - touchdown) < spacing) {
          *broken = SlotRule::LandingSpacing;
          *later = std::max(*later, other.touchdown + offset + spacing - touchdown);
          ok = false;
        }
        return true;
      });
    }
    if (!ok) return false;
    if (const auto it = takeOffs_.find(runway); it != takeOffs_.end()) {
      near(it->second, touchdown, [&](const TakeOff& other, double offset) {
        const double from = touchdown - kFinalGuardSeconds - kBufferSeconds;
        const double to = touchdown + runwayTime + kBufferSeconds;
        if (other.entry + offset < to && from < other.liftOff + offset) {
          *broken = SlotRule::TakeOffInLanding;
          *later = std::max(*later, other.liftOff + offset - from);
          ok = false;
        }
        return true;
      });
    }
    return ok;
  }

  // Whether a track starting at `start` (second of the day), or up to
  // `spread` sooner, keeps apart from every one of `others` at the airport.
  static bool apart(const std::map<int, std::multimap<double, Airborne>>& others, int airport, double start,
                    double spread, const AirTrack& track) {
    const auto it = others.find(airport);
    if (it == others.end()) return true;
    // No track is in the air longer than the departure phase.
    const double reach = static_cast<double>(kDeparturePhaseSeconds) + spread + kBufferSeconds;
    for (const double shift : {-kDaySeconds, 0.0, kDaySeconds}) {
      const double centre = start + shift;
      for (auto c = it->second.lower_bound(centre - reach);
           c != it->second.end() && c->first <= centre + reach; ++c) {
        const Airborne& other = c->second;
        // Not in the air together, however soon either starts.
        if (c->first - other.spread >= centre + track.seconds() ||
            centre - spread >= c->first + other.track->seconds())
          continue;
        // Either may start sooner by its spread: the ends of the difference
        // between them are tried, the buffer covering the seconds between.
        const double gap = centre - other.start;
        const double tried[3] = {gap, gap - spread, gap + other.spread};
        for (int k = 0; k < 3; ++k) {
          if (k > 0 && !(tried[k] != gap)) continue;
          const double d = tried[k];
          double when = 0.0;
          if (tracksMeet(track, other.start + d, *other.track, other.start,
                         kClimbOutSeparationFeet + kClimbOutBufferFeet,
                         kClimbOutSeparationVerticalFeet + kClimbOutVerticalBufferFeet, &when))
            return false;
        }
      }
    }
    return true;
  }

  std::set<std::pair<int, long>> departures_;  // airport, second of the day
  TakenSeconds patternStarts_;
  std::map<int, std::multimap<double, TakeOff>> takeOffs_;   // by runway, keyed by the roll's start
  std::map<int, std::multimap<double, Landing>> landings_;   // by runway, keyed by touchdown
  std::map<int, std::multimap<double, Airborne>> climbs_;    // by airport, keyed by lift-off
  std::map<int, std::multimap<double, Airborne>> patterns_;  // by airport, keyed by the pattern's start
};

}  // namespace

const char* slotRuleName(SlotRule rule) {
  switch (rule) {
    case SlotRule::Turnaround:
      return "turnaround";
    case SlotRule::LandingSpacing:
      return "landing spacing";
    case SlotRule::TakeOffSpacing:
      return "take-off spacing";
    case SlotRule::TakeOffInLanding:
      return "take-off during a landing";
    case SlotRule::PatternStart:
      return "shared pattern-start second";
    case SlotRule::StandLeaving:
      return "shared stand-leaving second";
    case SlotRule::ClimbOut:
      return "climb-out separation";
  }
  return "";
}

SlotReport mendSlots(std::vector<SlotPlan>* plans) {
  SlotReport report;
  Slots slots;
  struct Next {
    double time;
    std::size_t plan;
    std::size_t leg;
    bool operator>(const Next& other) const {
      return time != other.time   ? time > other.time
             : plan != other.plan ? plan > other.plan
                                  : leg > other.leg;
    }
  };
  std::priority_queue<Next, std::vector<Next>, std::greater<Next>> queue;
  std::vector<std::vector<double>> given(plans->size());
  for (std::size_t p = 0; p < plans->size(); ++p) {
    given[p].reserve((*plans)[p].legs.size());
    for (const SlotLeg& leg : (*plans)[p].legs) given[p].push_back(leg.departure);
    if (!(*plans)[p].legs.empty()) queue.push({(*plans)[p].legs.front().departure, p, 0});
  }
  while (!queue.empty()) {
    const Next next = queue.top();
    queue.pop();
    SlotPlan& plan = (*plans)[next.plan];
    const std::size_t j = next.leg;
    SlotLeg& leg = plan.legs[j];
    // A delay is carried on through the turnarounds: a later leg moves as
    // far as its turnaround needs, its slack taking up the rest.
    double earliest = leg.departure;
    // After the aircraft's taxi-in before and its turnaround: the day
    // before's last leg, as given, for the first.
    const std::size_t before = j == 0 ? plan.legs.size() - 1 : j - 1;
    const SlotLeg& previous = plan.legs[before];
    const double previousArrival =
        plan.arrivalOf(before, previous.departure) - (j == 0 ? plan.periodSeconds : 0.0);
    const double ready = previousArrival + kTouchdownTime + previous.taxiInEnd + plan.turnaroundSeconds;
    SlotRule rule = SlotRule::Turnaround;
    if (ready > earliest) {
      earliest = ready;
      rule = SlotRule::Turnaround;
    }
    // A step past what broke a rule, less what the grid may round an
    // arrival by, so that no time that fits is passed over.
    const double margin = plan.gridSeconds + 1.0;
    auto nextTry = [&](double t, double later) {
      return plan.departureAtOrAfter(t + std::max(1.0, later - margin));
    };
    double t = plan.departureAtOrAfter(earliest);
    SlotRule broken{};
    double later = 0.0;
    bool first = true;
    bool fitted = false;
    while (t <= earliest + kLongestMoveSeconds) {
      const bool allowed = !plan.allowed || plan.allowed(j, t);
      later = 0.0;
      if (allowed && slots.fits(plan, j, t, &broken, &later)) {
        fitted = true;
        break;
      }
      if (first && t <= leg.departure + 0.5) rule = broken;
      first = false;
      t = nextTry(t, later);
    }
    if (!fitted && plan.allowed) {
      // The slots before what the caller would rather not have.
      for (t = plan.departureAtOrAfter(earliest); t <= earliest + kLongestMoveSeconds && !fitted;) {
        if (slots.fits(plan, j, t, &broken, &later)) {
          fitted = true;
        } else {
          t = nextTry(t, later);
        }
      }
    }
    if (!fitted) {
      // Its plan goes whole: the rest of its day takes no slots from others.
      report.notFitted.push_back({next.plan, j});
      continue;
    }
    slots.take(plan, j, t);
    if (t > given[next.plan][j] + 0.5) {
      report.moves.push_back({next.plan, j, given[next.plan][j], t, rule});
      ++report.byRule[static_cast<std::size_t>(rule)];
      if (t - given[next.plan][j] > report.worstSeconds) {
        report.worstSeconds = t - given[next.plan][j];
        report.worstPlan = next.plan;
        report.worstLeg = j;
      }
    }
    leg.departure = t;
    if (j + 1 < plan.legs.size()) {
      queue.push({std::max(plan.legs[j + 1].departure, t), next.plan, j + 1});
    } else {
      // The day, delayed, must still end before it starts again.
      const double arrival = plan.arrivalOf(j, t);
      if (arrival + kTouchdownTime + leg.taxiInEnd + plan.turnaroundSeconds >
          plan.legs.front().departure + plan.periodSeconds)
        report.loopsNotClosing.push_back(next.plan);
    }
  }
  std::sort(report.moves.begin(), report.moves.end(), [](const SlotMove& a, const SlotMove& b) {
    return a.plan != b.plan ? a.plan < b.plan : a.leg < b.leg;
  });
  return report;
}

}  // namespace velmor::airport
