#include "daily_loops.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
// GCC 12 takes the graph's growing arrays, inlined here, for uninitialised;
// clang has no such warning and refuses to ignore an unknown one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <lemon/network_simplex.h>
#include <lemon/smart_graph.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "data/traffic_file.h"
#include "type_designators.h"
#include "world/leg_timing.h"
#include "world/schedule_time.h"

namespace velmor::import {
namespace {

constexpr std::uint32_t kDailyPeriodHours = 24;
constexpr std::int64_t kDay = kSecondsPerDay;
constexpr std::size_t kRegistrationCharacters = 8;
// When cutting a rotation in two at an airport it visits twice, each visit
// is tried with this many of the next visits there: the pieces between
// near visits are the likely daily loops, and the cost stays linear.
constexpr std::size_t kSplitReach = 8;
// Rotations of more trips are first cut in one pass (peel()): cutting them
// in two again and again would take time growing with their square.
constexpr std::size_t kPeelAbove = 2000;
// Loops standing at one airport that a rotation which could not be cut is
// tried with, the latest made first.
constexpr std::size_t kRescueCandidates = 64;
// Trips of the neighbourhood a trip in no loop is tried in again with.
constexpr std::size_t kImproveTrips = 400;
// All those neighbourhoods together hold at most this many times the
// fleet's trips.
constexpr std::size_t kImproveBudget = 20;
constexpr int kImproveRounds = 4;

constexpr const char* kReasonNames[kLeftOutReasons] = {
    "an unknown airport", "a day or more in the air",     "no aircraft of their key",
    "no flight back",     "a rotation longer than a day", "a way back taken by other loops",
};

std::uint8_t dailyCode() { return *world::periodCodeOfHours(kDailyPeriodHours); }

// Seconds of the day as the file holds them once packed.
std::uint32_t asPacked(std::uint32_t seconds) {
  // The round trip makes the chain checks below compare stored times, since packing may round the
  // timetable's finer ones.
  return decodePackedTime(world::packScheduleTime(static_cast<double>(seconds), dailyCode()));
}

std::int64_t onLineAfter(std::uint32_t seconds, std::uint32_t departure) {
  return seconds >= departure ? std::int64_t{seconds} : std::int64_t{seconds} + kDay;
}

int busiestDay(const Timetable& timetable) {
  std::size_t perDay[7] = {};
  for (const ScheduledFlight& f : timetable.flights) {
    for (int d = 0; d < 7; ++d) perDay[d] += (f.days >> d) & 1u;
  }
  return static_cast<int>(std::max_element(perDay, perDay + 7) - perDay);
}

// The aircraft that may fly each other's flights.
struct Fleet {
  std::string name;  // for reports: "ABC/A320" (one word, no airport code), or the registration
  std::vector<const ScheduledAircraft*> aircraft;
  std::vector<const ScheduledFlight*> flights;  // of the day, in the timetable's order
  std::vector<const ScheduledFlight*> others;   // of the other days of the week
};

// The type a fleet flies: the designator the built-in table resolves the
// code to, so that an operator's spellings of one type ("738", "73H",
// "B738") chain together; else the code, or without one the title.
std::string fleetType(const ScheduledAircraft& a) {
  if (const TypeDesignator* known = findTypeDesignator(a.typeCode)) return known->icao;
  return a.typeCode.empty() ? a.title : a.typeCode;
}

// The title is no part of the key: the aircraft of one type may carry
// different ones, and a loop flies by the title of the aircraft it is named
// after. The speed and size are, since they time the fleet's flights.
std::string fleetKey(const ScheduledAircraft& a) {
  if (a.operatorCode.empty()) return std::string(1, '\x01') + a.chainKey;
  const int size = a.size ? static_cast<int>(*a.size) : -1;
  return a.operatorCode + '\x1f' + fleetType(a) + '\x1f' + std::to_string(a.cruiseKnots) + '\x1f' +
         std::to_string(size);
}

std::string fleetName(const ScheduledAircraft& a) {
  if (a.operatorCode.empty()) return a.chainKey;
  return a.operatorCode + "/" + fleetType(a);
}

// One flight of a fleet, timed, with the airports as the fleet's numbers.
// The rotations are laid out on a day that begins at the fleet's quietest
// time (`Rotations::dayStart`), so that few flights are in the air across
// its end.
struct Trip {
  LoopLeg leg;
  int from = 0;
  int to = 0;
  int chain = 0;            // the chain key's number in the fleet: the timetable's aircraft
  std::int64_t start = 0;   // the departure, seconds into the fleet's day
  std::int64_t freeAt = 0;  // when the aircraft is free again, seconds into that day (below a day)
  bool crossing = false;    // free again only in the next day
};

// Where the circulation lets aircraft stand over the end of the day.
constexpr int kNightEverywhere = -1;
constexpr std::int64_t kNightCost = 1;
// A flight of another day is flown only where it keeps flights of the day;
// of two ways to keep them, the one with fewer such flights.
constexpr std::int64_t kOtherDayCost = 4;
// A flight of another day within this of one of the day's, between the same
// airports, is that flight on another day: never flown twice.
constexpr std::int64_t kSameFlightSeconds = 3600;

// Rotations of one fleet's trips: which are kept, and each kept trip's
// successor, the trip its aircraft flies next.
class Rotations {
 public:
  Rotations(const std::vector<Trip>& trips, int ports) : trips_(trips), ports_(ports) {}

