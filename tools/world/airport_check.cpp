/*
 * Finds flights that conflict at an airport: on a runway, in the air around it, on a stand, or by
 * starting in the same second. Finder first puts the arrival of every leg, and the departure that
 * follows it, on a repeating span of time called the circle, sorted by airport. Only when all
 * plans are in does it compare events, because a conflict can be between any two of them. Times
 * near the end of the circle also have to meet those near its start, so the checks work with
 * shifted copies or shifted times. Each finding names one leg, which diagnosticOf turns into a
 * warning.
 */
#include "airport_check.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <tuple>

#include "airport/airport_rules.h"
#include "airport/climb_out_separation.h"
#include "data/angles.h"
#include "flight_model/flight_constants.h"
#include "flight_model/ground_walk.h"
#include "flight_model/record_units.h"
#include "flight_track.h"
#include "schedule_time.h"

namespace velmor::world {
namespace {

constexpr double kDay = 86400.0;
constexpr double kWeek = 7.0 * kDay;
constexpr double kMetresPerArcsecond = 30.87;  // of latitude; of longitude times the cosine
// Two roll lines are one runway when this close in direction and across.
constexpr double kSameRunwayRadians = 10.0 * kRadiansPerDegree;
constexpr double kSameRunwayMetres = 40.0;
// Stand points this close (arcseconds, about 6 m) are one stand.
constexpr double kSameStandArcseconds = 0.2;
constexpr double kReach = 400.0;  // seconds: no runway rule reaches further

struct Line {
  double latitude = 0.0;  // arcseconds
  double longitude = 0.0;
  double heading = 0.0;  // radians
};

// Metres of `p` across `line`, on the flat earth of an airport.
double acrossMetres(const Line& line, double latitude, double longitude) {
  const double north = (latitude - line.latitude) * kMetresPerArcsecond;
  const double east = (longitude - line.longitude) * kMetresPerArcsecond *
                      std::cos(line.latitude / 3600.0 * kRadiansPerDegree);
  // The sign tells the side: positive is right of the heading. On a line heading north (0), a
  // point 40 m to the east gives 40 and one 40 m to the west gives -40. Callers that only need the
  // distance take the absolute value.
  return east * std::cos(line.heading) - north * std::sin(line.heading);
}

// A runway used from either end counts as one, so directions are compared modulo half a turn.
// Headings of 5 and 178 degrees differ by 173, which becomes min(173, 7) = 7 and passes the 10
// degree limit. The distance test then keeps parallel runways apart.
bool sameRunway(const Line& a, const Line& b) {
  double d = std::fmod(std::fabs(a.heading - b.heading), kPi);
  d = std::min(d, kPi - d);
  return d < kSameRunwayRadians && std::fabs(acrossMetres(a, b.latitude, b.longitude)) < kSameRunwayMetres;
}

// One leg in one role, arriving or departing. Events refer to it by its index in whos_, and all
// repetitions of a leg share that index, so equal indexes mean a flight is being compared with
// itself.
struct Who {
  std::uint32_t planId = 0;
  std::string registration;
  std::size_t leg = 0;
};

// The touchdown is a moment on the circle, while runwayTime is a duration: the seconds from
// touchdown until the aircraft is clear of the runway.
struct Landing {
  double touchdown, runwayTime;
  std::size_t who;
};
// Three moments in order: entering the runway, starting the roll, lifting off. The runway counts
// as taken from entry to liftOff, but spacing between take-offs is measured from roll to roll.
struct TakeOff {
  double entry, roll, liftOff;
  std::size_t who;
};
// A climb-out from its lift-off, or a pattern from its start.
struct Airborne {
  double start;
  const airport::AirTrack* track;
  std::size_t who;
};
struct Stay {
  double from, to;  // on the circle: to after from
  std::size_t who;
  std::size_t departing;  // who leaves from it
};

struct AirportEvents {
  std::vector<Line> runways;
  std::map<std::size_t, std::vector<Landing>> landings;  // by runway
  std::map<std::size_t, std::vector<TakeOff>> takeOffs;
  std::map<long, std::vector<std::size_t>> patternStarts;  // second of the circle -> arrivals
  std::map<long, std::vector<std::size_t>> standLeavings;  // -> departures
  std::map<std::pair<long long, long long>, std::vector<Stay>> stands;
  std::vector<Airborne> climbOuts;
  std::vector<Airborne> patterns;  // by their starts
  // Returns the index of the first known line on the same runway, or adds this one. The first line
  // seen remains the reference for later comparisons. Lines are only appended, so indexes already
  // used as keys in landings and takeOffs keep their meaning.
  std::size_t runwayOf(const Line& line) {
    for (std::size_t i = 0; i < runways.size(); ++i) {
      if (sameRunway(runways[i], line)) return i;
    }
    runways.push_back(line);
    return runways.size() - 1;
  }
};

// Folds any time into one day before formatting, including negative ones: -10 becomes 86390, ten
// seconds before midnight. On a weekly circle the day is lost and only the time of day is shown.
std::string clock(double t) {
  return formatScheduleTime(std::floor(std::fmod(std::fmod(t, kDay) + kDay, kDay)), 24);
}

class Finder {
 public:
  explicit Finder(const ResolvedWorld& world) : world_(world) {}

