#pragma once
// An active flight's model data, great-circle route, en-route position and
// host object. Placement at a rebuild calls, in this order: loadModelTitle,
// loadCruiseSpeed, computeRoute, computeEnRoutePosition, createHostObject.
#include <cstdint>

#include "data/airport_code_cache.h"
#include "data/airport_index.h"
#include "data/schedule_lookup.h"
#include "data/taxi_path_lookup.h"
#include "data/taxi_path_records.h"
#include "data/traffic_records.h"
#include "flight_model/flight_constants.h"
#include "flight_model/record_units.h"
#include "flights/active_flight.h"

namespace velmor {

// The model title (cut to 100 characters, "NULL" when the type is unknown)
// and the cruise speed of the flight's aircraft type, through the load-time
// lookup: the first type of the list with the flight's aircraftTypeId.
void loadCruiseSpeed(ActiveFlight& flight, const ScheduleLookup& lookup);
void loadModelTitle(ActiveFlight& flight, const ScheduleLookup& lookup);
// The same from the type already looked up (null: not in the list).
void loadCruiseSpeed(ActiveFlight& flight, const AircraftTypeRecord* type);
void loadModelTitle(ActiveFlight& flight, const AircraftTypeRecord* type);

// Fills departurePoint, the elevations, routeDistance, routeCourse and
// orientation from departureIcao and arrivalIcao. Returns false, changing
// nothing, when either airport is not in the index.
bool computeRoute(ActiveFlight& flight, const AirportIndex& index);
// The same, the airports found through `cache` (the rebuild's many lookups).
bool computeRoute(ActiveFlight& flight, const AirportIndex& index, AirportCodeCache& cache);

// Fills currentPoint, position, heading and standing from the clock. A
// flight of the flown profile works out its flown leg first, from the
// departure path it left by and the arrival path it will land on
// (`taxiPaths`), and is placed where that has it.
// `shown`, when given, is the record that showed the flight before the
// rebuild: its flown route is taken over when it was worked out for the same leg.
void computeEnRoutePosition(ActiveFlight& flight, const TaxiPathLookup* taxiPaths = nullptr,
                            const ActiveFlight* shown = nullptr);

// A flown flight placed after its leg's arrival while its pattern still
// runs is put where the pattern has it, so that the arrival the next update
// begins there goes on from that point (placement past the arrival puts it
// on the ground otherwise). True when it was so placed.
bool placeInArrivalPattern(ActiveFlight& flight, const TaxiPathLookup* taxiPaths);

// The flown leg of `flight` from the departure at `departure` to the arrival
// at `arrival` (seconds in period), cruising at `altitudeHundreds`, leaving
// `departureIcao` by departure path `departureNumber` and landing at
// arrivalIcao on arrival path `arrivalNumber`; the route fields must be
// those of that leg.
void planFlownLeg(ActiveFlight& flight, const TaxiPathLookup* taxiPaths, std::uint32_t departure,
                  std::uint32_t arrival, std::uint16_t altitudeHundreds, std::uint16_t departureNumber,
                  std::uint16_t arrivalNumber, const ActiveFlight* shown = nullptr);
// The flown profile at the frame's clock (`secondsInPeriod`): where the
// host must be told something new, tells it (orientation and speed; the
// position too in a hold, whose circle the host cannot fly by itself).
void followFlownLeg(ActiveFlight& flight, std::uint32_t secondsInPeriod);

// Creates, initialises and pushes the host object; no object when the host
// refuses.
void createHostObject(ActiveFlight& flight);
void destroyHostObject(ActiveFlight& flight);
// Gives the object the flight already has its position, orientation and
// speed (no naming); clears needsPush. A flight without an object: nothing.
void repositionHostObject(ActiveFlight& flight);
// Whether a flight en route on its current leg, not yet standing, has flown
// as far as its arrival airport at `secondsInPeriod` (the frame's clock in
// its period): it is then placed there, at speed 0, so that the host does
// not carry it past the airport.
bool reachesArrivalAirport(const ActiveFlight& flight, std::uint32_t secondsInPeriod);
// Sends registration, position, orientation and speed; clears needsPush.
void pushToHost(ActiveFlight& flight);

}  // namespace velmor