  // The trips of `active` that a circulation keeps: every trip on some
  // rotation, with the fewest aircraft (ends of the day passed) for them.
  // Aircraft stand over the end of the day at `nightPort` only, or at every
  // airport; a trip that crosses it is kept only where all may.
  std::vector<int> circulate(const std::vector<int>& active, int nightPort) const {
    using Graph = lemon::SmartDigraph;
    Graph graph;
    struct Event {
      std::int64_t time;
      int departs;  // 0: an aircraft becomes free, 1: a departure; free ones first
      int trip;
    };
    std::vector<int> used;
    for (const int t : active) {
      if (nightPort == kNightEverywhere || !trip(t).crossing) used.push_back(t);
    }
    std::vector<std::vector<Event>> events(static_cast<std::size_t>(ports_));
    for (const int t : used) {
      events[static_cast<std::size_t>(trip(t).to)].push_back({trip(t).freeAt, 0, t});
      events[static_cast<std::size_t>(trip(t).from)].push_back({trip(t).start, 1, t});
    }
    std::unordered_map<int, Graph::Node> freeNode, departNode;
    Graph::ArcMap<std::int64_t> capacity(graph), cost(graph);
    const auto unbounded = static_cast<std::int64_t>(used.size());
    graph.reserveNode(static_cast<int>(2 * used.size()));
    graph.reserveArc(static_cast<int>(3 * used.size()));
    for (std::size_t p = 0; p < events.size(); ++p) {
      std::vector<Event>& at = events[p];
      if (at.empty()) continue;
      std::sort(at.begin(), at.end(), [](const Event& a, const Event& b) {
        return std::tie(a.time, a.departs, a.trip) < std::tie(b.time, b.departs, b.trip);
      });
      Graph::Node first = lemon::INVALID, previous = lemon::INVALID;
      for (const Event& e : at) {
        const Graph::Node node = graph.addNode();
        (e.departs != 0 ? departNode : freeNode)[e.trip] = node;
        if (previous != lemon::INVALID) {
          const Graph::Arc ground = graph.addArc(previous, node);
          capacity[ground] = unbounded;
          cost[ground] = 0;
        } else {
          first = node;
        }
        previous = node;
      }
      if (nightPort != kNightEverywhere && nightPort != static_cast<int>(p)) continue;
      // Standing over the end of the day: one aircraft more.
      const Graph::Arc night = graph.addArc(previous, first);
      capacity[night] = unbounded;
      cost[night] = kNightCost;
    }
    // A kept flight is worth more than all the aircraft the day can need.
    const std::int64_t worth = 2 * (static_cast<std::int64_t>(used.size()) + ports_ + 1);
    std::vector<std::pair<int, Graph::Arc>> flights;
    flights.reserve(used.size());
    for (const int t : used) {
      const Graph::Arc arc = graph.addArc(departNode.at(t), freeNode.at(t));
      capacity[arc] = 1;
      cost[arc] = (trip(t).leg.otherDay ? kOtherDayCost : -worth) + (trip(t).crossing ? kNightCost : 0);
      flights.emplace_back(t, arc);
    }
    lemon::NetworkSimplex<Graph, std::int64_t, std::int64_t> simplex(graph);
    simplex.upperMap(capacity).costMap(cost);
    std::vector<int> kept;
    if (simplex.run() != decltype(simplex)::OPTIMAL) return kept;
    for (const auto& [t, arc] : flights) {
      if (simplex.flow(arc) > 0) kept.push_back(t);
    }
    return kept;
  }

  // Successors for `kept`, which a circulation balanced at every airport.
  // At each airport each departure takes an aircraft already free there,
  // the timetable's own first, else the one free longest. That makes
  // chains through the day; a chain that ends where it began closes on
  // itself, over the end of the day. The rest are joined at each airport,
  // the timetable's own aircraft first.
  void connect(const std::vector<int>& kept, std::vector<int>* successor) const {
    std::vector<std::vector<int>> arriving(static_cast<std::size_t>(ports_)),
        leaving(static_cast<std::size_t>(ports_));
    for (const int t : kept) {
      arriving[static_cast<std::size_t>(trip(t).to)].push_back(t);
      leaving[static_cast<std::size_t>(trip(t).from)].push_back(t);
    }
    std::vector<char> hasPredecessor(trips_.size(), 0);
    std::vector<int> heads;  // departures that take an aircraft from the day before
    for (int p = 0; p < ports_; ++p) {
      std::vector<int>& in = arriving[static_cast<std::size_t>(p)];
      std::vector<int>& out = leaving[static_cast<std::size_t>(p)];
      std::sort(in.begin(), in.end(),
                [&](int a, int b) { return std::tie(trip(a).freeAt, a) < std::tie(trip(b).freeAt, b); });
      std::sort(out.begin(), out.end(),
                [&](int a, int b) { return std::tie(trip(a).start, a) < std::tie(trip(b).start, b); });
      std::set<Free> free;
      std::unordered_map<int, std::set<Free>> freeOfChain;
      std::size_t next = 0;
      for (const int d : out) {
        for (; next < in.size() && trip(in[next]).freeAt <= trip(d).start; ++next) {
          add(in[next], &free, &freeOfChain);
        }
        if (free.empty()) {
          heads.push_back(d);
          continue;
        }
        const std::set<Free>& own = freeOfChain[trip(d).chain];
        link(own.empty() ? *free.begin() : *own.begin(), d, &free, &freeOfChain, successor);
        hasPredecessor[static_cast<std::size_t>(d)] = 1;
      }
    }
    // Chains that end where they begin close on themselves.
    std::vector<std::vector<int>> waiting(static_cast<std::size_t>(ports_));
    std::vector<std::vector<int>> ends(static_cast<std::size_t>(ports_));
    for (const int d : heads) {
      int e = d;
      while ((*successor)[static_cast<std::size_t>(e)] >= 0) e = (*successor)[static_cast<std::size_t>(e)];
      if (trip(e).to == trip(d).from) {
        (*successor)[static_cast<std::size_t>(e)] = d;
      } else {
        waiting[static_cast<std::size_t>(trip(d).from)].push_back(d);
        ends[static_cast<std::size_t>(trip(e).to)].push_back(e);
      }
    }
    for (int p = 0; p < ports_; ++p) {
      std::set<Free> free;
      std::unordered_map<int, std::set<Free>> freeOfChain;
      for (const int e : ends[static_cast<std::size_t>(p)]) add(e, &free, &freeOfChain);
      std::vector<int> rest;
      for (const int d : waiting[static_cast<std::size_t>(p)]) {
        const std::set<Free>& own = freeOfChain[trip(d).chain];
        if (own.empty()) {
          rest.push_back(d);
        } else {
          link(*own.begin(), d, &free, &freeOfChain, successor);
        }
      }
      for (const int d : rest) {
        if (free.empty()) break;  // not balanced: never after a circulation
        link(*free.begin(), d, &free, &freeOfChain, successor);
      }
    }
  }

  // Ends of the fleet's day passed from the start of trip `t` to the start
  // of `next`.
  int wraps(int t, int next) const {
    return (trip(t).crossing ? 1 : 0) + (trip(next).start < trip(t).freeAt ? 1 : 0);
  }

  // The rotations of the successors of `kept`.
  std::vector<std::vector<int>> cycles(const std::vector<int>& kept, const std::vector<int>& successor,
                                       std::vector<std::vector<int>>* open) const {
    std::vector<char> seen(trips_.size(), 0);
    std::vector<std::vector<int>> out;
    for (const int start : kept) {
      if (seen[static_cast<std::size_t>(start)] != 0) continue;
      std::vector<int> cycle;
      int t = start;
      for (; t >= 0 && seen[static_cast<std::size_t>(t)] == 0; t = successor[static_cast<std::size_t>(t)]) {
        seen[static_cast<std::size_t>(t)] = 1;
        cycle.push_back(t);
      }
      (t < 0 ? *open : out).push_back(std::move(cycle));  // open: never after a circulation
    }
    return out;
  }