  std::vector<AirportFinding> run() {
    std::vector<PlanTrack> tracks;
    bool weekly = false;
    for (const ResolvedPlan& plan : world_.plans) {
      PlanTrack track;
      std::string problem;
      // A plan whose track cannot be built takes no part in the checks, and its problem text is
      // not passed on from here.
      if (!track.build(world_, plan, &problem)) continue;
      weekly = weekly || track.period() > kDay;
      tracks.push_back(std::move(track));
    }
    // The length of the circle must be known before any event is added, since add folds times by
    // it and repeats plans to fill it. One plan with a period above a day makes it a week for all,
    // and a daily plan is then entered seven times.
    circle_ = weekly ? kWeek : kDay;
    for (const PlanTrack& track : tracks) add(track);
    for (auto& [icao, events] : airports_) check(icao, events);
    // Moves the result out, so a Finder is good for one run.
    return std::move(findings_);
  }

 private:
  // Handles each leg together with the one after it, because the stay on the stand lies between
  // them. Both the arrival and the next departure are filed under the airport where this leg ends.
  void add(const PlanTrack& track) {
    const auto& legs = track.legs();
    const double period = track.period();
    for (std::size_t i = 0; i < legs.size(); ++i) {
      const TimedLeg& leg = legs[i];
      const std::size_t nextIndex = (i + 1) % legs.size();
      // After the last leg comes the first one of the next repetition, so its departure is moved
      // on by a period. With a daily plan, a first departure at 28800 becomes 115200, which stays
      // later than an arrival in the evening.
      const double nextDeparture =
          static_cast<double>(legs[nextIndex].departure) + (nextIndex == 0 ? period : 0.0);
      const std::string icao = normaliseIcao(leg.to->icao);
      AirportEvents& events = airports_[icao];
      const std::size_t arriving = who(track, i);
      const std::size_t departing = who(track, nextIndex);
      const double arrival = static_cast<double>(leg.arrival);
      const ResolvedPath* in =
          leg.arrivalPath != nullptr && !leg.arrivalPath->nodes.empty() ? leg.arrivalPath : nullptr;
      const ResolvedPath* out = track.departurePathOf(nextIndex);
      const double atStand = arrival + leg.taxiInEnd;
      // Uses times not yet folded onto the circle, so the comparison also holds across midnight.
      // An arrival at 36000 with a taxi-in of 700 s is at its stand at 36700, so a departure at
      // 36600 is reported, against the departing leg.
      if (in != nullptr && nextDeparture < atStand) {
        finding(AirportFindingKind::DepartureBeforeStand, icao, departing, true,
                "leaves " + icao + " at " + clock(nextDeparture) + ", before it reached its stand at " +
                    clock(atStand) + " (it arrived at " + clock(arrival) + ")");
      }
      for (double rep = 0.0; rep < circle_; rep += period) {
        const double a = std::fmod(arrival + rep, circle_);
        const double d = std::fmod(nextDeparture + rep, circle_);
        // These two lists are filled before the paths are looked at, so flights without a path
        // still count for the rules on shared seconds. The key is the whole second: 36000.2 and
        // 36000.9 share one.
        events.patternStarts[static_cast<long>(std::floor(a))].push_back(arriving);
        events.standLeavings[static_cast<long>(std::floor(d))].push_back(departing);
        if (in != nullptr) {
          events.patterns.push_back({a, patternOf(track, leg, *in), arriving});
          const Line line{in->originLatitude, in->originLongitude, in->nodes.front().heading};
          events.landings[events.runwayOf(line)].push_back(
              {a + kTouchdownTime, runwayTimeOf(*in, line), arriving});
          if (nextDeparture > atStand) {
            // Rounding to steps of 0.2 arcseconds makes a key that can be compared exactly: 100.00
            // and 100.08 both give 500.
            const auto key = std::make_pair(std::llround(leg.standLatitude / kSameStandArcseconds),
                                            std::llround(leg.standLongitude / kSameStandArcseconds));
            // Only the start is folded; the end is start plus length and may pass the circle's
            // end. A stay of 1000 s from 86000 on a daily circle runs to 87000. The length is
            // capped at one circle.
            const double from = std::fmod(atStand + rep, circle_);
            events.stands[key].push_back(
                {from, from + std::min(nextDeparture - atStand, circle_), arriving, departing});
          }
        }
        if (out != nullptr) addTakeOff(events, *out, d, departing);
      }
      // Called once per leg, outside the loop above, because addClimbOut goes through the
      // repetitions itself and lets them share one track.
      if (out != nullptr) addClimbOut(events, track, nextIndex, *out, nextDeparture, departing);
    }
  }

