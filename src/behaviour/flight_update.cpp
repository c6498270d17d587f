#include "behaviour/flight_update.h"

#include <cstring>

#include "behaviour/arrival_sequence.h"
#include "behaviour/departure_sequence.h"
#include "behaviour/flight_route.h"
#include "flights/schedule_clock.h"
#include "host_interface/host_services.h"

namespace velmor {
namespace {

// Moving lastRebuildTime back by this much makes the next frame rebuild.
constexpr std::int32_t kForceRebuildSeconds = 900;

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

}  // namespace

void updateFlights(FlightUpdateContext& context) {
  ActiveFlightTable& flights = context.flights;
  // The states are reset with the table; without them there is nothing to drive.
  if (context.sequences == nullptr) return;
  for (std::int32_t index = 0; index < flights.count; ++index) {
    ActiveFlight& flight = flights[index];
    if (flight.hostHandle == nullptr) continue;
    GroundSequenceState& state = context.sequences[index];
    HostObjectRef* ref = flight.hostRef;

    const std::uint32_t now = timeInPeriod(flight);
    const std::uint32_t period = static_cast<std::uint32_t>(flight.periodHours) * 3600u;
    const WindowTimes w = normaliseWindow(flight, now, period);
    // Window-relative seconds, wrapping like the schedule times.
    const std::uint32_t s = w.clock - w.start;
    const std::uint32_t a = w.arrival - w.start;
    const std::uint32_t e = w.end - w.start;
    const std::uint32_t n = w.nextDeparture - w.start;

    if (w.start < w.arrival && w.arrival < w.end) {
      if (s > e) {
        // Window over: stop here, the next frame's rebuild removes the object.
        const float stopped = 0.0f;
        HostSetSpeed(ref, &stopped);
        context.lastRebuildTime -= kForceRebuildSeconds;
      }
      if (s >= a && s < n && flight.arrivalArmed != 0) {
        flight.gearUp = 0;
        flight.needsPush = 0;
        flight.arrivalArmed = 0;
        flight.advanceArmed = 1;
        flight.departureArmed = 1;
        flight.arrivalRunning = 0;
        flight.departureRunning = 0;
        state.secondsAtStart = s - a;
        state.pathNumber = flight.legNumber;
        state.sequenceKind = kArrivalSequence;
        startGroundSequence(context, index);
      }
      if (s >= n + kDeparturePhaseSeconds && s < e && flight.advanceArmed != 0) {
        // On to the next leg. The leg times stay: the next rebuild resolves the new leg.
        std::memcpy(flight.departureIcao, flight.arrivalIcao, sizeof flight.departureIcao);
        std::memcpy(flight.arrivalIcao, flight.nextArrivalIcao, sizeof flight.arrivalIcao);
        // New airports missing from the index leave the present route in place.
        computeRoute(flight, context.database.airportIndex);
        flight.needsPush = 1;
        flight.arrivalArmed = 1;
        flight.advanceArmed = 0;
        flight.departureArmed = 1;
        flight.arrivalRunning = 0;
        flight.departureRunning = 0;
      }
      if (s >= n && s < n + kDeparturePhaseSeconds && flight.departureArmed != 0) {
        flight.needsPush = 0;
        flight.arrivalArmed = 1;
        flight.advanceArmed = 1;
        flight.departureArmed = 0;
        flight.arrivalRunning = 0;
        flight.departureRunning = 0;
        state.secondsAtStart = s - n;
        state.pathNumber = flight.legNumber;
        state.sequenceKind = kDepartureSequence;
        startGroundSequence(context, index);
      }
    } else {
      // Flying through: the leg does not arrive inside the window.
      hideObjectParts(ref);
      if (w.ended) context.lastRebuildTime -= kForceRebuildSeconds;
    }

    if (flight.needsPush != 0) pushToHost(flight);
    if (flight.gearUp != 0) {
      for (const char* part : kGearDoorParts) HostHidePart(ref, part);
    } else {
      for (const char* part : kGearDoorParts) HostShowPart(ref, part);
      for (const char* part : kGearLegParts) HostShowPart(ref, part);
    }
    if (state.groundSpeed != 0.0f) hideObjectParts(ref);

    if (flight.arrivalRunning != 0 && state.nodeKind == 0) {
      state.secondsElapsed = s - a;
      flight.gearUp = 0;
      stepArrival(state, flights, index, ref, state.secondsElapsed);
    }
    if (flight.departureRunning != 0) {
      state.secondsElapsed = s - n;
      flight.gearUp = 0;
      stepDeparture(state, flights, index, ref, state.secondsElapsed);
    }
  }
}

namespace {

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

void startGroundSequence(FlightUpdateContext& context, std::int32_t flightIndex) {
  ActiveFlight& flight = context.flights[flightIndex];
  GroundSequenceState& state = context.sequences[flightIndex];
  HostPosition position{0.0, 0.0, 0.0};
  HostGetPosition(flight.hostRef, &position);
  const TaxiPath* taxiPaths = context.database.taxiPaths;
  if (state.sequenceKind == kArrivalSequence) {
    const float baseAltitude = groundElevation(
        context, flight, state.secondsAtStart != 0 ? flight.departureElevation : flight.arrivalElevation);
    flight.arrivalRunning =
        startArrival(state, flight.hostRef, taxiPaths, flight.arrivalIcao, &position, baseAltitude);
  } else if (state.sequenceKind == kDepartureSequence) {
    // The departure leaves from the current leg's arrival airport.
    const float baseAltitude = groundElevation(context, flight, flight.departureElevation);
    flight.departureRunning =
        startDeparture(state, flight.hostRef, taxiPaths, flight.arrivalIcao, &position, baseAltitude);
  }
}

}  // namespace velmor