  // Takes loops off a rotation in one pass: going round it, wherever the
  // aircraft comes back to an airport it stood at, the trips between make a
  // loop when they pass the end of the day once. What is left is returned
  // (it may pass the end of the day more than once). Linear in the trips,
  // so that a fleet of thousands of aircraft in one rotation is cut fast.
  std::vector<int> peel(const std::vector<int>& rotation, std::vector<std::vector<int>>* loops) const {
    // Short rotations are left to split(), which cuts them with fewer
    // aircraft; one that passes the end of the day once is a loop already.
    if (rotation.size() < kPeelAbove || wrapsOf(rotation) <= 1) return rotation;
    std::vector<int> stack;
    std::vector<int> before;                               // ends of the day passed from stack[0] to stack[i]
    std::unordered_map<int, std::vector<std::size_t>> at;  // airport -> stack positions standing there
    for (const int t : rotation) {
      before.push_back(stack.empty() ? 0 : before.back() + wraps(stack.back(), t));
      stack.push_back(t);
      const std::size_t top = stack.size() - 1;
      std::vector<std::size_t>& here = at[trip(t).to];
      if (!here.empty()) {
        const std::size_t k = here.back();
        if (before[top] - before[k + 1] + wraps(stack[top], stack[k + 1]) == 1) {
          loops->emplace_back(stack.begin() + static_cast<std::ptrdiff_t>(k + 1), stack.end());
          for (std::size_t i = top; i > k; --i) {
            std::vector<std::size_t>& of = at[trip(stack[i]).to];
            if (!of.empty() && of.back() == i) of.pop_back();
          }
          stack.resize(k + 1);
          before.resize(k + 1);
          continue;
        }
      }
      here.push_back(top);
    }
    return stack;
  }

  // Cuts a rotation that passes the end of the day more than once in two
  // where two of its aircraft stand at one airport, and the pieces again,
  // until each passes it once: a daily loop. Pieces that cannot be cut are
  // returned in `uncut`.
  void split(std::vector<int> rotation, std::vector<std::vector<int>>* loops,
             std::vector<std::vector<int>>* uncut) const {
    std::vector<std::vector<int>> work;
    work.push_back(std::move(rotation));
    while (!work.empty()) {
      std::vector<int> cycle = std::move(work.back());
      work.pop_back();
      const std::size_t m = cycle.size();
      if (m == 0) continue;
      std::vector<int> before(m + 1, 0);  // ends of the day passed before position i
      for (std::size_t i = 0; i < m; ++i) before[i + 1] = before[i] + wraps(cycle[i], cycle[(i + 1) % m]);
      const int total = before[m];
      if (total <= 1) {
        loops->push_back(std::move(cycle));
        continue;
      }
      // Positions whose aircraft stands at each airport after its trip.
      std::map<int, std::vector<std::size_t>> at;
      for (std::size_t i = 0; i < m; ++i) at[trip(cycle[i]).to].push_back(i);
      std::size_t bestI = 0, bestJ = 0;
      int bestOnes = -1, bestExcess = 0;
      for (const auto& [port, positions] : at) {
        for (std::size_t a = 0; a < positions.size() && bestOnes < 2; ++a) {
          for (std::size_t b = a + 1; b < positions.size() && b <= a + kSplitReach; ++b) {
            const std::size_t i = positions[a], j = positions[b];
            // Trips i+1..j make one loop, j+1..i (round the end) the other.
            const int first = before[j] - before[i + 1] + wraps(cycle[j], cycle[i + 1]);
            const int second = total - before[j + 1] + before[i] + wraps(cycle[i], cycle[(j + 1) % m]);
            const int ones = (first == 1) + (second == 1);
            const int excess = first + second - 2;
            if (ones > bestOnes || (ones == bestOnes && excess < bestExcess)) {
              bestOnes = ones;
              bestExcess = excess;
              bestI = i;
              bestJ = j;
            }
          }
        }
      }
      if (bestOnes < 0) {
        uncut->push_back(std::move(cycle));
        continue;
      }
      work.emplace_back(cycle.begin() + static_cast<std::ptrdiff_t>(bestI + 1),
                        cycle.begin() + static_cast<std::ptrdiff_t>(bestJ + 1));
      std::vector<int> other(cycle.begin() + static_cast<std::ptrdiff_t>(bestJ + 1), cycle.end());
      other.insert(other.end(), cycle.begin(), cycle.begin() + static_cast<std::ptrdiff_t>(bestI + 1));
      work.push_back(std::move(other));
    }
  }

  int wrapsOf(const std::vector<int>& cycle) const {
    int total = 0;
    for (std::size_t i = 0; i < cycle.size(); ++i) total += wraps(cycle[i], cycle[(i + 1) % cycle.size()]);
    return total;
  }

  // Takes the rotations of `uncut` into the loops where it can: one joined
  // to a loop at an airport both visit, then cut again, is taken when the
  // loops cut from it hold more trips than the loop alone. The trips of the
  // rotations still uncut are returned in `rest`.
  void rescue(std::vector<std::vector<int>>* loops, std::vector<std::vector<int>> uncut,
              std::vector<int>* rest) const {
    std::vector<char> alive(loops->size(), 1);
    std::unordered_map<int, std::vector<std::size_t>> loopsAt;  // airport -> loops standing there
    auto index = [&](std::size_t l) {
      std::set<int> seen;
      for (const int t : (*loops)[l]) {
        if (seen.insert(trip(t).to).second) loopsAt[trip(t).to].push_back(l);
      }
    };
    for (std::size_t l = 0; l < loops->size(); ++l) index(l);
    while (!uncut.empty()) {
      const std::vector<int> bad = std::move(uncut.back());
      uncut.pop_back();
      bool taken = false;
      for (std::size_t i = 0; i < bad.size() && !taken; ++i) {
        const int port = trip(bad[i]).to;
        const std::vector<std::size_t> candidates = loopsAt[port];
        std::size_t tried = 0;
        for (auto c = candidates.rbegin(); c != candidates.rend() && !taken && tried < kRescueCandidates;
             ++c) {
          if (alive[*c] == 0) continue;
          ++tried;
          const std::vector<int> loop = (*loops)[*c];  // loops grows below
          for (std::size_t j = 0; j < loop.size() && !taken; ++j) {
            if (trip(loop[j]).to != port) continue;
            // The loop from loop[j+1] round to loop[j], then the rotation
            // from bad[i+1] round to bad[i], and back.
            std::vector<int> joined;
            for (std::size_t k = 1; k <= loop.size(); ++k) joined.push_back(loop[(j + k) % loop.size()]);
            for (std::size_t k = 1; k <= bad.size(); ++k) joined.push_back(bad[(i + k) % bad.size()]);
            std::vector<std::vector<int>> good, still;
            split(std::move(joined), &good, &still);
            std::size_t covered = 0;
            for (const std::vector<int>& g : good) covered += g.size();
            if (covered <= loop.size()) continue;
            alive[*c] = 0;
            for (std::vector<int>& piece : good) {
              loops->push_back(std::move(piece));
              alive.push_back(1);
              index(loops->size() - 1);
            }
            for (std::vector<int>& piece : still) uncut.push_back(std::move(piece));
            taken = true;
          }
        }
      }
      if (!taken) rest->insert(rest->end(), bad.begin(), bad.end());
    }
    std::vector<std::vector<int>> kept;
    for (std::size_t l = 0; l < loops->size(); ++l) {
      if (alive[l] != 0) kept.push_back(std::move((*loops)[l]));
    }
    *loops = std::move(kept);
  }