  // The pattern onto `path` at the arrival airport of `leg`: one for all
  // arrivals there on that runway.
  const airport::AirTrack* patternOf(const PlanTrack& track, const TimedLeg& leg, const ResolvedPath& path) {
    // The profile is part of the key because it shapes the track: the same runway needs separate
    // patterns for flown and other plans.
    const bool flown = track.profile() == FlightProfile::kFlown;
    const auto key =
        std::make_tuple(path.originLatitude, path.originLongitude, path.nodes.front().heading, flown);
    const auto found = patterns_.find(key);
    if (found != patterns_.end()) return found->second;
    const auto base = static_cast<float>(static_cast<double>(leg.to->elevationMetres) * kFeetPerMetre -
                                         kElevationCorrectionFeet);
    tracks_.emplace_back(
        airport::PatternStart{
            {path.originLatitude, path.originLongitude, 0.0}, path.nodes.front().heading, base, flown},
        leg.to->point, &offsetOnEllipsoid);
    patterns_.emplace(key, &tracks_.back());
    return &tracks_.back();
  }

  // The climb-out of leg `legIndex`, leaving by `path` at `departure`, at
  // every repetition of its plan.
  void addClimbOut(AirportEvents& events, const PlanTrack& track, std::size_t legIndex,
                   const ResolvedPath& path, double departure, std::size_t departing) {
    const TimedLeg& leg = track.legs()[legIndex];
    const ResolvedNode& last = path.nodes.back();
    const double elevation = static_cast<float>(
        static_cast<double>(leg.from->elevationMetres) * kFeetPerMetre - kElevationCorrectionFeet);
    // Lifting off as the take-off roll is timed above: each segment with
    // the half second the plug-in gives it.
    double liftOff = 0.0;
    // The climb-out starts where the last node ends, so all nodes are summed. This agrees with the
    // lift-off in addTakeOff as long as the take-off roll is the last node of the path.
    for (std::size_t k = 0; k < path.nodes.size(); ++k) {
      const ResolvedNode& node = path.nodes[k];
      liftOff +=
          node.length / static_cast<double>(departureNodeSpeed(static_cast<std::uint32_t>(k), node.kind)) +
          kSegmentMarginSeconds;
    }
    const bool flown = track.profile() == FlightProfile::kFlown;
    tracks_.emplace_back(
        airport::climbOutOf({last.endLatitude, last.endLongitude, 0.0}, last.heading, path.letter, elevation,
                            flown, leg.to->point,
                            static_cast<double>(static_cast<std::int32_t>(leg.leg->altitudeHundreds) * 100),
                            liftOff),
        leg.from->point, &offsetOnEllipsoid);
    for (double rep = 0.0; rep < circle_; rep += track.period()) {
      // The lift-off is added after folding, so a start may lie past the circle's end. A departure
      // at 86390 with 60 s to lift-off starts at 86450.
      events.climbOuts.push_back({std::fmod(departure + rep, circle_) + liftOff, &tracks_.back(), departing});
    }
  }

