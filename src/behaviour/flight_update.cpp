#include "behaviour/flight_update.h"

#include <cstring>

#include "behaviour/arrival_sequence.h"
#include "behaviour/departure_sequence.h"
#include "behaviour/flight_route.h"
#include "behaviour/ground_path.h"
#include "data/taxi_path_lookup.h"
#include "flight_model/flown_route.h"
#include "flights/schedule_clock.h"
#include "host_interface/host_services.h"

namespace velmor {
namespace {

constexpr const char* kGearDoorParts[] = {"gfront", "gleft", "gright"};
constexpr const char* kGearLegParts[] = {"gear_l", "gear_r", "gear_n"};
constexpr const char* kObjectParts[] = {"object1", "object2"};

void hideObjectParts(HostObjectRef* ref) {
  for (const char* part : kObjectParts) HostHidePart(ref, part);
}

// The flight's window, leg times and clock brought onto one time line that
// starts at the window start, for this frame only. A wrapped window runs from
// its start through the end of the period to its end one period later; no
// value exceeds two periods (two weeks), far from the 32-bit limit.
struct WindowTimes {
  std::uint32_t start;          // S
  std::uint32_t end;            // E
  std::uint32_t arrival;        // A
  std::uint32_t nextDeparture;  // N
  std::uint32_t clock;          // T
  bool ended;                   // the clock has passed the window's end
};

WindowTimes normaliseWindow(const ActiveFlight& flight, std::uint32_t now, std::uint32_t period) {
  WindowTimes w{flight.windowStart, flight.windowEnd, flight.legArrival, flight.nextDeparture, now, false};
  if (w.end < w.start) {
    // The end and the leg times earlier than the start lie one period on,
    // whichever side of the wrap the clock is. An arrival raised by one period
    // at placement is already there.
    w.end += period;
    if (w.arrival < w.start) w.arrival += period;
    if (w.nextDeparture < w.start) w.nextDeparture += period;
    // Past the wrap but inside the window, the clock is one period on as well.
    // Past the window's end it stays, so that s wraps far beyond e.
    if (now <= flight.windowEnd) w.clock += period;
    w.ended = now > flight.windowEnd && now < flight.windowStart;
    return w;
  }
  if (w.arrival > period) w.arrival -= period;
  w.ended = now > w.end;
  return w;
}

// The clock and the flight's times in seconds since its window start,
// wrapping like the schedule times.
struct WindowSeconds {
  std::uint32_t s;     // now
  std::uint32_t a;     // the leg's arrival
  std::uint32_t e;     // the window's end
  std::uint32_t n;     // the next departure
  bool arrivesInside;  // the leg arrives strictly inside the window
  bool ended;          // the clock has passed the window's end
  std::uint32_t now;   // the clock in the flight's period, as read this frame
};

WindowSeconds windowSeconds(const ActiveFlight& flight) {
  const std::uint32_t now = timeInPeriod(flight);
  const std::uint32_t period = static_cast<std::uint32_t>(flight.periodHours) * 3600u;
  const WindowTimes w = normaliseWindow(flight, now, period);
  return WindowSeconds{w.clock - w.start,
                       w.arrival - w.start,
                       w.end - w.start,
                       w.nextDeparture - w.start,
                       w.start < w.arrival && w.arrival < w.end,
                       w.ended,
                       now};
}

// The armed and running flags one event leaves, in the order of the records.
void setPhaseFlags(ActiveFlight& flight, std::uint8_t arrivalArmed, std::uint8_t advanceArmed,
                   std::uint8_t departureArmed) {
  flight.arrivalArmed = arrivalArmed;
  flight.advanceArmed = advanceArmed;
  flight.departureArmed = departureArmed;
  flight.arrivalRunning = 0;
  flight.departureRunning = 0;
}

void beginArrival(const FlightUpdateContext& context, ActiveFlight& flight, GroundSequenceState& state,
                  std::uint32_t secondsAtStart) {
  flight.gearUp = 0;
  flight.needsPush = 0;
  flight.standing = 0;
  setPhaseFlags(flight, 0, 1, 1);
  state.secondsAtStart = secondsAtStart;
  state.pathNumber = flight.legNumber;
  state.sequenceKind = kArrivalSequence;
  state.flownPattern = flight.profile == FlightProfile::kFlown ? 1 : 0;
  startGroundSequence(context, flight, state);
}

void beginDeparture(const FlightUpdateContext& context, ActiveFlight& flight, GroundSequenceState& state,
                    std::uint32_t secondsAtStart) {
  flight.needsPush = 0;
  setPhaseFlags(flight, 1, 1, 0);
  // The flown profile's climb-out levels off at the next leg's cruise
  // altitude and turns toward the next leg's destination.
  if (flight.profile == FlightProfile::kFlown) {
    state.climbCeiling = static_cast<double>(static_cast<std::int32_t>(flight.nextAltitude) * 100);
    const AirportIndex& index = context.database.airportIndex;
    if (index.records != nullptr && index.count > 0) {
      const AirportLookup next = findAirport(flight.nextArrivalIcao, index.records, index.count);
      if (next.status == kAirportFound) {
        state.climbTarget = airportPoint(*next.airport);
        state.climbTurns = 1;
      }
    }
  }
  state.secondsAtStart = secondsAtStart;
  state.pathNumber = flight.legNumber;
  state.sequenceKind = kDepartureSequence;
  startGroundSequence(context, flight, state);
}

// On to the next leg. The leg times stay: the next rebuild resolves the new leg.
void advanceLeg(const FlightUpdateContext& context, ActiveFlight& flight) {
  std::memcpy(flight.departureIcao, flight.arrivalIcao, sizeof flight.departureIcao);
  std::memcpy(flight.arrivalIcao, flight.nextArrivalIcao, sizeof flight.arrivalIcao);
  // New airports missing from the index leave the present route in place.
  const bool routed = computeRoute(flight, context.database.airportIndex);
  flight.needsPush = 1;
  flight.standing = 0;
  setPhaseFlags(flight, 1, 0, 1);
  if (flight.profile == FlightProfile::kFlown && routed) {
    // The climb-out hands over where the aircraft is: only its course, pitch
    // and speed change.
    planFlownLeg(flight, &context.database.taxiPathLookup, flight.nextDeparture, flight.nextArrival,
                 flight.nextAltitude, flight.legNumber,
                 static_cast<std::uint16_t>(flight.nextLegNumber & 0xFFFFu));
    followFlownLeg(flight, timeInPeriod(flight));
    flight.needsPush = 0;
  }
}

// En route in the flown profile: on its current leg before the arrival, or
// on the next one after the advance.
bool flyingFlownLeg(const ActiveFlight& flight) {
  return flight.profile == FlightProfile::kFlown && flight.arrivalArmed != 0 && flight.departureArmed != 0;
}

// The flown climb-out, once the departure sequence has given it: the turn
// toward the next destination is flown from the clock (the host cannot
// turn by itself), and it levels off at its ceiling.
void followFlownClimbOut(ActiveFlight& flight, GroundSequenceState& state, const WindowSeconds& w) {
  if (flight.profile != FlightProfile::kFlown || flight.departureArmed != 0 || flight.departureRunning != 0 ||
      state.taxiPath == nullptr || state.taxiPath->nodes == nullptr || !(state.climbCeiling > 0.0)) {
    return;
  }
  if (state.climbLevelled != 0 && (state.climbTurns == 0 || state.climbTurnDone != 0)) return;
  const double tau = static_cast<double>(w.s - w.n) - state.accumulatedTime;
  if (!(tau >= 0.0)) return;
  const double climbRate =
      state.pathLetter == 'D' ? kClimbRateUpperFeetPerSecond : kClimbRateLowerFeetPerSecond;
  const bool level = tau >= climbOutLevelOffSeconds(state.baseAltitude, climbRate, state.climbCeiling);
  const double pitch = climbOutPitch(state.baseAltitude, tau, climbRate, state.climbCeiling,
                                     state.pathLetter == 'D' ? kClimbPitchUpper : kClimbPitchLower);
  // At the level-off, and in the second before it (the pitch that ends there).
  bool changed = (level && state.climbLevelled == 0) || (!level && pitch != state.orientation.pitch);
  state.climbLevelled = level ? 1 : 0;
  if (state.climbTurns != 0 && state.climbTurnDone == 0 && tau > kClimbOutStraightSeconds) {
    const TaxiPathNode* last = state.taxiPath->nodes;
    while (last->next != nullptr) last = last->next;
    const HostPosition pathEnd{state.climbOrigin.latitude, state.climbOrigin.longitude, state.baseAltitude};
    const ClimbOutFix fix = flownClimbOut(pathEnd, last->heading, state.climbTarget, tau, &offsetGround);
    state.orientation.heading = fix.heading;
    if (fix.turning) {
      // On the arc: the position as well, or the host's chords drift off it.
      HostPosition position = fix.position;
      position.altitude = climbOutAltitude(state.baseAltitude, tau, climbRate, state.climbCeiling);
      state.orientation.pitch = pitch;
      HostSetPosition(flight.hostRef, &position);
      HostSetOrientation(flight.hostRef, &state.orientation);
      return;
    }
    state.climbTurnDone = 1;
    changed = true;
  }
  if (!changed) return;
  state.orientation.pitch = pitch;
  HostSetOrientation(flight.hostRef, &state.orientation);
}

// Starts and advances by the clock; true when the window is over.
bool followSchedule(const FlightUpdateContext& context, ActiveFlight& flight, GroundSequenceState& state,
                    const WindowSeconds& w) {
  if (!w.arrivesInside) {
    // Flying through: the leg does not arrive inside the window.
    hideObjectParts(flight.hostRef);
    if (flyingFlownLeg(flight) && !w.ended) followFlownLeg(flight, w.now);
    return w.ended;
  }
  const bool over = w.s > w.e;
  if (over) {
    // Window over: stop here, the next frame's rebuild removes the object.
    const float stopped = 0.0f;
    HostSetSpeed(flight.hostRef, &stopped);
  }
  // Where the leg outlasts its flight, the aircraft reaches its arrival
  // airport before its pattern starts: it stops there, as placement puts it.
  if (!over && w.s < w.a && flight.arrivalArmed != 0 && reachesArrivalAirport(flight, w.now)) {
    computeEnRoutePosition(flight);
    repositionHostObject(flight);
  }
  // The three ranges of s do not overlap: at most one of these per frame.
  if (w.s >= w.a && w.s < w.n && flight.arrivalArmed != 0) beginArrival(context, flight, state, w.s - w.a);
  if (w.s >= w.n + kDeparturePhaseSeconds && w.s < w.e && flight.advanceArmed != 0)
    advanceLeg(context, flight);
  if (w.s >= w.n && w.s < w.n + kDeparturePhaseSeconds && flight.departureArmed != 0) {
    beginDeparture(context, flight, state, w.s - w.n);
  }
  if (!over && flyingFlownLeg(flight) && flight.needsPush == 0) followFlownLeg(flight, w.now);
  if (!over) followFlownClimbOut(flight, state, w);
  return over;
}

void showParts(const ActiveFlight& flight, const GroundSequenceState& state) {
  HostObjectRef* ref = flight.hostRef;
  if (flight.gearUp != 0) {
    for (const char* part : kGearDoorParts) HostHidePart(ref, part);
  } else {
    for (const char* part : kGearDoorParts) HostShowPart(ref, part);
    for (const char* part : kGearLegParts) HostShowPart(ref, part);
  }
  if (state.groundSpeed != 0.0f) hideObjectParts(ref);
}

void stepSequences(ActiveFlight& flight, GroundSequenceState& state, const WindowSeconds& w) {
  if (flight.arrivalRunning != 0 && state.nodeKind == 0) {
    state.secondsElapsed = w.s - w.a;
    flight.gearUp = 0;
    if (stepArrival(state, flight.hostRef, state.secondsElapsed) == SequenceStep::kDone)
      flight.arrivalRunning = 0;
  }
  if (flight.departureRunning != 0) {
    state.secondsElapsed = w.s - w.n;
    flight.gearUp = 0;
    if (stepDeparture(state, flight.hostRef, state.secondsElapsed) == SequenceStep::kDone) {
      flight.departureRunning = 0;
    }
  }
}

// The elevation (feet, less 16.5) of the airport the flight stands at, its
// current leg's arrival airport. The elevation fields hold it only as the
// last placement left them: the arrival elevation for a flight placed on its
// leg, the departure elevation for one placed past its arrival. A short
// turnaround without a rebuild in between, or a frame that skips the
// arrival's first second, would otherwise put the flight on the ground of the
// airport it came from. The fields are the fallback for an airport missing
// from the index.
float groundElevation(const FlightUpdateContext& context, const ActiveFlight& flight, double fallbackFeet) {
  const AirportIndex& index = context.database.airportIndex;
  if (index.records != nullptr && index.count > 0) {
    const AirportLookup found = findAirport(flight.arrivalIcao, index.records, index.count);
    if (found.status == kAirportFound) {
      return static_cast<float>(elevationFeet(*found.airport));
    }
  }
  return static_cast<float>(fallbackFeet);
}

}  // namespace

std::int32_t updateFlights(const FlightUpdateContext& context) {
  // The states are reset with the table; without them there is nothing to drive.
  if (context.sequences == nullptr) return 0;
  std::int32_t rebuildsWanted = 0;
  for (std::int32_t index = 0; index < context.flights.count; ++index) {
    ActiveFlight& flight = context.flights[index];
    if (flight.hostHandle == nullptr) continue;
    GroundSequenceState& state = context.sequences[index];
    const WindowSeconds w = windowSeconds(flight);
    if (followSchedule(context, flight, state, w)) ++rebuildsWanted;
    if (flight.needsPush != 0) pushToHost(flight);
    showParts(flight, state);
    stepSequences(flight, state, w);
  }
  return rebuildsWanted;
}

void startGroundSequence(const FlightUpdateContext& context, ActiveFlight& flight,
                         GroundSequenceState& state) {
  HostPosition position{0.0, 0.0, 0.0};
  HostGetPosition(flight.hostRef, &position);
  // The sequences take the first matching path of the list: the lookup
  // finds it without a walk, and the list handed on starts there (or is
  // empty), so their own walk stops at its first path.
  const TaxiPathLookup& paths = context.database.taxiPathLookup;
  if (state.sequenceKind == kArrivalSequence) {
    const float baseAltitude = groundElevation(
        context, flight, state.secondsAtStart != 0 ? flight.departureElevation : flight.arrivalElevation);
    const TaxiPath* taxiPaths = paths.first(flight.arrivalIcao, state.pathNumber, GroundPathKind::kArrival);
    flight.arrivalRunning =
        startArrival(state, flight.hostRef, taxiPaths, flight.arrivalIcao, &position, baseAltitude);
  } else if (state.sequenceKind == kDepartureSequence) {
    // The departure leaves from the current leg's arrival airport.
    const float baseAltitude = groundElevation(context, flight, flight.departureElevation);
    const TaxiPath* taxiPaths = paths.first(flight.arrivalIcao, state.pathNumber, GroundPathKind::kDeparture);
    flight.departureRunning =
        startDeparture(state, flight.hostRef, taxiPaths, flight.arrivalIcao, &position, baseAltitude);
  }
}

}  // namespace velmor
