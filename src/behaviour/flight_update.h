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
  std::int32_t& lastRebuildTime;  // moved back by 900 to force a rebuild
};

void updateFlights(FlightUpdateContext& context);

// Starts the sequence named by the state's sequenceKind for the flight.
void startGroundSequence(FlightUpdateContext& context, std::int32_t flightIndex);

}  // namespace velmor