  // The earliest way back for trip `f`'s aircraft to where `f` leaves,
  // free again within a day of its departure, by trips of `allowed` other
  // than `f`; empty when there is none.
  std::vector<int> returnOf(int f, const std::vector<std::vector<int>>& leaving,
                            const std::vector<char>& allowed) const {
    const Trip& first = trip(f);
    const std::int64_t limit = first.start + kDay;
    std::vector<std::int64_t> best(static_cast<std::size_t>(ports_), limit + 1);
    std::vector<int> via(static_cast<std::size_t>(ports_), -1);  // the trip that reached the airport
    std::set<std::pair<std::int64_t, int>> queue;
    const std::int64_t free = first.start + (first.leg.ready - first.leg.departure);
    if (free > limit) return {};
    best[static_cast<std::size_t>(first.to)] = free;
    queue.insert({free, first.to});
    while (!queue.empty()) {
      const auto [at, port] = *queue.begin();
      queue.erase(queue.begin());
      if (port == first.from) break;
      for (const int u : leaving[static_cast<std::size_t>(port)]) {
        if (u == f || allowed[static_cast<std::size_t>(u)] == 0) continue;
        std::int64_t departs = trip(u).start;
        while (departs < at) departs += kDay;
        const std::int64_t ready = departs + (trip(u).leg.ready - trip(u).leg.departure);
        const std::size_t to = static_cast<std::size_t>(trip(u).to);
        if (ready >= best[to]) continue;
        queue.erase({best[to], trip(u).to});
        best[to] = ready;
        via[to] = u;
        queue.insert({ready, trip(u).to});
      }
    }
    if (via[static_cast<std::size_t>(first.from)] < 0 && first.from != first.to) return {};
    std::vector<int> path;
    for (int p = first.from; p != first.to && path.size() <= trips_.size();) {
      const int u = via[static_cast<std::size_t>(p)];
      if (u < 0) return {};
      path.push_back(u);
      p = trip(u).from;
    }
    return path;
  }

  std::size_t size() const { return trips_.size(); }
  const Trip& trip(int t) const { return trips_[static_cast<std::size_t>(t)]; }

 private:
  using Free = std::pair<std::int64_t, int>;  // when free, trip

  void add(int t, std::set<Free>* free, std::unordered_map<int, std::set<Free>>* freeOfChain) const {
    free->insert({trip(t).freeAt, t});
    (*freeOfChain)[trip(t).chain].insert({trip(t).freeAt, t});
  }

  void link(Free f, int d, std::set<Free>* free, std::unordered_map<int, std::set<Free>>* freeOfChain,
            std::vector<int>* successor) const {
    free->erase(f);
    (*freeOfChain)[trip(f.second).chain].erase(f);
    (*successor)[static_cast<std::size_t>(f.second)] = d;
  }

  const std::vector<Trip>& trips_;
  int ports_;
};

// The start of a fleet's day: the quarter hour with the fewest of its
// aircraft busy (from a departure until free again), seconds of the day.
std::int64_t quietestTime(const std::vector<LoopLeg>& legs) {
  constexpr int kSlots = 96;
  constexpr std::int64_t kSlot = kDay / kSlots;
  int change[kSlots + 1] = {};
  int wrapped = 0;  // busy at midnight
  for (const LoopLeg& leg : legs) {
    const std::int64_t from = leg.departure / kSlot + 1;  // slots starting after the departure
    const std::int64_t to = leg.ready / kSlot + 1;        // up to the one the aircraft is free in
    if (to - from >= kSlots) continue;
    ++change[from];
    if (to <= kSlots) {
      --change[to];
    } else {
      --change[kSlots];
      ++wrapped;
      --change[to - kSlots];
    }
  }
  int best = 0, bestBusy = 0, busy = wrapped;
  for (int s = 0; s < kSlots; ++s) {
    busy += change[s];
    if (s == 0 || busy < bestBusy) {
      bestBusy = busy;
      best = s;
    }
  }
  return best * kSlot;
}

class LoopBuilder {
 public:
  LoopBuilder(const Timetable& timetable, const AirportResolver& airports,
              std::vector<world::Diagnostic>* diagnostics, DailyLoops* out)
      : timetable_(timetable), airports_(airports), diagnostics_(diagnostics), out_(out) {
    for (const ScheduledAircraft& a : timetable.aircraft) registrations_.insert(a.registration);
  }

  void leaveOut(const ScheduledFlight& flight, LeftOutReason reason, const std::string& message) {
    diagnostics_->push_back(
        {world::Severity::Warning, timetable_.where(flight), message + "; the flight is left out"});
    ++out_->leftOut;
    ++out_->leftOutBy[static_cast<int>(reason)];
  }