  // Walks the path with t as the start time of the current node, until it reaches the take-off
  // roll. From a departure at 36000 with taxi nodes of 100 s and 20 s and a roll of 30 s, the roll
  // starts at 36120 and lift-off is at 36150. A path without a roll node adds nothing.
  void addTakeOff(AirportEvents& events, const ResolvedPath& path, double departure, std::size_t departing) {
    double t = departure;
    double lat = path.originLatitude, lon = path.originLongitude;
    double previousLat = lat, previousLon = lon, previousSeconds = 0.0;
    for (std::size_t k = 0; k < path.nodes.size(); ++k) {
      const ResolvedNode& node = path.nodes[k];
      const double seconds =
          node.length / static_cast<double>(departureNodeSpeed(static_cast<std::uint32_t>(k), node.kind)) +
          kSegmentMarginSeconds;
      if (node.kind == kTakeOffRollNodeKind) {
        const Line line{lat, lon, node.heading};
        double entry = t;
        // If the segment before the roll began clear of the runway, the aircraft enters during
        // that segment, and the runway counts as taken from its start. In the example above that
        // is 36100. A path that begins with the roll has no such segment.
        if (k > 0 && std::fabs(acrossMetres(line, previousLat, previousLon)) >= airport::kRunwayClearMetres)
          entry = t - previousSeconds;
        events.takeOffs[events.runwayOf(line)].push_back({entry, t, t + seconds, departing});
        return;
      }
      previousLat = lat;
      previousLon = lon;
      previousSeconds = seconds;
      lat = node.endLatitude;
      lon = node.endLongitude;
      t += seconds;
    }
  }

  // Adds up the segments from touchdown until one ends far enough from the centre line. Segments
  // of 20 s and 15 s, each with its half second of margin, give 36 s. A path that never gets clear
  // counts in full.
  static double runwayTimeOf(const ResolvedPath& path, const Line& line) {
    double t = 0.0;
    for (std::size_t k = 0; k < path.nodes.size(); ++k) {
      const ResolvedNode& node = path.nodes[k];
      t += node.length / static_cast<double>(arrivalNodeSpeed(static_cast<std::uint32_t>(k), node.kind)) +
           kSegmentMarginSeconds;
      if (std::fabs(acrossMetres(line, node.endLatitude, node.endLongitude)) >= airport::kRunwayClearMetres)
        return t;
    }
    return t;
  }

  // Adds a new entry at each call, so add calls it once per role and reuses the index for all
  // repetitions. Calling it inside the repetition loop would make a flight conflict with itself.
  std::size_t who(const PlanTrack& track, std::size_t leg) {
    whos_.push_back({track.plan().id, track.plan().registration, leg});
    return whos_.size() - 1;
  }

