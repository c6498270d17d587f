#pragma once
// The per-frame update of every active flight: phase from the clock, the
// ground sequence starts and steps, the leg advance and part visibility.
#include <cstdint>

#include "data/traffic_database.h"
#include "flights/active_flight_table.h"
#include "flights/ground_sequence_state.h"

namespace velmor {

// What the update needs of the manager.
struct FlightUpdateContext {
  ActiveFlightTable& flights;
  GroundSequenceState* sequences;  // one per flight, same index
  const TrafficDatabase& database;
};

// One frame of every flight with a host object. Returns how many want a
// rebuild: each flight whose window has ended, every frame it is so (the
// manager moves its rebuild clock back once for each).
std::int32_t updateFlights(const FlightUpdateContext& context);

// Starts the sequence named by the state's sequenceKind for the flight.
void startGroundSequence(const FlightUpdateContext& context, ActiveFlight& flight,
                         GroundSequenceState& state);

}  // namespace velmor
