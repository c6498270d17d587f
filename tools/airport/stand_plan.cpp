/*
 * Spreads stays over stands by greedily colouring a graph whose edges join stays that overlap in
 * time. stayOf turns a time span and its period into arcs on the 86400-second day, and both the
 * overlap test and the occupancy counts work on those arcs. planStands orders the stays from the
 * least occupied time, colours them, then folds colours beyond the stand limit back.
 */
#include "stand_plan.h"

#include <algorithm>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/sequential_vertex_coloring.hpp>
#include <cmath>
#include <map>
#include <numeric>

namespace velmor::airport {
namespace {

double onDay(double seconds) {
  // fmod keeps the sign of its argument, so a negative difference is moved up a day: -81000
  // becomes 5400.
  const double t = std::fmod(seconds, kDaySeconds);
  return t < 0.0 ? t + kDaySeconds : t;
}

bool arcsOverlap(const StandStay::Arc& a, const StandStay::Arc& b) {
  // On the circle: either starts inside the other.
  const double aLength = a.end - a.start;
  const double bLength = b.end - b.start;
  // Ends are exclusive, so a stay may start the second another ends. With a from 82800 to 90000
  // and b from 1800 to 5400, b starts 5400 seconds after a, within its 7200, so they overlap.
  return onDay(b.start - a.start) < aLength || onDay(a.start - b.start) < bLength;
}

}  // namespace

StandStay stayOf(double start, double end, double periodSeconds) {
  StandStay stay;
  const double length = std::min(end - start, kDaySeconds);
  // The negated test also catches a NaN period; with zero or a negative one the loop below would
  // never reach the end of the day.
  if (!(periodSeconds > 0.0) || periodSeconds >= kDaySeconds) {
    stay.arcs.push_back({onDay(start), onDay(start) + length});
    return stay;
  }
  for (double offset = 0.0; offset < kDaySeconds; offset += periodSeconds) {
    const double s = onDay(start + offset);
    // The cap keeps an arc out of the next repetition: a 10-hour stay repeating every 8 hours
    // gives three 8-hour arcs.
    stay.arcs.push_back({s, s + std::min(length, periodSeconds)});
  }
  return stay;
}

bool staysOverlap(const StandStay& a, const StandStay& b) {
  for (const StandStay::Arc& x : a.arcs) {
    for (const StandStay::Arc& y : b.arcs) {
      if (arcsOverlap(x, y)) return true;
    }
  }
  return false;
}

std::size_t mostAtOnce(const std::vector<StandStay>& stays) {
  // +1 at each start, -1 at each end, over two days so that arcs past
  // midnight are counted on the second.
  std::map<double, int> changes;
  for (const StandStay& stay : stays) {
    for (const StandStay::Arc& arc : stay.arcs) {
      for (const double day : {0.0, kDaySeconds}) {
        changes[arc.start + day] += 1;
        changes[arc.end + day] -= 1;
      }
    }
  }
  int now = 0;
  int most = 0;
  for (const auto& [t, change] : changes) {
    now += change;
    if (t >= kDaySeconds) most = std::max(most, now);
  }
  return static_cast<std::size_t>(std::max(most, 0));
}

StandPlan planStands(const std::vector<StandStay>& stays, std::size_t stands) {
  StandPlan plan;
  plan.standOfStay.assign(stays.size(), 0);
  if (stays.empty()) return plan;

  // The quietest second: the start of the day's longest gap between one
  // stay's end and the next start, found on the occupancy count.
  std::map<double, int> changes;
  for (const StandStay& stay : stays) {
    for (const StandStay::Arc& arc : stay.arcs) {
      changes[arc.start] += 1;
      changes[arc.end] -= 1;
      changes[arc.start + kDaySeconds] += 1;
      changes[arc.end + kDaySeconds] -= 1;
    }
  }
  double quietest = 0.0;
  int least = 1 << 30;
  int now = 0;
  for (const auto& [t, change] : changes) {
    now += change;
    // Only the second day is searched, as its count includes arcs carried over midnight; the
    // strict comparison keeps the earliest of equal lows.
    if (t >= kDaySeconds && t < 2.0 * kDaySeconds && now < least) {
      least = now;
      quietest = t - kDaySeconds;
    }
  }

  using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
  Graph graph(stays.size());
  for (std::size_t a = 0; a < stays.size(); ++a) {
    for (std::size_t b = a + 1; b < stays.size(); ++b) {
      if (staysOverlap(stays[a], stays[b])) boost::add_edge(a, b, graph);
    }
  }
  // In the order the stays begin after the quietest second: on a line
  // this order needs no more stands than the most at once.
  std::vector<std::size_t> order(stays.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto firstStart = [&](std::size_t i) {
    double first = kDaySeconds;
    // Measured forward from the quietest time: if that is 10800, a start at 3600 counts as 79200
    // and sorts late.
    for (const StandStay::Arc& arc : stays[i].arcs) first = std::min(first, onDay(arc.start - quietest));
    return first;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return firstStart(a) < firstStart(b); });
  std::vector<std::size_t> colour(stays.size());
  const auto index = boost::get(boost::vertex_index, graph);
  const auto colourMap = boost::make_iterator_property_map(colour.begin(), index);
  std::vector<Graph::vertex_descriptor> ordered(order.begin(), order.end());
  const auto orderMap = boost::make_iterator_property_map(ordered.begin(), boost::identity_property_map());
  plan.coloursNeeded = boost::sequential_vertex_coloring(graph, orderMap, colourMap);
  for (std::size_t i = 0; i < stays.size(); ++i) {
    std::size_t c = colour[i];
    if (stands != 0 && c >= stands) {
      // With 5 stands, colour 7 goes to stand 2 and counts as shared; coloursNeeded keeps the
      // uncapped number.
      c %= stands;
      ++plan.shared;
    }
    plan.standOfStay[i] = c;
  }
  return plan;
}

}  // namespace velmor::airport