  std::string name(std::size_t w) const {
    return whos_[w].registration + " (plan " + std::to_string(whos_[w].planId) + " leg " +
           std::to_string(whos_[w].leg) + ")";
  }

  void finding(AirportFindingKind kind, const std::string& icao, std::size_t w, bool departure,
               const std::string& message) {
    // The other flight is not part of the key: a leg in conflict with several flights gets one
    // finding of the kind, and the first one found supplies the message.
    const Who& x = whos_[w];
    // One finding of a kind for a leg, however often its plan repeats.
    if (!seen_.insert(std::make_tuple(static_cast<int>(kind), x.planId, x.leg, departure)).second) return;
    findings_.push_back({kind, icao, x.planId, x.registration, x.leg, departure, message});
  }

  // Events sorted on the circle, with those of the first minutes repeated
  // after its end, so that neighbours across the wrap meet.
  template <typename T, typename Time>
  std::vector<T> around(std::vector<T> list, Time time) {
    // A roll or touchdown past the circle's end (a departure just before
    // midnight) is one of the circle's first.
    for (T& item : list) {
      // All times of an item move together, so an entry may become negative: entry 86390 and roll
      // 86410 become -10 and 10. Differences stay right, and clock folds the value for display.
      if (time(item) >= circle_) shift(&item, -circle_);
    }
    std::sort(list.begin(), list.end(), [&](const T& a, const T& b) { return time(a) < time(b); });
    const std::size_t n = list.size();
    // On a daily circle, events at 86390 and 30 look far apart, but the copy at 86430 is 40 s
    // after the first. The bound n keeps copies from being copied again.
    for (std::size_t i = 0; i < n && time(list[i]) < kReach; ++i) {
      T copy = list[i];
      shift(&copy, circle_);
      list.push_back(copy);
    }
    return list;
  }
  static void shift(Landing* l, double by) { l->touchdown += by; }
  static void shift(TakeOff* t, double by) {
    t->entry += by;
    t->roll += by;
    t->liftOff += by;
  }