  // The flight as a leg, timed; nothing when it cannot be.
  // `quiet`: tried again or only tried, reported before or never. A flight
  // of another day (`otherDay`) that would jump ahead is not taken.
  std::optional<LoopLeg> timed(const ScheduledFlight& flight, const ScheduledAircraft& aircraft,
                               bool quiet = false, bool otherDay = false) {
    auto report = [&](LeftOutReason reason, const std::string& message) {
      if (!quiet) leaveOut(flight, reason, message);
    };
    LoopLeg leg;
    leg.flight = &flight;
    std::string problem;
    leg.from = airports_(flight.from, &problem);
    if (leg.from != nullptr) leg.to = airports_(flight.to, &problem);
    if (leg.from == nullptr || leg.to == nullptr) {
      report(LeftOutReason::UnknownAirport, problem);
      return std::nullopt;
    }
    leg.departure = asPacked(flight.departureSeconds);
    const std::optional<world::LegArrival> earliest = world::earliestArrival(
        leg.departure, leg.from->point, leg.to->point, aircraft.cruiseKnots, dailyCode());
    if (!earliest) {
      report(LeftOutReason::TooLong, "the flight from " + flight.from + " to " + flight.to + " at " +
                                         std::to_string(aircraft.cruiseKnots) + " knots takes a day or more");
      return std::nullopt;
    }
    const std::int64_t earliestOnLine = onLineAfter(earliest->seconds, leg.departure);
    if (flight.arrivalSeconds) {
      leg.arrivalGiven = true;
      leg.arrival = onLineAfter(asPacked(*flight.arrivalSeconds), leg.departure);
      if (leg.arrival < earliestOnLine && otherDay) return std::nullopt;
      if (leg.arrival < earliestOnLine && !quiet) {
        diagnostics_->push_back(
            {world::Severity::Warning, timetable_.where(flight),
             "arrival " + timeOfLine(*flight.arrivalSeconds) + " is before the earliest the flight allows (" +
                 timeOfLine(earliestOnLine) +
                 "): the aircraft will jump ahead to its pattern; leave arrival empty to have it timed"});
      }
    } else {
      leg.arrival = earliestOnLine;
    }
    const world::SizeClass size = aircraft.size.value_or(world::sizeClassForCruise(aircraft.cruiseKnots));
    leg.ready = leg.arrival + kTaxiInAllowanceSeconds + world::minimumTurnaroundSeconds(size);
    if (leg.ready - leg.departure >= kDay) {
      report(LeftOutReason::TooLong,
             "the flight from " + flight.from + " to " + flight.to +
                 ", its taxi-in and its turnaround take a day or more (free again at " +
                 timeOfLine(leg.ready) + ")");
      return std::nullopt;
    }
    return leg;
  }

  void build(int day, bool otherDays) {
    std::unordered_map<std::string, std::size_t> fleetOfKey;  // fleet key -> fleet
    std::unordered_map<std::string, std::size_t> fleetOfChain;
    std::vector<Fleet> fleets;
    for (const ScheduledAircraft& a : timetable_.aircraft) {
      const auto [it, fresh] = fleetOfKey.emplace(fleetKey(a), fleets.size());
      if (fresh) fleets.push_back({fleetName(a), {}, {}, {}});
      fleets[it->second].aircraft.push_back(&a);
      fleetOfChain.emplace(a.chainKey, it->second);  // the first aircraft of a key sets its fleet
    }
    for (const ScheduledFlight& f : timetable_.flights) {
      if (((f.days >> day) & 1u) == 0) {
        const auto it = fleetOfChain.find(f.chainKey);
        if (otherDays && it != fleetOfChain.end()) fleets[it->second].others.push_back(&f);
        continue;
      }
      ++out_->flightsOfDay;
      const auto it = fleetOfChain.find(f.chainKey);
      if (it == fleetOfChain.end()) {
        leaveOut(f, LeftOutReason::NoAircraft, "no aircraft flies \"" + f.chainKey + "\"");
        continue;
      }
      fleets[it->second].flights.push_back(&f);
    }
    std::vector<Unchained> unchained;
    for (const Fleet& fleet : fleets) {
      if (!fleet.flights.empty()) rotate(fleet, &unchained);
    }
    // The flights no loop of their fleet takes, chained again with the
    // fleet's flights of the other days of the week that may bring their
    // aircraft back: the plug-in's clock has no day, so a day's loops may
    // hold them. Those still in no loop are left out for the reason the
    // day's own flights gave.
    std::vector<Fleet> again(fleets.size());
    for (const Unchained& u : unchained)
      again[fleetOfChain.at(u.flight->chainKey)].flights.push_back(u.flight);
    std::vector<Unchained> still;
    for (std::size_t i = 0; i < fleets.size(); ++i) {
      if (again[i].flights.empty()) continue;
      again[i].name = fleets[i].name;
      again[i].aircraft = fleets[i].aircraft;
      again[i].others = fleets[i].others;
      rotate(again[i], &still, &fleets[i]);
    }
    std::unordered_set<const ScheduledFlight*> left;
    for (const Unchained& u : still) left.insert(u.flight);
    for (const Unchained& u : unchained) {
      if (left.count(u.flight) != 0) leaveOut(*u.flight, u.reason, u.message);
    }
  }

 private:
  // A flight no loop of its fleet takes, with why.
  struct Unchained {
    const ScheduledFlight* flight;
    LeftOutReason reason;
    std::string message;
  };

