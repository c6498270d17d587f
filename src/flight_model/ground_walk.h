#pragma once
// Walking a taxi path: where an aircraft is e seconds into a path whose
// nodes it drives one after the other, each at the speed a rule gives it,
// and how long the nodes take. Arrivals and departures differ only in the
// rule. Nodes are anything with kind, heading, length and end point fields:
// the plug-in's linked records (through LinkedNodes) or the world tools'
// arrays.
#include <cmath>
#include <cstdint>

#include "data/taxi_path_records.h"
#include "flight_model/flight_constants.h"
#include "flight_model/ground_offset.h"
#include "host_interface/host_types.h"

namespace velmor {

// Feet per second for the node at `index` of kind `kind`.
using NodeSpeedRule = float (*)(std::uint32_t index, std::uint16_t kind);

// Roll-out on the first node of an arrival path, taxi-in on every later one.
float arrivalNodeSpeed(std::uint32_t index, std::uint16_t kind);
// A departure path's node by its kind: 40 ft/s fast taxi, the take-off roll
// at 100 knots, 15 ft/s for every other kind.
float departureNodeSpeed(std::uint32_t index, std::uint16_t kind);

constexpr std::uint16_t kHoldingNodeKind = 1;

// The nodes of a plug-in taxi path as a range.
class LinkedNodes {
 public:
  class Iterator {
   public:
    explicit Iterator(const TaxiPathNode* node) : node_(node) {}
    const TaxiPathNode& operator*() const { return *node_; }
    Iterator& operator++() {
      node_ = node_->next;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return node_ != other.node_; }

   private:
    const TaxiPathNode* node_;
  };
  explicit LinkedNodes(const TaxiPathNode* first) : first_(first) {}
  Iterator begin() const { return Iterator(first_); }
  Iterator end() const { return Iterator(nullptr); }

 private:
  const TaxiPathNode* first_;
};

struct GroundWalk {
  HostPosition position;      // the altitude of the walk's start is kept
  double heading;             // of the node reached; unchanged from 0 when there is none
  std::int32_t segmentIndex;  // node reached, -1 for a path without nodes
  std::uint16_t kind;         // the kind of the node reached
  bool passedHoldingNode;     // a node of kind 1 was reached or passed
  bool onPath;                // false when e lies past the last node
};

// Where the walk from `start` (the path's origin) is at `e`, the walk's
// first node beginning at `startTime`. Past the last node the walk stands
// at its end.
template <typename Nodes>
GroundWalk walkGroundPath(const HostPosition& start, const Nodes& nodes, double e, double startTime,
                          NodeSpeedRule speed, GroundOffset offset) {
  GroundWalk walk{start, 0.0, -1, 0, false, false};
  double t = startTime;  // path time at the start of the node, seconds
  std::uint32_t index = 0;
  // Only the node the walk stops on is offset: a node passed whole leaves
  // the walk at its end point whatever the offset gave, so a path of any
  // length costs one offset (one host call in the plug-in).
  for (const auto& node : nodes) {
    const double v = speed(index, node.kind);
    const double nodeStart = t;
    walk.heading = node.heading;
    walk.kind = node.kind;
    t += node.length / v;
    if (node.kind == kHoldingNodeKind) walk.passedHoldingNode = true;
    ++walk.segmentIndex;
    ++index;
    if (e < t) {
      const double d = v * (e - nodeStart);
      walk.position = offset(walk.position, d * std::sin(node.heading), d * std::cos(node.heading));
      walk.onPath = true;
      return walk;
    }
    walk.position.latitude = node.endLatitude;
    walk.position.longitude = node.endLongitude;
  }
  return walk;
}

// `startTime` plus the time of the first `count` nodes (all of them when
// there are fewer), summed in path order.
template <typename Nodes>
double pathTime(const Nodes& nodes, double startTime, std::uint32_t count, NodeSpeedRule speed) {
  double total = startTime;
  std::uint32_t index = 0;
  for (const auto& node : nodes) {
    if (index >= count) break;
    total += node.length / speed(index, node.kind);
    ++index;
  }
  return total;
}

// The climb-out straight ahead from the end of the departure path on its
// last node's heading, `seconds` after the aircraft left it.
HostPosition climbOutPoint(const HostPosition& pathEnd, double heading, double seconds, GroundOffset offset);

}  // namespace velmor