  void check(const std::string& icao, AirportEvents& events) {
    for (std::size_t r = 0; r < events.runways.size(); ++r) {
      // Indexing creates an empty list for a runway that has no landings, and the loops below then
      // do nothing. The same holds for take-offs.
      const std::vector<Landing> landings =
          around(events.landings[r], [](const Landing& l) { return l.touchdown; });
      const std::vector<TakeOff> takeOffs =
          around(events.takeOffs[r], [](const TakeOff& t) { return t.roll; });
      for (std::size_t i = 0; i < landings.size(); ++i) {
        for (std::size_t j = i + 1;
             j < landings.size() && landings[j].touchdown - landings[i].touchdown < kReach; ++j) {
          // The longer of the two runway times decides, whichever aircraft lands first. With 50 s
          // and 60 s, the needed gap is 60 s plus the margin. The later landing gets the finding.
          const double needed =
              std::max(landings[i].runwayTime, landings[j].runwayTime) + airport::kLandingMarginSeconds;
          const double gap = landings[j].touchdown - landings[i].touchdown;
          if (gap < needed && landings[i].who != landings[j].who) {
            finding(AirportFindingKind::LandingSpacing, icao, landings[j].who, false,
                    "touches down at " + icao + " at " + clock(landings[j].touchdown) + ", " +
                        std::to_string(static_cast<long>(gap)) + " s after " + name(landings[i].who) +
                        " on the same runway; landings there need " +
                        std::to_string(static_cast<long>(std::ceil(needed))) + " s");
          }
        }
      }
      for (std::size_t i = 0; i < takeOffs.size(); ++i) {
        for (std::size_t j = i + 1; j < takeOffs.size() && takeOffs[j].roll - takeOffs[i].roll < kReach;
             ++j) {
          const double gap = takeOffs[j].roll - takeOffs[i].roll;
          // The limit also appears as plain text in the message below, so a change to the constant
          // has to be made there too.
          if (gap < airport::kTakeOffSpacingSeconds && takeOffs[i].who != takeOffs[j].who) {
            finding(AirportFindingKind::TakeOffSpacing, icao, takeOffs[j].who, true,
                    "starts its take-off roll at " + icao + " at " + clock(takeOffs[j].roll) + ", " +
                        std::to_string(static_cast<long>(gap)) + " s after " + name(takeOffs[i].who) +
                        " on the same runway; take-offs need 60 s");
          }
        }
      }
      // A take-off against every landing within reach.
      std::vector<TakeOff> sortedTakeOffs = takeOffs;
      for (const TakeOff& t : sortedTakeOffs) {
        for (const Landing& l : landings) {
          if (std::fabs(l.touchdown - t.roll) > kReach) continue;
          const double from = l.touchdown - airport::kFinalGuardSeconds;
          const double to = l.touchdown + l.runwayTime;
          // Two time spans overlap when each starts before the other ends. With a guard of 60 s, a
          // touchdown at 36000 and 50 s on the runway, the landing holds it from 35940 to 36050. A
          // take-off from 35900 to 35945 is reported; one that lifts off at exactly 35940 is not.
          if (t.entry < to && from < t.liftOff) {
            finding(AirportFindingKind::TakeOffInLanding, icao, t.who, true,
                    "is on the runway at " + icao + " from " + clock(t.entry) + " to " + clock(t.liftOff) +
                        " while " + name(l.who) + " lands there (the last minute of its final from " +
                        clock(from) + ", off the runway at " + clock(to) + ")");
          }
        }
      }
    }
    checkClimbOuts(icao, events);
    for (const auto& [second, list] : events.patternStarts) {
      // Each later flight is compared with the first in the list only, so three flights in one
      // second give two findings, not three.
      for (std::size_t k = 1; k < list.size(); ++k) {
        finding(AirportFindingKind::PatternStartShared, icao, list[k], false,
                "starts its pattern at " + icao + " at " + clock(static_cast<double>(second)) +
                    ", the same second as " + name(list[0]));
      }
    }
    for (const auto& [second, list] : events.standLeavings) {
      for (std::size_t k = 1; k < list.size(); ++k) {
        finding(AirportFindingKind::StandLeavingShared, icao, list[k], true,
                "leaves its stand at " + icao + " at " + clock(static_cast<double>(second)) +
                    ", the same second as " + name(list[0]));
      }
    }
    for (auto& [key, stays] : events.stands) {
      std::sort(stays.begin(), stays.end(), [](const Stay& a, const Stay& b) { return a.from < b.from; });
      for (std::size_t i = 0; i < stays.size(); ++i) {
        // Both orders of a pair are tried, since either flight may be the one already standing
        // there, and a stay may run past the circle's end.
        for (std::size_t j = 0; j < stays.size(); ++j) {
          if (i == j || stays[i].who == stays[j].who) continue;
          // j arrives while i stands there, on the circle.
          const double since = std::fmod(stays[j].from - stays[i].from + circle_, circle_);
          if (since < stays[i].to - stays[i].from && (since > 0.0 || i < j)) {
            finding(AirportFindingKind::StandShared, icao, stays[j].who, false,
                    "reaches its stand at " + icao + " at " + clock(stays[j].from) + " while " +
                        name(stays[i].who) + " stands there (from " + clock(stays[i].from) + " until " +
                        clock(stays[i].to) + ")");
          }
        }
      }
    }
  }