  // Loops of the fleet's flights of the day, and with `wholeFleet` (whose
  // day's flights these are some of) of those of other days that bring
  // their aircraft back. The day's flights no loop takes go to `unchained`
  // where other days' flights may yet bring them back; the others are left
  // out at once.
  void rotate(const Fleet& fleet, std::vector<Unchained>* unchained, const Fleet* wholeFleet = nullptr) {
    auto unchain = [&](const Trip& trip, LeftOutReason reason, const std::string& message) {
      if (wholeFleet != nullptr || !fleet.others.empty()) {
        unchained->push_back({trip.leg.flight, reason, message});
      } else {
        leaveOut(*trip.leg.flight, reason, message);
      }
    };
    // The fleet's aircraft are of one speed and size: the first times them.
    const ScheduledAircraft& model = *fleet.aircraft.front();
    std::vector<LoopLeg> legs;
    legs.reserve(fleet.flights.size());
    for (const ScheduledFlight* flight : fleet.flights) {
      // The second time round, the day's flights were reported already.
      if (std::optional<LoopLeg> leg = timed(*flight, model, wholeFleet != nullptr)) legs.push_back(*leg);
    }
    if (legs.empty()) return;
    const std::size_t dayLegs = legs.size();
    if (wholeFleet != nullptr) addOtherDays(*wholeFleet, model, &legs);
    const std::int64_t dayStart = quietestTime(legs);
    std::vector<Trip> trips;
    trips.reserve(legs.size());
    std::unordered_map<const world::ResolvedAirport*, int> portOf;
    std::unordered_map<std::string, int> chainOf;
    std::vector<std::string> chains;
    for (const LoopLeg& leg : legs) {
      Trip trip;
      trip.leg = leg;
      trip.from = portOf.emplace(leg.from, static_cast<int>(portOf.size())).first->second;
      trip.to = portOf.emplace(leg.to, static_cast<int>(portOf.size())).first->second;
      const auto chain = chainOf.emplace(leg.flight->chainKey, static_cast<int>(chainOf.size()));
      if (chain.second) chains.push_back(leg.flight->chainKey);
      trip.chain = chain.first->second;
      trip.start = (leg.departure - dayStart + kDay) % kDay;
      const std::int64_t free = trip.start + (leg.ready - leg.departure);
      trip.crossing = free >= kDay;
      trip.freeAt = free % kDay;
      trips.push_back(trip);
    }
    const int ports = static_cast<int>(portOf.size());
    const Rotations rotations(trips, ports);
    std::vector<std::vector<int>> leaving(static_cast<std::size_t>(ports));
    for (std::size_t t = 0; t < trips.size(); ++t)
      leaving[static_cast<std::size_t>(trips[t].from)].push_back(static_cast<int>(t));
    const std::vector<char> anyTrip(trips.size(), 1);
    auto noReturn = [&](std::size_t t) {
      unchain(trips[t], LeftOutReason::NoReturn,
              "no aircraft of \"" + fleet.name + "\" can fly it and come back: none is left free at " +
                  trips[t].leg.from->icao + ", or none of the fleet's flights returns from " +
                  trips[t].leg.to->icao);
    };
    // A trip that no flights of the fleet bring back within a day is in no
    // daily loop: left out before the circulation, so that it takes no
    // other trip's way back. Its reason is no flight back when even a
    // rotation of any length could not take it.
    std::vector<int> all, returning;
    std::vector<char> isReturning(trips.size(), 0);
    for (std::size_t t = 0; t < trips.size(); ++t) {
      all.push_back(static_cast<int>(t));
      if (rotations.returnOf(static_cast<int>(t), leaving, anyTrip).empty()) continue;
      returning.push_back(static_cast<int>(t));
      isReturning[t] = 1;
    }
    std::vector<char> balanced(trips.size(), 0);
    if (returning.size() < trips.size()) {
      for (const int t : rotations.circulate(all, kNightEverywhere))
        balanced[static_cast<std::size_t>(t)] = 1;
    }
    const std::vector<int> kept = rotations.circulate(returning, kNightEverywhere);
    std::vector<char> isKept(trips.size(), 0);
    for (const int t : kept) isKept[static_cast<std::size_t>(t)] = 1;
    for (std::size_t t = 0; t < trips.size(); ++t) {
      if (isKept[t] != 0 || trips[t].leg.otherDay) continue;
      if (isReturning[t] != 0 || balanced[t] == 0) {
        noReturn(t);
      } else {
        unchain(trips[t], LeftOutReason::LongRotation,
                "no daily loop of \"" + fleet.name +
                    "\" takes it: with the flights that bring its aircraft back to " +
                    trips[t].leg.from->icao + " it would need more than a day");
      }
    }
    std::vector<std::vector<int>> cycles;
    std::vector<int> uncut;
    arrange(rotations, ports, kept, &cycles, &uncut);
    // Again while a round takes more trips in: each round changes the
    // loops the next one tries the trips with.
    for (int round = 0; round < kImproveRounds && !uncut.empty(); ++round) {
      const std::size_t before = uncut.size();
      improve(rotations, ports, &cycles, &uncut);
      if (uncut.size() >= before) break;
    }
    std::sort(uncut.begin(), uncut.end());
    for (const int t : uncut) {
      const Trip& trip = trips[static_cast<std::size_t>(t)];
      if (trip.leg.otherDay) continue;
      if (rotations.returnOf(t, leaving, anyTrip).empty()) {
        unchain(trip, LeftOutReason::LongRotation,
                "no daily loop of \"" + fleet.name +
                    "\" takes it: with the flights that bring its aircraft back to " + trip.leg.from->icao +
                    " it would need more than a day");
      } else {
        unchain(trip, LeftOutReason::LoopsTaken,
                "no daily loop of \"" + fleet.name +
                    "\" takes it: the fleet's flights that bring its aircraft back to " +
                    trip.leg.from->icao + " within a day fly in other loops");
      }
    }
    if (dayLegs < trips.size()) {
      // Loops of other days' flights alone keep nothing of the day.
      std::vector<std::vector<int>> keeping;
      for (std::vector<int>& cycle : cycles) {
        const auto others = static_cast<std::size_t>(std::count_if(cycle.begin(), cycle.end(), [&](int t) {
          return trips[static_cast<std::size_t>(t)].leg.otherDay;
        }));
        if (others == cycle.size()) continue;
        out_->otherDays += others;
        keeping.push_back(std::move(cycle));
      }
      cycles = std::move(keeping);
    }
    std::vector<DailyLoop> made;
    for (std::vector<int>& cycle : cycles) made.push_back(loopOf(cycle, rotations, &model));
    name(fleet, trips, chains, cycles, &made);
    std::stable_sort(made.begin(), made.end(), [](const DailyLoop& a, const DailyLoop& b) {
      return a.registrationMade != b.registrationMade ? !a.registrationMade : false;
    });
    for (DailyLoop& loop : made) out_->loops.push_back(std::move(loop));
  }

  // The fleet's flights of other days, timed, after `legs`: each once, and
  // none that is one of the fleet's of the day flown on another day.
  void addOtherDays(const Fleet& fleet, const ScheduledAircraft& model, std::vector<LoopLeg>* legs) {
    std::map<std::pair<const world::ResolvedAirport*, const world::ResolvedAirport*>,
             std::vector<std::int64_t>>
        flown;
    for (const ScheduledFlight* flight : fleet.flights) {
      if (const std::optional<LoopLeg> leg = timed(*flight, model, true))
        flown[{leg->from, leg->to}].push_back(leg->departure);
    }
    for (const ScheduledFlight* flight : fleet.others) {
      const std::optional<LoopLeg> leg = timed(*flight, model, true, true);
      if (!leg) continue;
      std::vector<std::int64_t>& times = flown[{leg->from, leg->to}];
      const bool same = std::any_of(times.begin(), times.end(), [&](std::int64_t t) {
        const std::int64_t apart = (leg->departure - t + kDay) % kDay;
        return std::min(apart, kDay - apart) < kSameFlightSeconds;
      });
      if (same) continue;
      times.push_back(leg->departure);
      legs->push_back(*leg);
      legs->back().otherDay = true;
    }
  }

  // Daily loops of the trips `kept` (balanced by a circulation): the
  // rotations of connect(), cut; those that cannot be cut joined to loops
  // and cut again, then loops based at one airport after another. Trips in
  // no loop are returned in `uncut`.
  static void arrange(const Rotations& rotations, int ports, const std::vector<int>& kept,
                      std::vector<std::vector<int>>* loops, std::vector<int>* uncut) {
    std::vector<int> successor(rotations.size(), -1);
    rotations.connect(kept, &successor);
    std::vector<std::vector<int>> long_;
    for (std::vector<int>& rotation : rotations.cycles(kept, successor, &long_))
      rotations.split(rotations.peel(rotation, loops), loops, &long_);
    if (!long_.empty()) rotations.rescue(loops, std::move(long_), uncut);
    if (!uncut->empty()) based(rotations, ports, uncut, &successor, loops);
  }

