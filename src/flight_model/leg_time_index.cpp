#include "flight_model/leg_time_index.h"

#include <algorithm>

#include "flight_model/schedule_line.h"
#include "os/heap.h"

namespace velmor {
namespace {

// 8 bytes: a plan of millions of legs needs two per leg while it is indexed.
struct Event {
  std::uint32_t time;
  std::uint32_t leg : 31;
  std::uint32_t starts : 1;
};

// Working memory, kept from one plan to the next and grown when a plan
// needs more.
template <typename T>
bool reserve(T*& items, std::size_t& capacity, std::size_t count) {
  if (count <= capacity) return true;
  if (count > static_cast<std::size_t>(-1) / sizeof(T)) return false;
  void* grown = tryReallocateZeroed(items, count * sizeof(T));
  if (grown == nullptr) return false;
  items = static_cast<T*>(grown);
  capacity = count;
  return true;
}

bool departsFromLast(const FlightPlanRecord& plan, std::uint32_t i) {
  return i == 0 || plan.legs[i - 1].destinationIcao[0] == '\0';
}

// Legs in order: the last one departing before q, if it has not arrived.
LegInFlight lookUpInOrder(const FlightPlanRecord& plan, std::uint32_t q) {
  const FlightLeg* begin = plan.legs;
  const FlightLeg* end = begin + plan.legCount;
  const FlightLeg* after = std::upper_bound(
      begin, end, q, [](std::uint32_t t, const FlightLeg& leg) { return t <= leg.departureTime; });
  if (after == begin) return LegInFlight{kNoLegInFlight, false};
  const FlightLeg& leg = *(after - 1);
  std::uint64_t arrival = leg.arrivalTime;
  if (arrival < leg.departureTime) arrival += periodSecondsOfCode(plan.periodCode);
  if (q >= arrival) return LegInFlight{kNoLegInFlight, false};
  const auto i = static_cast<std::uint32_t>(after - 1 - begin);
  return LegInFlight{i, departsFromLast(plan, i)};
}

LegInFlight lookUp(const FlightPlanRecord& plan, std::uint32_t q) {
  if (plan.legsInOrder != 0) return lookUpInOrder(plan, q);
  const LegTimeSegment* begin = plan.legTimes;
  const LegTimeSegment* end = begin + plan.legTimeCount;
  const LegTimeSegment* after =
      std::upper_bound(begin, end, q, [](std::uint32_t t, const LegTimeSegment& s) { return t < s.from; });
  if (after == begin) return LegInFlight{kNoLegInFlight, false};
  const LegTimeSegment& segment = *(after - 1);
  return LegInFlight{segment.leg, segment.departsFromLast != 0};
}

}  // namespace

struct LegTimeIndexer::Scratch {
  Event* events = nullptr;
  std::size_t eventCapacity = 0;
  std::uint32_t* open = nullptr;  // heap of the legs in flight, largest index on top
  std::size_t openCapacity = 0;
  std::uint8_t* departsFromLast = nullptr;
  std::size_t departsCapacity = 0;
  std::uint8_t* closed = nullptr;
  std::size_t closedCapacity = 0;
  // The segments as they are found; the plan keeps a copy of just as many.
  LegTimeSegment* segments = nullptr;
  std::size_t segmentCapacity = 0;
};

LegTimeIndexer::LegTimeIndexer() : scratch_(nullptr) {}

LegTimeIndexer::~LegTimeIndexer() {
  if (scratch_ == nullptr) return;
  releaseBlock(scratch_->events);
  releaseBlock(scratch_->open);
  releaseBlock(scratch_->departsFromLast);
  releaseBlock(scratch_->closed);
  releaseBlock(scratch_->segments);
  releaseBlock(scratch_);
}

bool LegTimeIndexer::build(FlightPlanRecord& plan, RecordArena& storage) {
  plan.legTimes = nullptr;
  plan.legTimeCount = 0;
  plan.legsInOrder = 0;
  const std::uint32_t n = plan.legCount;
  if (n == 0) return true;
  const std::uint32_t period = periodSecondsOfCode(plan.periodCode);

  // Most plans need no index: laid on the line, no departure moves, so the
  // legs follow each other without overlapping and a search of the legs
  // themselves answers. That holds no memory beyond the legs.
  bool inOrder = true;
  std::int64_t arrivalBefore = 0;
  for (std::uint32_t i = 0; i < n && inOrder; ++i) {
    const FlightLeg& leg = plan.legs[i];
    const LegOnLine onLine = layLegOnLine(leg.departureTime, leg.arrivalTime, arrivalBefore, period);
    // Without a period nothing is moved: the times themselves must follow.
    inOrder = onLine.departure == leg.departureTime && onLine.departure >= arrivalBefore &&
              onLine.arrival >= onLine.departure;
    arrivalBefore = onLine.arrival;
  }
  if (inOrder) {
    plan.legsInOrder = 1;
    return true;
  }

  if (scratch_ == nullptr) {
    scratch_ = static_cast<Scratch*>(tryAllocateZeroed(sizeof(Scratch)));
    if (scratch_ == nullptr) return false;
  }
  Scratch& w = *scratch_;
  if (!reserve(w.events, w.eventCapacity, std::size_t{2} * n) || !reserve(w.open, w.openCapacity, n) ||
      !reserve(w.departsFromLast, w.departsCapacity, n) || !reserve(w.closed, w.closedCapacity, n)) {
    return false;
  }

  std::size_t eventCount = 0;
  std::int64_t previousArrival = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const FlightLeg& leg = plan.legs[i];
    const LegOnLine onLine = layLegOnLine(leg.departureTime, leg.arrivalTime, previousArrival, period);
    previousArrival = onLine.arrival;
    // Below three periods (three weeks), far from the 32-bit limit.
    const auto d = static_cast<std::uint32_t>(onLine.departure);
    const auto a = static_cast<std::uint32_t>(onLine.arrival);
    w.departsFromLast[i] = departsFromLast(plan, i);
    // In flight for d < q < a: from d + 1 up to (not including) a.
    if (d + 1 < a) {
      w.events[eventCount++] = Event{d + 1, i, 1};
      w.events[eventCount++] = Event{a, i, 0};
    }
  }
  if (eventCount == 0) return true;
  std::sort(w.events, w.events + eventCount, [](const Event& x, const Event& y) { return x.time < y.time; });