  // Every pair of climb-outs in the air at once, and every climb-out with
  // every pattern, across the circle's end too.
  void checkClimbOuts(const std::string& icao, AirportEvents& events) {
    std::vector<Airborne>& list = events.climbOuts;
    std::sort(list.begin(), list.end(),
              [](const Airborne& a, const Airborne& b) { return a.start < b.start; });
    const double reach = static_cast<double>(kDeparturePhaseSeconds);
    const std::size_t n = list.size();
    // Appends early climb-outs again one circle later, as around does for runway events. Pairs
    // made of two copies repeat an earlier result, which seen_ drops.
    for (std::size_t i = 0; i < n && list[i].start < reach; ++i) {
      Airborne copy = list[i];
      copy.start += circle_;
      list.push_back(copy);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      for (std::size_t j = i + 1; j < list.size() && list[j].start - list[i].start < reach; ++j) {
        if (list[i].who == list[j].who) continue;
        double when = 0.0;
        // Each track is given with its own start time, so positions are compared at the same
        // moment. On a meeting, `when` receives the time used in the message.
        if (!airport::tracksMeet(*list[i].track, list[i].start, *list[j].track, list[j].start,
                                 airport::kClimbOutSeparationFeet, airport::kClimbOutSeparationVerticalFeet,
                                 &when))
          continue;
        finding(AirportFindingKind::ClimbOutsClose, icao, list[j].who, true,
                "climbs out of " + icao + " closer than 500 ft and 300 ft to " + name(list[i].who) + " at " +
                    clock(when) + " (lifting off at " + clock(list[j].start) + ", " +
                    std::to_string(static_cast<long>(std::lround(list[j].start - list[i].start))) +
                    " s after it)");
      }
    }
    std::vector<Airborne>& patterns = events.patterns;
    std::sort(patterns.begin(), patterns.end(),
              [](const Airborne& a, const Airborne& b) { return a.start < b.start; });
    // Stops at n to leave out the copies appended above; here the three shifts do the wrapping. A
    // lift-off at 30 on a daily circle becomes 86430 and so meets a pattern that started at 86300.
    for (std::size_t i = 0; i < n; ++i) {
      const Airborne& c = list[i];
      for (const double shift : {-circle_, 0.0, circle_}) {
        const double lift = c.start + shift;
        // Patterns that began more than kTouchdownSeconds before the lift-off have already touched
        // down. The search needs the list sorted by start, and the loop ends at the first pattern
        // starting after the climb-out track is over.
        auto p =
            std::lower_bound(patterns.begin(), patterns.end(), lift - static_cast<double>(kTouchdownSeconds),
                             [](const Airborne& pattern, double start) { return pattern.start < start; });
        for (; p != patterns.end() && p->start < lift + c.track->seconds(); ++p) {
          double when = 0.0;
          if (p->who == c.who ||
              !airport::tracksMeet(*c.track, lift, *p->track, p->start, airport::kClimbOutSeparationFeet,
                                   airport::kClimbOutSeparationVerticalFeet, &when))
            continue;
          finding(AirportFindingKind::ClimbOutsClose, icao, c.who, true,
                  "climbs out of " + icao + " closer than 500 ft and 300 ft to " + name(p->who) +
                      " on its pattern at " + clock(when) + " (lifting off at " + clock(lift) +
                      ", the pattern starting at " + clock(p->start) + ")");
        }
      }
    }
  }

  const ResolvedWorld& world_;
  // A deque, because patterns_ and the Airborne events keep pointers to its elements. Appending to
  // a deque leaves them valid, while a growing vector would move the tracks.
  std::deque<airport::AirTrack> tracks_;
  std::map<std::tuple<double, double, double, bool>, const airport::AirTrack*> patterns_;
  double circle_ = kDay;
  std::map<std::string, AirportEvents> airports_;
  std::vector<Who> whos_;
  std::vector<AirportFinding> findings_;
  std::set<std::tuple<int, std::uint32_t, std::size_t, bool>> seen_;
};

}  // namespace

std::vector<AirportFinding> findAirportConflicts(const ResolvedWorld& world) { return Finder(world).run(); }

// Every finding becomes a warning, whatever its kind. The leg number shown is the index in the
// plan's list of legs, counted from 0.
Diagnostic diagnosticOf(const AirportFinding& f) {
  return {
      Severity::Warning,
      "flight plan " + std::to_string(f.planId) + " (" + f.registration + ") leg " + std::to_string(f.leg),
      f.message};
}

}  // namespace velmor::world
