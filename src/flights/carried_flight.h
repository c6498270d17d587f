#pragma once
// What a flight shown before a rebuild hands over to the record of its flight
// plan in the new table. Every other field of the new record is computed
// afresh by the rebuild.
#include <cstdint>

#include "flights/active_flight.h"
#include "flights/ground_sequence_state.h"
#include "host_interface/host_types.h"

namespace velmor {

enum class CarriedProgress {
  kNone,         // the host object only; the new record starts fresh
  kSequence,     // in an arrival or departure: the flags and the sequence state go on
  kLegAdvanced,  // past the leg advance: the advance is not done again
};

struct CarriedFlight {
  // The host object, always: no destroy, create, init or naming for it.
  void* hostHandle;
  HostObjectRef* hostRef;
  CarriedProgress progress;
  // The flags, for kSequence all of them, for kLegAdvanced the armed and
  // running ones (the rebuild shows the gear as it always does).
  std::uint8_t needsPush;
  std::uint8_t arrivalArmed;
  std::uint8_t advanceArmed;
  std::uint8_t departureArmed;
  std::uint8_t arrivalRunning;
  std::uint8_t departureRunning;
  std::uint8_t gearUp;
  // kLegAdvanced: the airports the advance moved the flight on to.
  char departureIcao[5];
  char arrivalIcao[5];
  // kSequence: the arrival or departure in progress.
  GroundSequenceState sequence;
};

// The host object of `shown` only.
CarriedFlight carryHostObject(const ActiveFlight& shown);
// The host object and the sequence progress of `shown`.
CarriedFlight carrySequence(const ActiveFlight& shown, const GroundSequenceState& state);
// The host object and the leg advance `shown` has done.
CarriedFlight carryLegAdvance(const ActiveFlight& shown);

// Gives `flight` the carried host object and what progress it carries.
void takeCarriedFlight(ActiveFlight& flight, const CarriedFlight& carried);

// Whether two records of one plan fly the same leg with the same following
// departure, so that the sequence times of one hold for the other.
bool sameLeg(const ActiveFlight& a, const ActiveFlight& b);

}  // namespace velmor