  // At most one segment per distinct event time: far fewer than the events
  // when many legs share their times.
  if (!reserve(w.segments, w.segmentCapacity, eventCount)) return false;
  LegTimeSegment* segments = w.segments;
  std::size_t segmentCount = 0;
  std::size_t openCount = 0;
  std::uint32_t openDepartingFromLast = 0;
  for (std::size_t e = 0; e < eventCount;) {
    const std::uint32_t time = w.events[e].time;
    for (; e < eventCount && w.events[e].time == time; ++e) {
      const Event& event = w.events[e];
      if (event.starts != 0) {
        w.open[openCount++] = event.leg;
        std::push_heap(w.open, w.open + openCount);
        w.closed[event.leg] = 0;
        openDepartingFromLast += w.departsFromLast[event.leg];
      } else {
        w.closed[event.leg] = 1;  // taken off the heap when it reaches the top
        openDepartingFromLast -= w.departsFromLast[event.leg];
      }
    }
    while (openCount > 0 && w.closed[w.open[0]] != 0) {
      std::pop_heap(w.open, w.open + openCount);
      --openCount;
    }
    LegTimeSegment segment{time, openCount > 0 ? w.open[0] : kNoLegInFlight, openDepartingFromLast > 0};
    if (segmentCount > 0 && segments[segmentCount - 1].leg == segment.leg &&
        segments[segmentCount - 1].departsFromLast == segment.departsFromLast) {
      continue;  // the same answer as the segment before
    }
    segments[segmentCount++] = segment;
  }
  auto* kept = storage.makeArrayForOverwrite<LegTimeSegment>(segmentCount);
  if (kept == nullptr) return false;
  std::copy(segments, segments + segmentCount, kept);
  plan.legTimes = kept;
  plan.legTimeCount = static_cast<std::uint32_t>(segmentCount);
  return true;
}

LegInFlight legInFlight(const FlightPlanRecord& plan, std::uint32_t s) {
  const LegInFlight atS = lookUp(plan, s);
  const LegInFlight later = lookUp(plan, s + periodSecondsOfCode(plan.periodCode));
  LegInFlight found = atS;
  if (later.leg != kNoLegInFlight && (found.leg == kNoLegInFlight || later.leg > found.leg))
    found.leg = later.leg;
  found.departsFromLast = atS.departsFromLast || later.departsFromLast;
  return found;
}

}  // namespace velmor