  // For each trip in no loop that some of the fleet's flights bring back in
  // a day (the earliest such return), those flights' loops are made again
  // together with it; the new loops are taken when they hold more trips.
  static void improve(const Rotations& rotations, int portCount, std::vector<std::vector<int>>* loops,
                      std::vector<int>* uncut) {
    const int ports = portCount;
    const std::size_t n = rotations.size();
    std::vector<int> loopOf(n, -1);
    for (std::size_t l = 0; l < loops->size(); ++l) {
      for (const int t : (*loops)[l]) loopOf[static_cast<std::size_t>(t)] = static_cast<int>(l);
    }
    std::vector<char> alive(loops->size(), 1);
    std::vector<std::vector<int>> leaving(static_cast<std::size_t>(ports));
    for (std::size_t t = 0; t < n; ++t) {
      leaving[static_cast<std::size_t>(rotations.trip(static_cast<int>(t)).from)].push_back(
          static_cast<int>(t));
    }
    std::vector<char> inPlay(n, 0);  // in a loop or among the uncut
    for (std::size_t t = 0; t < n; ++t) inPlay[t] = loopOf[t] >= 0;
    for (const int t : *uncut) inPlay[static_cast<std::size_t>(t)] = 1;
    std::size_t budget = kImproveBudget * n;
    for (const int f : std::vector<int>(*uncut)) {
      if (loopOf[static_cast<std::size_t>(f)] >= 0) continue;  // taken in since
      const std::vector<int> back = rotations.returnOf(f, leaving, inPlay);
      if (back.empty()) continue;
      // The loops the way back takes trips from, and those standing at the
      // airports of the way, with the uncut trips there: made again
      // together, with the trip and its way back as a loop, or from scratch.
      std::vector<int> loop{f};
      loop.insert(loop.end(), back.rbegin(), back.rend());
      std::set<int> airports;
      for (const int t : loop) airports.insert(rotations.trip(t).from);
      std::set<int> loopsHit;
      std::vector<int> subset(loop);
      for (const int t : back) {
        if (loopOf[static_cast<std::size_t>(t)] >= 0) loopsHit.insert(loopOf[static_cast<std::size_t>(t)]);
      }
      std::size_t planned = subset.size();
      for (const int l : loopsHit) planned += (*loops)[static_cast<std::size_t>(l)].size();
      for (const int port : airports) {
        for (const int t : leaving[static_cast<std::size_t>(port)]) {
          if (planned >= kImproveTrips) break;
          const int l = loopOf[static_cast<std::size_t>(t)];
          if (l >= 0) {
            if (loopsHit.insert(l).second) planned += (*loops)[static_cast<std::size_t>(l)].size();
          } else if (inPlay[static_cast<std::size_t>(t)] != 0) {
            subset.push_back(t);
            ++planned;
          }
        }
      }
      // A bound on the whole search: a few times the fleet's trips.
      if (planned > budget) break;
      budget -= planned;
      std::size_t before = 0;
      for (const int l : loopsHit) {
        before += (*loops)[static_cast<std::size_t>(l)].size();
        subset.insert(subset.end(), (*loops)[static_cast<std::size_t>(l)].begin(),
                      (*loops)[static_cast<std::size_t>(l)].end());
      }
      std::sort(subset.begin(), subset.end());
      subset.erase(std::unique(subset.begin(), subset.end()), subset.end());
      std::vector<int> sorted = loop, rest;
      std::sort(sorted.begin(), sorted.end());
      std::set_difference(subset.begin(), subset.end(), sorted.begin(), sorted.end(),
                          std::back_inserter(rest));
      std::vector<std::vector<int>> remade{loop}, fresh;
      // Each arrangement with trips left of its own: a trip one leaves out
      // may be in the other's loops.
      std::vector<int> left, leftFresh;
      if (!rest.empty())
        arrange(rotations, portCount, rotations.circulate(rest, kNightEverywhere), &remade, &left);
      arrange(rotations, portCount, rotations.circulate(subset, kNightEverywhere), &fresh, &leftFresh);
      auto covered = [](const std::vector<std::vector<int>>& made) {
        std::size_t n = 0;
        for (const std::vector<int>& l : made) n += l.size();
        return n;
      };
      if (covered(fresh) > covered(remade)) remade = std::move(fresh);
      const std::size_t after = covered(remade);
      if (after <= before) continue;
      for (const int l : loopsHit) {
        alive[static_cast<std::size_t>(l)] = 0;
        for (const int t : (*loops)[static_cast<std::size_t>(l)]) loopOf[static_cast<std::size_t>(t)] = -1;
      }
      for (std::vector<int>& loop : remade) {
        for (const int t : loop) loopOf[static_cast<std::size_t>(t)] = static_cast<int>(loops->size());
        loops->push_back(std::move(loop));
        alive.push_back(1);
      }
    }
    std::vector<std::vector<int>> kept;
    for (std::size_t l = 0; l < loops->size(); ++l) {
      if (alive[l] != 0) kept.push_back(std::move((*loops)[l]));
    }
    *loops = std::move(kept);
    std::vector<int> still;
    for (std::size_t t = 0; t < n; ++t) {
      if (inPlay[t] != 0 && loopOf[t] < 0) still.push_back(static_cast<int>(t));
    }
    *uncut = std::move(still);
  }

  // Loops for the trips of rotations that could not be cut, one airport
  // after another as the aircraft's base over the end of the day (the one
  // most of them leave from first): a circulation in which aircraft stand
  // over the end of the day there only makes loops of one day each. Trips
  // that stay in no loop are left in `uncut`.
  static void based(const Rotations& rotations, int ports, std::vector<int>* uncut,
                    std::vector<int>* successor, std::vector<std::vector<int>>* cycles) {
    std::set<int> remaining(uncut->begin(), uncut->end());
    std::vector<char> tried(static_cast<std::size_t>(ports), 0);
    bool madeAny = false;
    for (;;) {
      std::vector<int> departures(static_cast<std::size_t>(ports), 0);
      for (const int t : remaining) ++departures[static_cast<std::size_t>(rotations.trip(t).from)];
      int base = -1;
      for (int p = 0; p < ports; ++p) {
        if (tried[static_cast<std::size_t>(p)] == 0 && departures[static_cast<std::size_t>(p)] > 0 &&
            (base < 0 ||
             departures[static_cast<std::size_t>(p)] > departures[static_cast<std::size_t>(base)])) {
          base = p;
        }
      }
      if (base < 0) {
        // Another round while the last one made loops: each leaves the
        // others fewer trips to share.
        if (!madeAny) break;
        madeAny = false;
        std::fill(tried.begin(), tried.end(), 0);
        continue;
      }
      tried[static_cast<std::size_t>(base)] = 1;
      const std::vector<int> active(remaining.begin(), remaining.end());
      const std::vector<int> kept = rotations.circulate(active, base);
      if (kept.empty()) continue;
      for (const int t : kept) (*successor)[static_cast<std::size_t>(t)] = -1;
      rotations.connect(kept, successor);
      const std::size_t before = cycles->size();
      std::vector<std::vector<int>> left;
      for (std::vector<int>& rotation : rotations.cycles(kept, *successor, &left))
        rotations.split(rotations.peel(rotation, cycles), cycles, &left);
      for (const int t : kept) remaining.erase(t);
      for (const std::vector<int>& cycle : left) remaining.insert(cycle.begin(), cycle.end());
      madeAny = madeAny || cycles->size() > before;
    }
    uncut->assign(remaining.begin(), remaining.end());
  }

  // The loop of a cycle that passes the end of the day once, from its
  // first trip after midnight.
  static DailyLoop loopOf(std::vector<int>& cycle, const Rotations& rotations,
                          const ScheduledAircraft* model) {
    const std::size_t m = cycle.size();
    std::size_t first = 0;
    for (std::size_t i = 1; i < m; ++i) {
      if (rotations.trip(cycle[i]).leg.departure < rotations.trip(cycle[first]).leg.departure) first = i;
    }
    std::rotate(cycle.begin(), cycle.begin() + static_cast<std::ptrdiff_t>(first), cycle.end());
    DailyLoop loop;
    loop.aircraft = model;
    for (const int t : cycle) loop.legs.push_back(rotations.trip(t).leg);
    return loop;
  }

  // Gives each loop the registration of the timetable's aircraft whose
  // flights it flies most, each aircraft once; the others get one made
  // from the fleet's first.
  void name(const Fleet& fleet, const std::vector<Trip>& trips, const std::vector<std::string>& chains,
            const std::vector<std::vector<int>>& cycles, std::vector<DailyLoop>* loops) {
    struct Share {
      std::size_t loop;
      int chain;
      std::size_t flights;
    };
    std::vector<Share> shares;
    for (std::size_t l = 0; l < cycles.size(); ++l) {
      std::map<int, std::size_t> count;
      for (const int t : cycles[l]) ++count[trips[static_cast<std::size_t>(t)].chain];
      for (const auto& [chain, n] : count) shares.push_back({l, chain, n});
    }
    std::stable_sort(shares.begin(), shares.end(),
                     [](const Share& a, const Share& b) { return a.flights > b.flights; });
    std::unordered_map<std::string, std::vector<const ScheduledAircraft*>> free;
    for (const ScheduledAircraft* a : fleet.aircraft) {
      if (named_.count(a) == 0) free[a->chainKey].push_back(a);
    }
    for (const Share& share : shares) {
      DailyLoop& loop = (*loops)[share.loop];
      if (!loop.registration.empty()) continue;
      std::vector<const ScheduledAircraft*>& candidates = free[chains[static_cast<std::size_t>(share.chain)]];
      if (candidates.empty()) continue;
      // Of a key's aircraft, one based where the loop begins.
      auto pick = std::find_if(candidates.begin(), candidates.end(), [&](const ScheduledAircraft* a) {
        return !a->homePort.empty() && a->homePort == loop.legs.front().flight->from;
      });
      if (pick == candidates.end()) pick = candidates.begin();
      loop.aircraft = *pick;
      if ((*pick)->registrationFits) {
        loop.registration = (*pick)->registration;
      } else {
        loop.registration = madeRegistration(registrationBase(**pick));
        loop.registrationMade = true;
      }
      named_.insert(*pick);
      candidates.erase(pick);
    }
    for (DailyLoop& loop : *loops) {
      if (!loop.registration.empty()) continue;
      loop.registration = madeRegistration(registrationBase(*fleet.aircraft.front()));
      loop.registrationMade = true;
      ++out_->registrationsMade;
    }
  }

  // What made registrations start with: the printable ASCII of the
  // aircraft's registration (else of its key), so that a cut never splits
  // a character.
  static std::string registrationBase(const ScheduledAircraft& a) {
    for (const std::string* text : {&a.registration, &a.chainKey}) {
      std::string base;
      for (const char c : *text) {
        if (c > ' ' && c < 0x7f) base += c;
      }
      if (!base.empty()) return base;
    }
    return "AC";
  }

  // "HB-JVA" gives "HB-JVA-2", then "HB-JV-10" and on: unique, at most 8 characters.
  std::string madeRegistration(const std::string& base) {
    for (;;) {
      const std::string suffix = "-" + std::to_string(++madeCount_[base] + 1);
      const std::string name = base.substr(0, kRegistrationCharacters - suffix.size()) + suffix;
      if (registrations_.insert(name).second) return name;
    }
  }

  const Timetable& timetable_;
  const AirportResolver& airports_;
  std::vector<world::Diagnostic>* diagnostics_;
  DailyLoops* out_;
  std::unordered_set<std::string> registrations_;
  std::unordered_map<std::string, std::size_t> madeCount_;
  std::unordered_set<const ScheduledAircraft*> named_;  // each aircraft names one loop
};

}  // namespace

const char* leftOutReasonName(LeftOutReason reason) { return kReasonNames[static_cast<int>(reason)]; }

// 90000 gives "01:00 +1" and 3661 gives "01:01:01": the seconds appear only when they are not
// zero. Expects a value of zero or more.
std::string timeOfLine(std::int64_t seconds) {
  const std::int64_t day = seconds / kSecondsPerDay;
  const std::int64_t s = seconds % kSecondsPerDay;
  char text[32];
  if (s % 60 != 0) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60));
  }
  return std::string(text) + (day > 0 ? " +" + std::to_string(day) : "");
}

DailyLoops buildDailyLoops(const Timetable& timetable, const AirportResolver& airports,
                           std::optional<int> day, std::vector<world::Diagnostic>* diagnostics,
                           bool otherDays) {
  DailyLoops out;
  out.busiest = !day.has_value();
  out.day = day ? *day : busiestDay(timetable);
  LoopBuilder(timetable, airports, diagnostics, &out).build(out.day, otherDays);
  return out;
}

}  // namespace velmor::import
